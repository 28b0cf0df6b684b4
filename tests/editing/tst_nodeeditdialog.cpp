/*
 * Drives NodeEditDialog through QtTest the way an analyst would: each test builds a Node, mostly
 * from baseNode, opens the dialog, sets child widgets found by object name, presses a dialog
 * button with pressButton, then checks dlg.node either with kalviotest::nodeDifference or field by
 * field. Message boxes, sub-editors and file or colour choosers are answered through a
 * DialogAnswers object, and cleanup clears the dialog hooks after each test function. Most tests
 * only construct the dialog. The ones that need focus, wheel events or real layout geometry show
 * it and wait for it to be exposed or active first.
 */
#include "common/dialoganswers.h"
#include "common/graphcompare.h"
#include "common/scopedtimezone.h"
#include "common/testregistry.h"

#include "editing/mediaeditdialog.h"
#include "editing/attributetablewidget.h"
#include "editing/attributevaluedelegate.h"
#include "editing/nodeeditdialog.h"
#include "model/graph.h"
#include "model/sqlvalues.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QWheelEvent>
#include <QTableWidget>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

// Needed so that QTest::addColumn<Node> and QFETCH can carry whole Node values in the data-driven
// tests.
Q_DECLARE_METATYPE(Node)

namespace {

// A node whose id, label, type, shape, colour, size and position all hold fixed, recognisable
// values, so a field the dialog drops or alters shows up in nodeDifference.
Node baseNode()
{
    // Fields not set here keep Node's own defaults; formShowsTheNode relies on this to see
    // validity, geolocation and the link left unset.
    Node n;
    n.id = QStringLiteral("n1");
    n.label = QStringLiteral("Alpha");
    n.type = QStringLiteral("IP");
    n.shape = NodeShape::Hexagon;
    n.color = QColor(QStringLiteral("#102030"));
    n.size = 2.0;
    n.pos = QPointF(12.5, -3);
    return n;
}

// The sha256 is non-empty, so a test can tell editor-built media, which carry it, from media the
// dialog adds itself: addMediaKeepsNamesUnique expects those to come back with an empty sha256.
Media editorMedia(const QString &name, const QString &file)
{
    Media m;
    m.name = name;
    m.file = file;
    m.sha256 = QStringLiteral("s");
    return m;
}

// A bare node used to populate a Graph for suggestions and label checks. The type defaults to
// empty, and typeAndKeySuggestions relies on an empty type being offered as nothing of its own.
Node nodeWith(const QString &id, const QString &label, const QString &type = QString())
{
    Node n;
    n.id = id;
    n.label = label;
    n.type = type;
    return n;
}

// The items of a box as its list shows them: opened as the analyst opens it.
QStringList comboItems(QComboBox *combo)
{
    // The popup is opened and closed before reading. formShowsTheNode sees an unopened type box
    // with no items, so reading count() without this step could miss the suggestions the tests
    // expect.
    combo->showPopup();
    combo->hidePopup();
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Reads the text of column 0 of every row. Every media row is expected to carry an item there, as
// formShowsTheNode also checks its flags.
QStringList mediaNames(QTableWidget *table)
{
    QStringList names;
    for (int r = 0; r < table->rowCount(); ++r)
        names << table->item(r, 0)->text();
    return names;
}

} // namespace

// Each private slot is a QtTest test function run in declaration order. Slots ending in _data
// supply rows to the slot of the same name without the suffix.
class TestNodeEditDialog : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls cleanup after every test function, so the hooks a test set through
    // DialogAnswers are cleared before the next test starts.
    void cleanup() { DialogSeam::resetHooks(); }

    // Three fields are looked up as QAbstractSpinBox by object name. The fourth, "attrKey", stands
    // for the key box in the first attribute row.
    void wheelOverAField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("validity start") << "startEdit";
        QTest::newRow("validity end") << "endEdit";
        QTest::newRow("latitude") << "latSpin";
        QTest::newRow("attribute key") << "attrKey";
    }

    // The wheel over a field the user has not clicked scrolls the form; once focused, the
    // field takes it.
    void wheelOverAField()
    {
        QFETCH(QString, field);
        Node n = baseNode();
        // Both validity bounds and both coordinates are set so that their edits are enabled.
        // formShowsTheNode shows startEdit and latSpin disabled when the node has no value for
        // them.
        n.validity.start = QDateTime(QDate(2024, 1, 10), QTime(8, 0), Qt::LocalTime);
        n.validity.end = QDateTime(QDate(2024, 2, 10), QTime(8, 0), Qt::LocalTime);
        n.geoLat = 48.85;
        n.geoLon = 2.35;
        // Gives the table a row 0 whose key cell widget is the box under test.
        n.attrs = {{"1", "asn", "AS1"}};
        Graph g;
        Node other = nodeWith(QStringLiteral("n2"), QStringLiteral("Beta"));
        // The other node's keys give the key box more than one item, so a wheel that did reach an
        // unfocused box would visibly change its text.
        other.attrs = {{"2", "pays", "FR"}, {"3", "zone", "eu"}};
        g.nodes.insert(other.id, other);
        NodeEditDialog dialog(n);
        dialog.setGraph(&g);
        // Kept short so that the scroll area has something to scroll; the QVERIFY on maximum()
        // below confirms it.
        dialog.resize(560, 320);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The key box is a combo held as a cell widget of the attribute table. QDateTimeEdit and
        // QDoubleSpinBox both derive from QAbstractSpinBox, so one findChild covers the other
        // three rows.
        QWidget *box = field == QLatin1String("attrKey")
                           ? dialog.findChild<QTableWidget *>(QStringLiteral("attrTable"))->cellWidget(0, 0)
                           : dialog.findChild<QAbstractSpinBox *>(field);
        QVERIFY(box);
        // Combos and spin boxes expose their shown text differently, hence the cast on each call.
        const auto textOf = [box] {
            if (auto *combo = qobject_cast<QComboBox *>(box))
                return combo->currentText();
            return qobject_cast<QAbstractSpinBox *>(box)->text();
        };
        QScrollBar *scroll = dialog.findChild<QScrollArea *>()->verticalScrollBar();
        QVERIFY(scroll->maximum() > 0);
        // Starts halfway down so that a downward wheel has room to move the form. The value is
        // read back because the bar may clamp or snap it.
        scroll->setValue(scroll->maximum() / 2);
        const int scrolled = scroll->value();
        const QString before = textOf();

        auto wheel = [&] {
            // Over the field's text, where the pointer is.
            QWidget *under = box->findChild<QLineEdit *>();
            const QPointF at(under->width() / 2.0, under->height() / 2.0);
            // An angle delta of (0, -120) is one notch downward, so a form that takes the wheel
            // must end with a larger scroll value.
            QWheelEvent event(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // As from the mouse (sendEvent would make it synthetic): only such events go on
            // to the parents when ignored.
            QSpontaneKeyEvent::setSpontaneous(&event);
            // notify delivers the event straight to the line edit and lets its ignore propagate to
            // parents as a real mouse wheel would.
            qApp->notify(under, &event);
        };
        // First notch with no focus: the field's text must stay the same, the scroll area must
        // move down, and the wheel must not give the field focus.
        wheel();
        QCOMPARE(textOf(), before);
        QVERIFY(scroll->value() > scrolled);
        QVERIFY(!box->hasFocus());

        // The window is activated first so that setFocus can take effect; QTRY waits for focus to
        // arrive through the event loop.
        dialog.activateWindow();
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        wheel();
        // With focus, the same notch now reaches the field and changes its value.
        QVERIFY(textOf() != before);
    }

    // OK on a form left as it opened: texts come back trimmed, an empty type as "défaut", the
    // link as its box says, attributes from the rows; a size, a date or a coordinate, which the
    // form shows only rounded or snapped, comes back as it came.
    void untouchedFormComesBack_data()
    {
        // Each row pairs the node given to the dialog with the node OK is expected to return
        // without any widget touched.
        QTest::addColumn<Node>("input");
        QTest::addColumn<Node>("expected");

        // A node carrying group, visibility, anchoring and hypothesis flags must come back with
        // all of them intact, these being fields not edited in this form.
        Node in = baseNode();
        in.isGroup = true;
        in.groupMembers = QStringList{QStringLiteral("a"), QStringLiteral("b")};
        in.parentGroup = QStringLiteral("g0");
        in.groupOffset = QPointF(4, 5);
        in.expanded = true;
        in.visible = false;
        in.anchored = true;
        in.showLabel = false;
        in.hypothesis = true;
        QTest::newRow("fields the form does not show") << in << in;
        in = baseNode();
        in.label = QStringLiteral("  Alpha  ");
        in.description = QStringLiteral("  texte\n");
        in.mediaPath = QStringLiteral(" /img/a.png ");
        Node out = in;
        out.label = QStringLiteral("Alpha");
        out.description = QStringLiteral("texte");
        out.mediaPath = QStringLiteral("/img/a.png");
        QTest::newRow("texts trimmed") << in << out;
        // An empty type and a blank type both come back as "défaut". " dns " comes back trimmed as
        // "dns".
        for (const QString &t : {QString(), QStringLiteral("  "), QStringLiteral(" dns ")}) {
            in = baseNode();
            in.type = t;
            out = in;
            out.type = t.trimmed().isEmpty() ? QStringLiteral("défaut") : t.trimmed();
            QTest::addRow("type '%s'", qPrintable(t)) << in << out;
        }
        // The size box lists ×0.25 to ×5 only, yet 1.5, 7, 0 and even -2 must come back unchanged
        // while the box is not touched.
        for (double size : {1.5, 7.0, 0.0, -2.0}) {
            in = baseNode();
            in.size = size;
            QTest::addRow("size %g kept", size) << in << in;
        }
        in = baseNode();
        // The shape box holds six items, so a shape value past them cannot be shown and is
        // expected back as Circle.
        in.shape = NodeShape(6);
        out = in;
        out.shape = NodeShape::Circle;
        QTest::newRow("shape out of range: circle") << in << out;
        in = baseNode();
        // An invalid QColor must survive OK; formShowsTheNode shows it as a grey swatch.
        in.color = QColor();
        QTest::newRow("no colour kept") << in << in;
        in = baseNode();
        // A lone latitude leaves the geolocation box unticked, yet it must still come back. The
        // second row then adds a longitude and checks that digits beyond the spin box's precision
        // survive.
        in.geoLat = 48.8566123456789;
        QTest::newRow("latitude without longitude kept") << in << in;
        in.geoLon = 2.3522123456789;
        QTest::newRow("coordinates kept unrounded") << in << in;
        in = baseNode();
        // A ticked link with a blank path is expected to come back as no link at all, with the
        // flag off and the path cleared.
        in.isInvestigationLink = true;
        in.investigationPath = QStringLiteral("   ");
        out = in;
        out.isInvestigationLink = false;
        out.investigationPath.clear();
        QTest::newRow("link flag with a blank path: no link") << in << out;
        in = baseNode();
        // A non-blank path turns the flag on even when it was off, and the path comes back
        // trimmed.
        in.investigationPath = QStringLiteral(" /cases/b.kalvio.db ");
        out = in;
        out.isInvestigationLink = true;
        out.investigationPath = QStringLiteral("/cases/b.kalvio.db");
        QTest::newRow("path without flag: a link") << in << out;
        in = baseNode();
        // The start carries 250 ms and UTC, the end carries a -5 h offset and lies before the
        // start. All of it must come back untouched, since only edited bounds are rewritten.
        in.validity.start = QDateTime(QDate(2024, 1, 10), QTime(8, 0, 0, 250), Qt::UTC);
        in.validity.end = QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0), Qt::UTC).toOffsetFromUtc(-5 * 3600);
        QTest::newRow("validity in its zones, end before start, kept") << in << in;
        in = baseNode();
        // Worked case: " ip " becomes "ip" while its value keeps its blanks. The blank key of id 2
        // is dropped. Id 3 stays because its value differs. Id 5 has the same trimmed key and the
        // same exact value as id 1, so it is dropped as a repeat.
        in.attrs = {{"1", " ip ", " 10.0.0.1 "}, {"2", "  ", "x"}, {"3", "ip", "10.0.0.2"}, {"5", "ip", " 10.0.0.1 "}};
        out = in;
        out.attrs = {{"1", "ip", " 10.0.0.1 "}, {"3", "ip", "10.0.0.2"}};
        QTest::newRow("attributes: ids kept, no blank keys, exact pairs once") << in << out;
    }

    // Checks every row once without a graph and once with a graph that holds only the node itself.
    // Its own label must not count as a duplicate, so no question should block the Ok.
    void untouchedFormComesBack()
    {
        QFETCH(Node, input);
        QFETCH(Node, expected);
        Graph g;
        g.nodes.insert(input.id, input);
        // The null pointer is cast so that the initializer list has a single element type.
        for (Graph *graph : {static_cast<Graph *>(nullptr), &g}) {
            NodeEditDialog dlg(input, nullptr);
            if (graph)
                dlg.setGraph(graph);
            pressButton(&dlg, QDialogButtonBox::Ok);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            const QString diff = kalviotest::nodeDifference(expected, dlg.node);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
    }

    // Media names that clash would make the project unsavable: they are mended on opening, so
    // OK then gives back a changed node.
    void clashingMediaNamesMadeUnique()
    {
        // Trace: the first "report" stays. The second becomes "report (2)". The first empty name
        // stays empty, and the second becomes "média (2)". The last one, "report (2)", is by then
        // taken, so it gains another suffix.
        Node in = baseNode();
        in.medias = {editorMedia("report", "/a/report.pdf"), editorMedia("report", "/a/report.docx"),
                     editorMedia("", "/x"), editorMedia("", "/y"), editorMedia("report (2)", "/b")};
        Node out = in;
        out.medias = {editorMedia("report", "/a/report.pdf"), editorMedia("report (2)", "/a/report.docx"),
                      editorMedia("", "/x"), editorMedia("média (2)", "/y"), editorMedia("report (2) (2)", "/b")};
        NodeEditDialog dlg(in, nullptr);
        // No field is touched: the names are expected to be changed already when the dialog opens.
        pressButton(&dlg, QDialogButtonBox::Ok);
        const QString diff = kalviotest::nodeDifference(out, dlg.node);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // What the analyst changed comes back, defaults included.
    void touchedFieldsComeBack_data()
    {
        // Each row gives a starting node, a keyword naming which widget touchedFieldsComeBack
        // changes, and the node expected back.
        QTest::addColumn<Node>("input");
        QTest::addColumn<QString>("change");
        QTest::addColumn<Node>("expected");

        // Empty type, an off-list size and a lone latitude: changing only the label must still
        // return the size and latitude as they were, and the type as "défaut".
        Node in = baseNode();
        in.type.clear();
        in.size = 1.5;
        in.geoLat = 1.0;
        Node out = in;
        out.label = QStringLiteral("Beta");
        out.type = QStringLiteral("défaut");
        QTest::newRow("label: size and lone coordinate stay") << in << "label" << out;
        // out is copied before in gets a type, so the row expects "défaut" when the box holding
        // "IP" is blanked.
        out = in;
        out.type = QStringLiteral("défaut");
        in.type = QStringLiteral("IP");
        QTest::newRow("type emptied: défaut") << in << "type" << out;
        in = baseNode();
        // Index 0 of the size box is ×0.25, so a size of 7 becomes 0.25.
        in.size = 7;
        out = in;
        out.size = 0.25;
        QTest::newRow("size") << in << "size" << out;
        in = baseNode();
        // Ticking the box with latitude 45.5 typed in returns the untouched longitude as 0.0,
        // since the longitude box shows 0 whenever a node lacks a full coordinate pair.
        in.geoLat = 1.0;
        out = in;
        out.geoLat = 45.5;
        out.geoLon = 0.0;
        QTest::newRow("geolocation ticked") << in << "geo" << out;
        in = baseNode();
        in.isInvestigationLink = true;
        in.investigationPath = QStringLiteral("   ");
        out = in;
        out.isInvestigationLink = false;
        out.investigationPath.clear();
        QTest::newRow("link path edited to blanks") << in << "link" << out;
        in = baseNode();
        // Same attribute rows as in the untouched case, with one row added through the add button,
        // to show that rewriting the table keeps the trimming, blank and repeat rules.
        in.attrs = {{"1", " ip ", " 10.0.0.1 "}, {"2", "  ", "x"}, {"3", "ip", "10.0.0.2"}, {"5", "ip", " 10.0.0.1 "}};
        out = in;
        // "*": a new id of the row's own.
        out.attrs = {{"1", "ip", " 10.0.0.1 "}, {"3", "ip", "10.0.0.2"}, {"*", "note", "valeur"}};
        QTest::newRow("attributes rewritten: ids kept, a new row named, no blank keys, exact pairs once")
            << in << "attribute" << out;
    }

    void touchedFieldsComeBack()
    {
        QFETCH(Node, input);
        QFETCH(QString, change);
        QFETCH(Node, expected);
        NodeEditDialog dlg(input, nullptr);
        // The branch names match the keyword column of the data rows. Any other keyword falls
        // through to the attribute case.
        if (change == QLatin1String("label")) {
            namedChild<QLineEdit>(&dlg, "labelEdit")->setText(QStringLiteral(" Beta "));
        } else if (change == QLatin1String("type")) {
            namedChild<QComboBox>(&dlg, "typeCombo")->setCurrentText(QStringLiteral("  "));
        } else if (change == QLatin1String("size")) {
            namedChild<QComboBox>(&dlg, "sizeCombo")->setCurrentIndex(0);
        } else if (change == QLatin1String("geo")) {
            namedChild<QCheckBox>(&dlg, "geoCheck")->setChecked(true);
            namedChild<QDoubleSpinBox>(&dlg, "latSpin")->setValue(45.5);
        } else if (change == QLatin1String("link")) {
            namedChild<QLineEdit>(&dlg, "investigationPathEdit")->setText(QStringLiteral("  "));
        } else {
            auto *table = namedChild<QTableWidget>(&dlg, "attrTable");
            namedChild<QPushButton>(&dlg, "addAttrButton")->click();
            // The added row is the last one. Only its key is set, so its value keeps the "valeur"
            // default that newAttributeFromTheKeyboard checks.
            qobject_cast<QComboBox *>(table->cellWidget(table->rowCount() - 1, 0))->setCurrentText(QStringLiteral("note"));
        }
        pressButton(&dlg, QDialogButtonBox::Ok);
        // A "*" id is replaced by whatever id the dialog gave the new row. That id must be
        // non-empty and differ from the ids 1 and 3 already kept, so only its freshness is tested,
        // not its value.
        for (qsizetype i = 0; i < expected.attrs.size() && i < dlg.node.attrs.size(); ++i) {
            if (expected.attrs.at(i).id != QLatin1String("*"))
                continue;
            const QString given = dlg.node.attrs.at(i).id;
            QVERIFY(!given.isEmpty() && given != QLatin1String("1") && given != QLatin1String("3"));
            expected.attrs[i].id = given;
        }
        const QString diff = kalviotest::nodeDifference(expected, dlg.node);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // The editor shows local time; what it gives back names the same instant whatever the
    // machine's zone: a bound left alone as it came, a bound changed in the zone it had.
    void validityKeepsItsInstantInEveryZone_data()
    {
        // Each row gives a zone for ScopedTimeZone and the hour that 10:00 UTC on 1 June shows in
        // that zone: 10 in UTC, 12 in Paris at UTC+2.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("shownHour");
        QTest::newRow("UTC") << QByteArray("UTC0") << 10;
        QTest::newRow("Paris, summer time") << QByteArray(ScopedTimeZone::kParis) << 12;
    }

    void validityKeepsItsInstantInEveryZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, shownHour);
        // The zone applies for the rest of this scope, so every local-time conversion in the
        // dialog and in the checks uses it.
        const ScopedTimeZone inZone(zone.constData());
        Node n = baseNode();
        n.validity.start = QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC);
        n.validity.end = QDateTime(QDate(2024, 6, 30), QTime(10, 0), Qt::UTC);
        NodeEditDialog dlg(n, nullptr);
        auto *startEdit = namedChild<QDateTimeEdit>(&dlg, "startEdit");
        auto *endEdit = namedChild<QDateTimeEdit>(&dlg, "endEdit");
        // The edit shows local time, so the same instant reads 10 or 12 depending on the zone.
        QCOMPARE(startEdit->dateTime().time().hour(), shownHour);
        // A field elsewhere is changed so the dialog has something to collect. The start bound,
        // left alone, must still return as its original UTC instant.
        namedChild<QLineEdit>(&dlg, "labelEdit")->setText(QStringLiteral("Beta"));
        // The end moves one hour later and must come back as 11:00Z, in the UTC zone it came in.
        endEdit->setDateTime(endEdit->dateTime().addSecs(3600));
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dateToIsoText(dlg.node.validity.start), QStringLiteral("2024-06-01T10:00:00Z"));
        QCOMPARE(dateToIsoText(dlg.node.validity.end), QStringLiteral("2024-06-30T11:00:00Z"));
        // A bound ticked anew is stored in UTC too.
        NodeEditDialog fresh(baseNode(), nullptr);
        namedChild<QCheckBox>(&fresh, "startCheck")->setChecked(true);
        // The local hour shown for 10:00 UTC is typed in, so both zones expect 10:00Z back.
        namedChild<QDateTimeEdit>(&fresh, "startEdit")->setDateTime(QDateTime(QDate(2024, 6, 1), QTime(shownHour, 0)));
        pressButton(&fresh, QDialogButtonBox::Ok);
        QCOMPARE(dateToIsoText(fresh.node.validity.start), QStringLiteral("2024-06-01T10:00:00Z"));
    }

    // Checks what the form shows on opening; the dialog is never shown on screen.
    void formShowsTheNode()
    {
        Node n = baseNode();
        n.color = QColor();
        n.size = 1.5;
        n.medias = {editorMedia("", "/m/file.bin")};
        n.attrs = {{"id1", "asn", "AS1"}};
        n.geoLat = 1.0;
        NodeEditDialog dlg(n, nullptr);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Éditer le nœud — n1"));
        // The dialog opens at 560×520.
        QCOMPARE(dlg.size(), QSize(560, 520));
        QCOMPARE(comboItems(namedChild<QComboBox>(&dlg, "shapeCombo")),
                 QStringList({"cercle", "triangle", "carré", "pentagone", "hexagone", "octogone"}));
        QCOMPARE(namedChild<QComboBox>(&dlg, "shapeCombo")->currentText(), QStringLiteral("hexagone"));
        // A size of 1.5 matches no item of the list, and the box is expected to show ×1.
        QCOMPARE(comboItems(namedChild<QComboBox>(&dlg, "sizeCombo")),
                 QStringList({"×0.25", "×0.5", "×1", "×2", "×3", "×4", "×5"}));
        QCOMPARE(namedChild<QComboBox>(&dlg, "sizeCombo")->currentText(), QStringLiteral("×1"));
        // An invalid colour is shown as a fixed light grey swatch rather than as the colour
        // itself.
        QCOMPARE(namedChild<QFrame>(&dlg, "colorSwatch")->palette().color(QPalette::Window),
                 QColor(QStringLiteral("#f5f5f5")));
        // The type box holds no items until its list is opened, yet already shows the node's type
        // as its text.
        QCOMPARE(namedChild<QComboBox>(&dlg, "typeCombo")->count(), 0);
        QCOMPARE(namedChild<QComboBox>(&dlg, "typeCombo")->currentText(), QStringLiteral("IP"));
        auto *medias = namedChild<QTableWidget>(&dlg, "mediaTable");
        // A media with an empty name is listed as "(sans nom)". Its file path sits in the tooltip
        // of column 1, and its name cell cannot be edited in place.
        QCOMPARE(mediaNames(medias), QStringList{QStringLiteral("(sans nom)")});
        QCOMPARE(medias->item(0, 1)->toolTip(), QStringLiteral("/m/file.bin"));
        QVERIFY(!(medias->item(0, 0)->flags() & Qt::ItemIsEditable));
        auto *attrs = namedChild<QTableWidget>(&dlg, "attrTable");
        QCOMPARE(attrs->rowCount(), 1);
        QCOMPARE(qobject_cast<QComboBox *>(attrs->cellWidget(0, 0))->currentText(), QStringLiteral("asn"));
        // A lone latitude leaves the geolocation box unticked, and the latitude box shows 0 and
        // stays disabled.
        QVERIFY(!namedChild<QCheckBox>(&dlg, "geoCheck")->isChecked());
        QCOMPARE(namedChild<QDoubleSpinBox>(&dlg, "latSpin")->value(), 0.0);
        QVERIFY(!namedChild<QDoubleSpinBox>(&dlg, "latSpin")->isEnabled());
        QVERIFY(!namedChild<QLineEdit>(&dlg, "investigationPathEdit")->isEnabled());
        QVERIFY(!namedChild<QDateTimeEdit>(&dlg, "startEdit")->isEnabled());
        // Nothing is selected in the media table yet, so the edit button starts disabled.
        QVERIFY(!namedChild<QPushButton>(&dlg, "editMediaButton")->isEnabled());
    }

    // Sets nearly every field through its widget, then checks each field of the node returned by
    // OK.
    void collectsEditedWidgets()
    {
        NodeEditDialog dlg(baseNode(), nullptr);
        namedChild<QLineEdit>(&dlg, "labelEdit")->setText(QStringLiteral(" Beta "));
        namedChild<QCheckBox>(&dlg, "showLabelCheck")->setChecked(false);
        namedChild<QCheckBox>(&dlg, "hypothesisCheck")->setChecked(true);
        namedChild<QComboBox>(&dlg, "typeCombo")->setCurrentText(QStringLiteral(" FQDN "));
        namedChild<QComboBox>(&dlg, "shapeCombo")->setCurrentText(QStringLiteral("carré"));
        namedChild<QComboBox>(&dlg, "sizeCombo")->setCurrentIndex(0);
        namedChild<QLineEdit>(&dlg, "imagePathEdit")->setText(QStringLiteral(" /i.png "));
        namedChild<QPlainTextEdit>(&dlg, "descriptionEdit")->setPlainText(QStringLiteral(" d "));
        namedChild<QCheckBox>(&dlg, "anchoredCheck")->setChecked(true);
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0, 0));
        namedChild<QCheckBox>(&dlg, "startCheck")->setChecked(true);
        namedChild<QDateTimeEdit>(&dlg, "startEdit")->setDateTime(start);
        // Ticking the box enables the coordinate boxes; the QVERIFY confirms this before values
        // are set.
        namedChild<QCheckBox>(&dlg, "geoCheck")->setChecked(true);
        QVERIFY(namedChild<QDoubleSpinBox>(&dlg, "latSpin")->isEnabled());
        namedChild<QDoubleSpinBox>(&dlg, "latSpin")->setValue(45.123456);
        // -200 lies outside the box's range, so the box clamps it, and -180.0 comes back.
        namedChild<QDoubleSpinBox>(&dlg, "lonSpin")->setValue(-200);
        namedChild<QCheckBox>(&dlg, "investigationCheck")->setChecked(true);
        namedChild<QLineEdit>(&dlg, "investigationPathEdit")->setText(QStringLiteral(" /c.db "));
        pressButton(&dlg, QDialogButtonBox::Ok);

        QCOMPARE(dlg.node.label, QStringLiteral("Beta"));
        QVERIFY(!dlg.node.showLabel);
        QVERIFY(dlg.node.hypothesis);
        QCOMPARE(dlg.node.type, QStringLiteral("FQDN"));
        QCOMPARE(dlg.node.shape, NodeShape::Square);
        QCOMPARE(dlg.node.size, 0.25);
        QCOMPARE(dlg.node.mediaPath, QStringLiteral("/i.png"));
        QCOMPARE(dlg.node.description, QStringLiteral("d"));
        QVERIFY(dlg.node.anchored);
        // The start was set as local time without a zone. It must compare equal to the same local
        // QDateTime, so it is the instant that must match.
        QCOMPARE(dlg.node.validity.start, std::optional<QDateTime>(start));
        QVERIFY(!dlg.node.validity.end);
        QCOMPARE(dlg.node.geoLat, std::optional<double>(45.123456));
        QCOMPARE(dlg.node.geoLon, std::optional<double>(-180.0));
        QVERIFY(dlg.node.isInvestigationLink);
        QCOMPARE(dlg.node.investigationPath, QStringLiteral("/c.db"));
        // The colour comes from colorButton's chooser, not from a widget text, so an untouched
        // form keeps the node's own colour.
        QCOMPARE(dlg.node.color, QColor(QStringLiteral("#102030")));
    }

    void typeAndKeySuggestions()
    {
        Graph g;
        // Raw types of the graph's nodes: a repeat of "b", the default name, two spellings of IP,
        // one with blanks and one empty.
        const QStringList types{"b", "défaut", "IP", "ip", " a ", "", "b"};
        for (int i = 0; i < types.size(); ++i) {
            const Node n = nodeWith(QStringLiteral("x%1").arg(i), QStringLiteral("l%1").arg(i), types.at(i));
            g.nodes.insert(n.id, n);
        }
        // Graph keys: " Zone " with blanks, "asn" twice, and one blank key. The edge's "edgekey"
        // must not be offered, since only node keys are expected in the list.
        g.nodes[QStringLiteral("x0")].attrs = {{"", " Zone ", "1"}, {"", "asn", "2"}, {"", "  ", "3"}};
        g.nodes[QStringLiteral("x1")].attrs = {{"", "zone", "1"}, {"", "asn", "9"}};
        Edge e;
        e.id = QStringLiteral("e");
        e.attrs = {{"", "edgekey", "v"}};
        g.edges.insert(e.id, e);

        Node n = baseNode();
        n.type.clear();
        n.attrs = {{"", "mien", "v"}};
        // The edited node has an empty type and a key, "mien", that no graph node uses.
        NodeEditDialog dlg(n, nullptr);
        dlg.setGraph(&g);
        auto *type = namedChild<QComboBox>(&dlg, "typeCombo");
        const QStringList offered = comboItems(type);
        // Trace: "défaut" first, then "a" (trimmed) and "b" (once). The empty type is dropped.
        // "IP" and "ip" are both kept, and their order is not fixed, hence the comparison as a
        // set.
        QCOMPARE(offered.size(), 5);
        QCOMPARE(offered.mid(0, 3), QStringList({"défaut", "a", "b"}));
        QCOMPARE(QSet<QString>(offered.begin() + 3, offered.end()), QSet<QString>({"IP", "ip"}));
        // An empty type is shown as "défaut".
        QCOMPARE(type->currentText(), QStringLiteral("défaut"));

        // A key box added after the graph was given offers the same keys once reached.
        auto *table = namedChild<AttributeTableWidget>(&dlg, "attrTable");
        // Adds row 1 after setGraph. Row 0 existed before the graph was given.
        table->startNewRow();
        auto *key = qobject_cast<QComboBox *>(table->cellWidget(0, 0));
        const QStringList keys = comboItems(key);
        // Trace: "asn" once and first. " Zone " trimmed and "zone" both kept, compared as a set.
        // The blank key is dropped, and the edge key is absent.
        QCOMPARE(keys.size(), 3);
        QCOMPARE(keys.first(), QStringLiteral("asn"));
        QCOMPARE(QSet<QString>(keys.begin() + 1, keys.end()), QSet<QString>({"Zone", "zone"}));
        // The row's own key stays its current text even though no graph node offers it.
        QCOMPARE(key->currentText(), QStringLiteral("mien"));
        // The row added later lists exactly the same keys once its box is opened.
        QCOMPARE(comboItems(qobject_cast<QComboBox *>(table->cellWidget(1, 0))), keys);
        // The added row is removed so that only the original row reaches OK.
        table->removeRow(1);

        // The empty type comes back as the "défaut" it showed.
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.node.type, QStringLiteral("défaut"));
    }

    void nullGraphOffersOnlyDefault()
    {
        // A null graph must be accepted and leave only the default in the list.
        NodeEditDialog dlg(baseNode(), nullptr);
        dlg.setGraph(nullptr);
        QCOMPARE(comboItems(namedChild<QComboBox>(&dlg, "typeCombo")), QStringList{QStringLiteral("défaut")});
        // The node's own type stays the shown text even though the list does not offer it.
        QCOMPARE(namedChild<QComboBox>(&dlg, "typeCombo")->currentText(), QStringLiteral("IP"));
    }

    // The duplicate-label question: whether it is asked.
    void duplicateLabel_data()
    {
        // Each row gives labels of other nodes, the label typed, whether a graph is given, and
        // whether the duplicate question must be asked.
        QTest::addColumn<QStringList>("otherLabels");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("useGraph");
        QTest::addColumn<bool>("asked");
        QTest::newRow("case and blanks ignored") << QStringList{" Alpha "} << "alpha" << true << true;
        QTest::newRow("different label") << QStringList{"Alpha"} << "Alphabet" << true << false;
        // A blank label and an empty entry both trim to empty, so they match.
        QTest::newRow("empty against blank") << QStringList{"   "} << "" << true << true;
        QTest::newRow("no graph, no check") << QStringList{"Alpha"} << "Alpha" << false << false;
        // The graph holds only the edited node itself, so its unchanged label is not a duplicate.
        QTest::newRow("own label is no duplicate") << QStringList{} << "Alpha" << true << false;
    }

    void duplicateLabel()
    {
        QFETCH(QStringList, otherLabels);
        QFETCH(QString, entered);
        QFETCH(bool, useGraph);
        QFETCH(bool, asked);
        Graph g;
        const Node self = baseNode();
        g.nodes.insert(self.id, self);
        for (int i = 0; i < otherLabels.size(); ++i) {
            const Node other = nodeWith(QStringLiteral("o%1").arg(i), otherLabels.at(i));
            g.nodes.insert(other.id, other);
        }
        DialogAnswers answers;
        // Every modal box is answered Ok. The dialog must then be accepted whether or not it
        // asked.
        answers.onExec = [](QDialog *) { return int(QMessageBox::Ok); };
        NodeEditDialog dlg(self, nullptr);
        if (useGraph)
            dlg.setGraph(&g);
        namedChild<QLineEdit>(&dlg, "labelEdit")->setText(entered);
        pressButton(&dlg, QDialogButtonBox::Ok);
        // execTitles records each modal box executed, so its size counts questions asked.
        QCOMPARE(answers.execTitles.size(), asked ? 1 : 0);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The label comes back trimmed in every case.
        QCOMPARE(dlg.node.label, entered.trimmed());
    }

    // A text the project could not keep is refused with its field named: the editor stays open
    // with what was entered and the node as it came.
    void unstorableTextKeepsTheEditorOpen_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("field");
        // A NUL character, and a lone high surrogate with no low half to follow it.
        const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        const QString half = QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b");
        QTest::newRow("NUL typed in the label") << nul << QString() << QString() << "Label";
        QTest::newRow("lone surrogate in the description") << QStringLiteral("x") << half << QString() << "Description";
        // An attribute that already held the bad text on opening is named by its key inside
        // guillemets.
        QTest::newRow("an attribute that came with one") << QStringLiteral("x") << QString() << half << "attribut « port »";
    }
    void unstorableTextKeepsTheEditorOpen()
    {
        QFETCH(QString, label);
        QFETCH(QString, description);
        QFETCH(QString, attribute);
        QFETCH(QString, field);
        Node n = baseNode();
        if (!attribute.isEmpty())
            n.attrs = {Attribute{QStringLiteral("a1"), QStringLiteral("port"), attribute}};
        DialogAnswers answers;
        QString shown;
        // keepBoxText stores the box's text in shown, so the start of the message can be checked.
        answers.onExec = keepBoxText(&shown);
        NodeEditDialog dlg(n, nullptr);
        namedChild<QLineEdit>(&dlg, "labelEdit")->setText(label);
        namedChild<QPlainTextEdit>(&dlg, "descriptionEdit")->setPlainText(description);
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Texte impossible à enregistrer")});
        QVERIFY2(shown.startsWith(QStringLiteral("« %1 » refusé : le texte contient").arg(field)), qPrintable(shown));
        // Rejected here means the Ok was refused: the dialog did not accept, and dlg.node is not
        // collected.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(dlg.node.label, n.label);
        // The label edit still holds the refused text, so the analyst can correct it.
        QCOMPARE(namedChild<QLineEdit>(&dlg, "labelEdit")->text(), label);
    }

    void duplicateLabelQuestion()
    {
        Graph g;
        // "Alpha " and "ALPHA" both match " alpha " once blanks and case are ignored, so both ids
        // must be listed.
        g.nodes.insert(QStringLiteral("a"), nodeWith(QStringLiteral("a"), QStringLiteral("Alpha ")));
        g.nodes.insert(QStringLiteral("b"), nodeWith(QStringLiteral("b"), QStringLiteral("ALPHA")));
        // The expected id list follows the graph's own iteration order, whatever that container
        // gives.
        QStringList expectedIds;
        for (auto it = g.nodes.constBegin(); it != g.nodes.constEnd(); ++it)
            expectedIds << it.key();
        Node mine = nodeWith(QStringLiteral("n"), QStringLiteral("x"));
        DialogAnswers answers;
        // Starts as Cancel. It is changed to Ok before the second press.
        int answer = QMessageBox::Cancel;
        QString title, text, informative;
        bool cancelIsDefault = false;
        answers.onExec = [&](QDialog *d) {
            auto *box = qobject_cast<QMessageBox *>(d);
            if (!box)
                return int(QDialog::Rejected);
            title = box->windowTitle();
            text = box->text();
            informative = box->informativeText();
            // Cancel must be the default button, so pressing Enter in the question does not create
            // the duplicate.
            cancelIsDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
            return answer;
        };
        NodeEditDialog dlg(mine, nullptr);
        dlg.setGraph(&g);
        namedChild<QLineEdit>(&dlg, "labelEdit")->setText(QStringLiteral(" alpha "));
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(title, QStringLiteral("Label en double"));
        QCOMPARE(text, QStringLiteral("Un nœud avec le même label existe déjà."));
        // The informative text quotes the trimmed label and joins the matching ids with ", ".
        QCOMPARE(informative, QStringLiteral("Label : \"alpha\"\nID(s) existant(s) : %1\n\nCréer quand même ce nœud ?")
                                  .arg(expectedIds.join(QStringLiteral(", "))));
        QVERIFY(cancelIsDefault);
        // Cancel: the editor stays open with what was entered, and the node is not collected.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(dlg.node.label, QStringLiteral("x"));
        QCOMPARE(namedChild<QLineEdit>(&dlg, "labelEdit")->text(), QStringLiteral(" alpha "));
        // Pressing Ok again asks again; answered Ok this time, the dialog accepts with the trimmed
        // label.
        answer = QMessageBox::Ok;
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.node.label, QStringLiteral("alpha"));
    }

    void startRaisesTickedEnd()
    {
        Node n = baseNode();
        // Only the end is set, so only the end box starts ticked.
        n.validity.end = QDateTime(QDate(2024, 1, 10), QTime(0, 0));
        NodeEditDialog dlg(n, nullptr);
        auto *start = namedChild<QDateTimeEdit>(&dlg, "startEdit");
        auto *end = namedChild<QDateTimeEdit>(&dlg, "endEdit");
        const QDateTime feb(QDate(2024, 2, 1), QTime(0, 0));
        // Moving the start past a ticked end drags the end along to the same instant.
        start->setDateTime(feb);
        QCOMPARE(end->dateTime(), feb);

        // With the end unticked, a later start leaves the end as it was, and its edit disabled.
        namedChild<QCheckBox>(&dlg, "endCheck")->setChecked(false);
        const QDateTime mar(QDate(2024, 3, 1), QTime(0, 0));
        start->setDateTime(mar);
        QCOMPARE(end->dateTime(), feb);
        QVERIFY(!end->isEnabled());

        // Re-ticking the end does not raise it to the start. OK then returns an end before the
        // start, which is allowed.
        namedChild<QCheckBox>(&dlg, "endCheck")->setChecked(true);
        QCOMPARE(end->dateTime(), feb);
        namedChild<QCheckBox>(&dlg, "startCheck")->setChecked(true);
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.node.validity.start, std::optional<QDateTime>(mar));
        QCOMPARE(dlg.node.validity.end, std::optional<QDateTime>(feb));
    }

    void addMediaKeepsNamesUnique()
    {
        // The answers object is created before the dialog so the file chooser is answered from
        // filesAnswer.
        DialogAnswers answers;
        Node n = baseNode();
        n.medias = {editorMedia("report", "/old/report.txt")};
        NodeEditDialog dlg(n, nullptr);
        // Trace against the existing "report": "annual.report.pdf" loses its last suffix.
        // "/d/report.pdf" clashes as "report", so it takes its full file name. "report.docx" does
        // the same. "/e/report.pdf" clashes in both forms and gets " (2)". "photo.jpg" becomes
        // "photo".
        answers.filesAnswer = QStringList{"/d/annual.report.pdf", "/d/report.pdf", "/d/report.docx",
                                          "/e/report.pdf", "/d/photo.jpg"};
        namedChild<QPushButton>(&dlg, "addMediaButton")->click();
        QCOMPARE(answers.fileCaptions, QStringList{QStringLiteral("Ajouter média")});
        // The multi-file chooser is asked with an empty filter.
        QCOMPARE(answers.fileFilters, QStringList{QString()});
        const QStringList expected{"report", "annual.report", "report.pdf", "report.docx",
                                   "report.pdf (2)", "photo"};
        QCOMPARE(mediaNames(namedChild<QTableWidget>(&dlg, "mediaTable")), expected);
        pressButton(&dlg, QDialogButtonBox::Ok);
        QStringList names;
        for (const Media &m : dlg.node.medias)
            names << m.name;
        QCOMPARE(names, expected);
        // Index 2 is the media added for /d/report.pdf. It starts with no date and an empty
        // sha256, unlike editor-built media.
        QCOMPARE(dlg.node.medias.at(2).file, QStringLiteral("/d/report.pdf"));
        QVERIFY(!dlg.node.medias.at(2).date);
        QVERIFY(dlg.node.medias.at(2).sha256.isEmpty());
    }

    void editMedia()
    {
        DialogAnswers answers;
        Node n = baseNode();
        n.medias = {editorMedia("", "/a"), editorMedia("autre", "/b")};
        NodeEditDialog dlg(n, nullptr);
        auto *table = namedChild<QTableWidget>(&dlg, "mediaTable");
        auto *editButton = namedChild<QPushButton>(&dlg, "editMediaButton");
        QString newName = QStringLiteral("premier");
        // Plays the media editor: types newName into its name field and accepts. Any other modal
        // box is rejected.
        answers.onExec = [&](QDialog *d) {
            auto *editor = qobject_cast<MediaEditDialog *>(d);
            if (!editor)
                return int(QDialog::Rejected);
            namedChild<QLineEdit>(editor, "nameEdit")->setText(newName);
            editor->accept();
            return editor->result();
        };
        // Selecting a row enables the edit button.
        table->selectRow(0);
        QVERIFY(editButton->isEnabled());
        // A double-click opens the editor as well.
        emit table->itemDoubleClicked(table->item(0, 0));
        QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Éditer le média")});
        QCOMPARE(mediaNames(table), QStringList({"premier", "autre"}));

        // Renaming onto the other media's name gives a distinct name.
        newName = QStringLiteral("autre");
        editButton->click();
        QCOMPARE(mediaNames(table), QStringList({"autre (2)", "autre"}));

        // A cancelled editor changes nothing.
        answers.onExec = [](QDialog *) { return int(QDialog::Rejected); };
        editButton->click();
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.node.medias.at(0).name, QStringLiteral("autre (2)"));
        // Editing a name never changes the media's file.
        QCOMPARE(dlg.node.medias.at(0).file, QStringLiteral("/a"));
    }

    void removeRowsThenCancel()
    {
        Node n = baseNode();
        n.medias = {editorMedia("a", "/a"), editorMedia("b", "/b")};
        n.attrs = {{"1", "k1", "v"}, {"2", "k2", "v"}, {"3", "k3", "v"}};
        NodeEditDialog dlg(n, nullptr);
        auto *medias = namedChild<QTableWidget>(&dlg, "mediaTable");
        medias->selectRow(0);
        // Deletes the selected media row, leaving "b".
        namedChild<QPushButton>(&dlg, "delMediaButton")->click();
        QCOMPARE(mediaNames(medias), QStringList{QStringLiteral("b")});
        auto *attrs = namedChild<QTableWidget>(&dlg, "attrTable");
        // Rows 0 and 2 are added to the selection one by one, so a single click of the delete
        // button removes two rows that are not next to each other.
        attrs->clearSelection();
        for (int row : {0, 2})
            attrs->selectionModel()->select(attrs->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        namedChild<QPushButton>(&dlg, "delAttrButton")->click();
        QCOMPARE(attrs->rowCount(), 1);
        namedChild<QPushButton>(&dlg, "addAttrButton")->click();
        // A new row starts with key "cle" and value "valeur".
        QCOMPARE(qobject_cast<QComboBox *>(attrs->cellWidget(1, 0))->currentText(), QStringLiteral("cle"));
        QCOMPARE(attrs->item(1, 1)->text(), QStringLiteral("valeur"));

        // Cancel: the node still holds what came in.
        pressButton(&dlg, QDialogButtonBox::Cancel);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // Deleting and adding rows only changes the widgets; Cancel leaves dlg.node equal to the
        // node given.
        QVERIFY(kalviotest::nodeDifference(n, dlg.node).isEmpty());
    }

    // "Ajouter attribut" adds the row ("cle", "valeur") and types over its key at once; Tab goes
    // on to its value, Return ends the cell (not the dialog); a row left without a key is not
    // saved.
    void newAttributeFromTheKeyboard()
    {
        Node n = baseNode();
        n.attrs = {{"1", "asn", "AS64500"}};
        NodeEditDialog dlg(n, nullptr);
        // Shown and active, because key clicks and Tab only work on a widget that really has
        // focus.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto *attrs = namedChild<QTableWidget>(&dlg, "attrTable");
        namedChild<QPushButton>(&dlg, "addAttrButton")->click();
        QCOMPARE(attrs->rowCount(), 2);
        auto *key = qobject_cast<QComboBox *>(attrs->cellWidget(1, 0));
        QCOMPARE(key->currentText(), QStringLiteral("cle"));
        QCOMPARE(attrs->item(1, 1)->text(), QStringLiteral("valeur"));
        // Focus may sit on the combo or on its inner line edit, and either counts.
        QVERIFY(key->hasFocus() || key->lineEdit()->hasFocus());
        // The default "cle" is typed over directly, without selecting it first, which shows it
        // starts selected.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("source_level"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(attrs->currentRow(), 1);
        QCOMPARE(attrs->currentColumn(), 1);
        // Tab opens an editor for the value cell inside the table's viewport, so the next clicks
        // go to that editor.
        QTRY_VERIFY(attrs->viewport()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("eleve"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        // result() is still 0 because Return committed the cell without accepting or rejecting the
        // dialog.
        QCOMPARE(dlg.result(), 0);
        QTRY_COMPARE(attrs->item(1, 1)->text(), QStringLiteral("eleve"));

        // Return in a key being typed ends it there too.
        namedChild<QPushButton>(&dlg, "addAttrButton")->click();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("note"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
        // Return in the key also ends editing there, and the current row stays on the new row 2.
        QCOMPARE(attrs->currentRow(), 2);

        // A row with a value and no key.
        namedChild<QPushButton>(&dlg, "addAttrButton")->click();
        // Clearing the key leaves a value with no key, and that row must not be saved.
        qobject_cast<QComboBox *>(attrs->cellWidget(3, 0))->setCurrentText(QString());
        attrs->item(3, 1)->setText(QStringLiteral("orpheline"));

        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Three attributes: the original asn, the typed row, and "note" with its default value.
        // The keyless fourth row is dropped.
        QCOMPARE(dlg.node.attrs.size(), 3);
        QCOMPARE(dlg.node.attrs.at(1).key, QStringLiteral("source_level"));
        QCOMPARE(dlg.node.attrs.at(1).value, QStringLiteral("eleve"));
        QCOMPARE(dlg.node.attrs.at(2).key, QStringLiteral("note"));
        QCOMPARE(dlg.node.attrs.at(2).value, QStringLiteral("valeur"));
    }

    // The attribute table is as tall as its rows, and its key column as wide as its widest key;
    // the form ends with "Lien d'investigation" and a stretch, which takes its share of any
    // spare height.
    void attributeTableSpaceAndKeys()
    {
        // Ten rows with one long key at row 3, which sets the key column width.
        Node n = baseNode();
        for (int i = 0; i < 10; ++i)
            n.attrs.append({QString(), i == 3 ? QStringLiteral("source_level_of_the_report") : QStringLiteral("k%1").arg(i),
                            QStringLiteral("v%1").arg(i)});
        NodeEditDialog dlg(n, nullptr);
        // Tall enough for the form to give the table all the height its rows need.
        dlg.resize(1000, 900);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto *attrs = namedChild<QTableWidget>(&dlg, "attrTable");
        // Every row in sight, with no scrolling of the table.
        QVERIFY2(attrs->viewport()->height() >= attrs->rowHeight(0) * 10,
                 qPrintable(QString::number(attrs->viewport()->height())));
        QVERIFY(!attrs->verticalScrollBar()->isVisible());
        // The longest key's box must show its whole text: the column is wider than the text, and
        // the inner line edit is at least as wide.
        const auto *longest = qobject_cast<QComboBox *>(attrs->cellWidget(3, 0));
        const int text = longest->fontMetrics().horizontalAdvance(longest->currentText());
        QVERIFY2(attrs->columnWidth(0) > text, qPrintable(QStringLiteral("%1 <= %2").arg(attrs->columnWidth(0)).arg(text)));
        QVERIFY(longest->lineEdit()->width() >= text);
        // The key column still leaves more than a third of the viewport to the values.
        QVERIFY(attrs->columnWidth(0) < attrs->viewport()->width() * 2 / 3);

        // The scroll area's content layout ends with a spacer, and the item before it is the link
        // group box.
        QLayout *content = dlg.findChild<QScrollArea *>()->widget()->layout();
        QVERIFY(content->itemAt(content->count() - 1)->spacerItem());
        auto *last = qobject_cast<QGroupBox *>(content->itemAt(content->count() - 2)->widget());
        QVERIFY(last);
        QCOMPARE(last->title(), QStringLiteral("Lien d'investigation"));
        // A much taller window must leave spare room under the last group instead of stretching
        // it, which shows the spacer takes its share.
        dlg.resize(1000, 2200);
        QTRY_VERIFY(last->geometry().bottom() + 100 < last->parentWidget()->height());
    }

    // A node of hundreds of rows, as the analyst meets it: rows far down, never shown yet,
    // already count for the key column and row heights and come back on OK; scrolled to, a row
    // has its key box, listing the known keys, typed in and left with Tab like any other.
    void manyAttributeRows()
    {
        // Key k000 to k299, padded to three digits. Row 250 holds the longest key, and row 280
        // holds a three-item JSON list.
        const int rows = 300;
        const QString longest = QStringLiteral("source_level_of_the_longest_report");
        const QString json = QStringLiteral("[\"10.0.0.1\", \"10.0.0.2\", \"10.0.0.3\"]");
        Node n = baseNode();
        for (int i = 0; i < rows; ++i)
            n.attrs.append({QString(), i == 250 ? longest : QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')),
                            i == 280 ? json : QStringLiteral("v%1").arg(i)});
        Graph g;
        Node other = nodeWith(QStringLiteral("n2"), QStringLiteral("Beta"));
        other.attrs = {{"a", "asn", "AS1"}, {"b", "pays", "FR"}};
        g.nodes.insert(other.id, other);
        g.nodes.insert(n.id, n);
        // Expected key list: the other node's keys plus every key of this node, once each, sorted
        // ignoring case, the same order every key box must list.
        QStringList known{QStringLiteral("asn"), QStringLiteral("pays"), longest};
        for (const Attribute &a : std::as_const(n.attrs))
            known.append(a.key);
        known.removeDuplicates();
        std::sort(known.begin(), known.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });

        {
            // Never shown: OK gives every row back, and a new row is typed over at once.
            NodeEditDialog hidden(n, nullptr);
            // keyAt and collectAttributes read rows whose widgets were never shown. Both must
            // still see all 300 rows.
            auto *table = namedChild<AttributeTableWidget>(&hidden, "attrTable");
            QCOMPARE(table->keyAt(250), longest);
            QCOMPARE(table->collectAttributes().size(), rows);
            table->startNewRow();
            auto *added = qobject_cast<QComboBox *>(table->cellWidget(rows, 0));
            QVERIFY(added);
            // startNewRow selects the default "cle" in the new row's key box so typing replaces
            // it, and makes that row current.
            QCOMPARE(added->lineEdit()->selectedText(), QStringLiteral("cle"));
            QCOMPARE(table->currentRow(), rows);
        }

        NodeEditDialog dlg(n, nullptr);
        dlg.setGraph(&g);
        dlg.resize(800, 700);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto *attrs = namedChild<AttributeTableWidget>(&dlg, "attrTable");
        // Brings the table into the scroll area's view so its column widths and visible rows are
        // laid out.
        dlg.findChild<QScrollArea *>()->ensureWidgetVisible(attrs);
        const int longestText = attrs->fontMetrics().horizontalAdvance(longest);
        const int wide = attrs->columnWidth(0);
        QVERIFY2(wide > longestText, qPrintable(QStringLiteral("%1 <= %2").arg(wide).arg(longestText)));
        QVERIFY(wide < attrs->viewport()->width() * 2 / 3);
        // The JSON value reads as five lines once made readable, so its row must be at least four
        // lines tall, although it was never scrolled to.
        QVERIFY2(attrs->rowHeight(280) >= 4 * attrs->fontMetrics().lineSpacing(),
                 qPrintable(QString::number(attrs->rowHeight(280))));

        // A row far down, scrolled to, reached with the mouse.
        attrs->scrollTo(attrs->model()->index(200, 0), QAbstractItemView::PositionAtCenter);
        // A far row may only get its key box once scrolled into view, so the test waits for the
        // cell widget.
        QTRY_VERIFY(attrs->cellWidget(200, 0));
        auto *key = qobject_cast<QComboBox *>(attrs->cellWidget(200, 0));
        QCOMPARE(key->currentText(), QStringLiteral("k200"));
        QTRY_VERIFY(key->isVisible() && key->lineEdit()->width() >= key->fontMetrics().horizontalAdvance(QStringLiteral("k200")));
        // A real click is used so that focus comes the way the analyst's mouse would give it.
        QTest::mouseClick(key->lineEdit(), Qt::LeftButton);
        QTRY_VERIFY(key->lineEdit()->hasFocus());
        QCOMPARE(comboItems(key), known);
        // The first row's box lists the same keys as the scrolled-to row.
        QCOMPARE(comboItems(qobject_cast<QComboBox *>(attrs->cellWidget(0, 0))), known);
        key->lineEdit()->selectAll();
        QTest::keyClicks(key->lineEdit(), QStringLiteral("renamed"));
        QTest::keyClick(key->lineEdit(), Qt::Key_Tab);
        QCOMPARE(attrs->currentRow(), 200);
        QCOMPARE(attrs->currentColumn(), 1);
        QTRY_VERIFY(attrs->viewport()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("edited"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(attrs->item(200, 1)->text(), QStringLiteral("edited"));
        QVERIFY(dlg.isVisible());

        // Rows never shown, selected and removed, the longest key with them: the key column
        // narrows to the keys left.
        attrs->clearSelection();
        // Rows 100 to 102 and 250 were never shown. Deleting them also removes the longest key.
        for (int row : {100, 101, 102, 250})
            attrs->selectionModel()->select(attrs->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        namedChild<QPushButton>(&dlg, "delAttrButton")->click();
        QCOMPARE(attrs->rowCount(), rows - 4);
        // Three rows before index 100 are gone, so the row now at 100 is k103.
        QCOMPARE(attrs->keyAt(100), QStringLiteral("k103"));
        // With the longest key gone, the key column shrinks below its earlier width.
        QVERIFY2(attrs->columnWidth(0) < wide, qPrintable(QString::number(attrs->columnWidth(0))));

        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.node.attrs.size(), rows - 4);
        // Indexes shift by the rows removed before them: row 200 is now 197 (three gone), row 153
        // is now 150, row 280 is now 276 (four gone).
        QCOMPARE(dlg.node.attrs.at(197).key, QStringLiteral("renamed"));
        QCOMPARE(dlg.node.attrs.at(197).value, QStringLiteral("edited"));
        QCOMPARE(dlg.node.attrs.at(150).key, QStringLiteral("k153"));
        QCOMPARE(dlg.node.attrs.at(276).value, json);
        QCOMPARE(dlg.node.attrs.last().key, QStringLiteral("k299"));
    }

    // A JSON list or object reads over several lines and is edited in a multi-line editor;
    // unchanged, it comes back as it was written, changed, as compact JSON.
    void jsonAttributeValues()
    {
        const QString refs = QStringLiteral("[{\"source_name\":\"mitre-attack\",\"external_id\":\"T1566\"},{\"url\":\"https://x\"}]");
        Node n = baseNode();
        n.attrs = {{"1", "stix:external_references", refs}, {"2", "asn", "AS1"}, {"3", "kill", "{\"phase\": \"recon\"}"}};
        NodeEditDialog dlg(n, nullptr);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto *attrs = namedChild<QTableWidget>(&dlg, "attrTable");
        // Made readable with two-space indents and one key per line. Keys come out sorted, so
        // external_id precedes source_name.
        QCOMPARE(readableAttributeValue(refs), QStringLiteral("[\n  {\n    \"external_id\": \"T1566\",\n"
                                                             "    \"source_name\": \"mitre-attack\"\n  },\n  {\n"
                                                             "    \"url\": \"https://x\"\n  }\n]"));
        // Its row is as tall as its lines; a plain value keeps one line.
        QVERIFY2(attrs->rowHeight(0) >= 8 * attrs->fontMetrics().lineSpacing(), qPrintable(QString::number(attrs->rowHeight(0))));
        QCOMPARE(attrs->rowHeight(1), attrs->verticalHeader()->defaultSectionSize());

        // Edited: a line of the readable text changed in the multi-line editor.
        attrs->setCurrentCell(0, 1);
        attrs->editItem(attrs->item(0, 1));
        // Editing a value opens a QPlainTextEdit named "valueEditor", which the test finds by
        // name.
        auto *editor = attrs->findChild<QPlainTextEdit *>(QStringLiteral("valueEditor"));
        QVERIFY(editor);
        QVERIFY(editor->toPlainText().contains(QStringLiteral("\n  {\n    \"external_id\": \"T1566\",")));
        // Only one id changes inside the readable text; the rest of the layout stays as shown.
        editor->setPlainText(editor->toPlainText().replace(QStringLiteral("T1566"), QStringLiteral("T1566.001")));
        // Moving to another cell commits the value and closes the editor, and the QTRY waits for
        // it to go.
        attrs->setCurrentCell(1, 1); // leaves the editor, which commits
        QTRY_VERIFY(!attrs->findChild<QPlainTextEdit *>(QStringLiteral("valueEditor")));
        // Opened and left unchanged, the other keeps its own writing.
        attrs->setCurrentCell(2, 1);
        // Row 2 is opened and left unchanged, so it must keep its original spacing.
        attrs->editItem(attrs->item(2, 1));
        QVERIFY(attrs->findChild<QPlainTextEdit *>(QStringLiteral("valueEditor")));
        attrs->setCurrentCell(1, 1);
        QTRY_VERIFY(!attrs->findChild<QPlainTextEdit *>(QStringLiteral("valueEditor")));

        pressButton(&dlg, QDialogButtonBox::Ok);
        // The changed value comes back compact, with keys sorted as in the readable form.
        const QString edited = QStringLiteral("[{\"external_id\":\"T1566.001\",\"source_name\":\"mitre-attack\"},{\"url\":\"https://x\"}]");
        QCOMPARE(dlg.node.attrs.at(0).value, edited);
        QCOMPARE(dlg.node.attrs.at(1).value, QStringLiteral("AS1"));
        // The unchanged object keeps its own spaces after the colon.
        QCOMPARE(dlg.node.attrs.at(2).value, QStringLiteral("{\"phase\": \"recon\"}"));
    }

    // The editor's text back into a value.
    void attributeValueFromEditor_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("value");
        // Typed text that parses to the same JSON as the stored value returns the stored text
        // itself.
        QTest::newRow("same JSON, own writing kept") << "{\n  \"a\": 1\n}" << "{ \"a\" : 1 }" << "{ \"a\" : 1 }";
        // A real change returns compact JSON, without the newlines or spaces typed.
        QTest::newRow("changed JSON, compact") << "[1,\n 2,\n 3]" << "[1, 2]" << "[1,2,3]";
        // Text that no longer parses as JSON is kept exactly as typed.
        QTest::newRow("no longer JSON, as typed") << "[1, 2" << "[1, 2]" << "[1, 2";
        QTest::newRow("plain text with lines") << "a\nb" << "a" << "a\nb";
        // A number beyond a double's precision: shown rounded, and a digit changed is a change.
        const QString big = QStringLiteral("[9007199254740993]");
        QTest::newRow("big number left as shown") << readableAttributeValue(big) << big << big;
        // A changed digit counts as a change even when a double cannot tell the two numbers apart.
        QTest::newRow("big number changed") << "[\n  9007199254740995\n]" << big << "[9007199254740995]";
    }
    void attributeValueFromEditor()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, value);
        // The leading :: calls the free function, not this slot of the same name.
        QCOMPARE(::attributeValueFromEditor(typed, stored), value);
    }

    void choosers()
    {
        DialogAnswers answers;
        NodeEditDialog dlg(baseNode(), nullptr);

        // The image chooser returns this path, which lands in imagePathEdit.
        answers.fileAnswer = QStringLiteral("/img/logo.png");
        namedChild<QPushButton>(&dlg, "browseImageButton")->click();
        QCOMPARE(namedChild<QLineEdit>(&dlg, "imagePathEdit")->text(), QStringLiteral("/img/logo.png"));
        QCOMPARE(answers.fileCaptions.last(), QStringLiteral("Choisir une image"));
        QCOMPARE(answers.fileFilters.last(), QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif);;Tous fichiers (*.*)"));

        answers.fileAnswer = QStringLiteral("/cases/other.kalvio.db");
        // The button is disabled while the box is unticked; the slot still ticks it.
        QVERIFY(!namedChild<QPushButton>(&dlg, "investigationBrowseButton")->isEnabled());
        // The slot is invoked directly because the disabled button cannot be clicked. The slot
        // ticks the link box itself as it fills the path.
        QVERIFY(QMetaObject::invokeMethod(&dlg, "onBrowseInvestigation"));
        QCOMPARE(answers.fileCaptions.last(), QStringLiteral("Choisir la base d'investigation"));
        QCOMPARE(answers.fileFilters.last(), QStringLiteral("Bases KALVIO (*.db);;Tous fichiers (*.*)"));
        QVERIFY(namedChild<QCheckBox>(&dlg, "investigationCheck")->isChecked());
        QCOMPARE(namedChild<QLineEdit>(&dlg, "investigationPathEdit")->text(), answers.fileAnswer);

        // A cancelled chooser changes nothing.
        answers.fileAnswer.clear();
        namedChild<QPushButton>(&dlg, "browseImageButton")->click();
        QCOMPARE(namedChild<QLineEdit>(&dlg, "imagePathEdit")->text(), QStringLiteral("/img/logo.png"));

        answers.colorAnswer = QColor(QStringLiteral("#ff8800"));
        namedChild<QPushButton>(&dlg, "colorButton")->click();
        // The colour chooser opens on the node's current colour.
        QCOMPARE(answers.colorInitial, QColor(QStringLiteral("#102030")));
        QCOMPARE(answers.colorTitle, QStringLiteral("Choisir une couleur"));
        // The colour goes into dlg.node at once, before OK, and updates the swatch.
        QCOMPARE(dlg.node.color, QColor(QStringLiteral("#ff8800")));
        QCOMPARE(namedChild<QFrame>(&dlg, "colorSwatch")->palette().color(QPalette::Window),
                 QColor(QStringLiteral("#ff8800")));
        // An invalid colour from the chooser means cancelled, so the colour set before stays.
        answers.colorAnswer = QColor();
        namedChild<QPushButton>(&dlg, "colorButton")->click();
        QCOMPARE(dlg.node.color, QColor(QStringLiteral("#ff8800")));

        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.node.mediaPath, QStringLiteral("/img/logo.png"));
        QVERIFY(dlg.node.isInvestigationLink);
        QCOMPARE(dlg.node.color, QColor(QStringLiteral("#ff8800")));
    }
};

// Registers the test class with the project's test runner. The moc include is needed because
// Q_OBJECT is declared in this .cpp file.
KALVIO_TEST(TestNodeEditDialog)
#include "tst_nodeeditdialog.moc"
