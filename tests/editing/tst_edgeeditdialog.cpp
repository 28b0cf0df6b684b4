/*
 * Qt Test cases for the relation editor, EdgeEditDialog. Each test builds an Edge, usually from
 * baseEdge, and opens the dialog with the parallel node id and label lists. It then drives child
 * widgets looked up by object name, presses OK or Cancel, and checks dlg.edge, often against a
 * whole expected Edge through kalviotest::edgeDifference. The _data functions feed input/expected
 * rows that QtTest runs one by one. Some tests attach a Graph with setGraph, which supplies type
 * and key suggestions and labels for ends missing from the lists. DialogAnswers stands in for the
 * colour chooser and message boxes, and ScopedTimeZone fixes the local zone for the validity
 * checks.
 */
#include "common/dialoganswers.h"
#include "common/graphcompare.h"
#include "common/scopedtimezone.h"
#include "common/testregistry.h"

#include "editing/edgeeditdialog.h"
#include "model/graph.h"
#include "model/sqlvalues.h"
#include "model/storerows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QScrollArea>
#include <QTest>

// Needed so Edge can be a QTest column type and a QFETCH target in the data-driven tests.
Q_DECLARE_METATYPE(Edge)

namespace {

// A relation with every field the tests compare set to a non-default value, so a round trip that
// lost a field would show. Its ends n1 and n2 are the first two entries of ids, so the end combos
// show "Un" and "Deux".
Edge baseEdge()
{
    Edge e;
    e.id = QStringLiteral("e1");
    e.src = QStringLiteral("n1");
    e.dst = QStringLiteral("n2");
    e.label = QStringLiteral("lien");
    e.type = QStringLiteral("résout");
    e.color = QColor(QStringLiteral("#123456"));
    e.width = 2.5;
    return e;
}

// Parallel lists: labels[i] is what the end combos show for ids[i]. collectsEditedWidgets relies
// on this order, where index 2 stores "n3" and index 0 stores "n1".
const QStringList ids{QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")};
const QStringList labels{QStringLiteral("Un"), QStringLiteral("Deux"), QStringLiteral("Trois")};

// Builds an attribute row with an explicit id, so tests can check which row ids survive a save.
Attribute edgeAttr(const QString &id, const QString &key, const QString &value)
{
    return Attribute{id, key, value};
}

// The row a save writes for a map entry of `edge`, with the id it gives it.
Attribute mapRow(const Edge &edge, const QString &key, const QString &value)
{
    Attribute row{QString(), key, value};
    // The id is computed from the edge id and the row as built, so key and value must be set
    // before this call.
    row.id = storedAttributeId(edge.id, row);
    return row;
}

} // namespace

// QtTest runs each private slot, and for a slot with a matching _data function, once per data row.
class TestEdgeEditDialog : public QObject
{
    Q_OBJECT

private slots:
    // OK on a form left as it opened: texts come back trimmed, an empty type as "défaut", no
    // colour as the one shown, attributes from the rows without the map's "color" and "width";
    // a width or a date, which the form shows only rounded, comes back as it came.
    void untouchedFormComesBack_data()
    {
        // "input" opens the dialog; "expected" is what dlg.edge must equal after OK.
        QTest::addColumn<Edge>("input");
        QTest::addColumn<Edge>("expected");

        // A fully set relation must come back unchanged.
        QTest::newRow("plain relation") << baseEdge() << baseEdge();
        Edge in = baseEdge();
        in.color = QColor();
        Edge out = in;
        // With no colour the form shows #55ff7f, and OK stores that colour.
        out.color = QColor(QStringLiteral("#55ff7f"));
        QTest::newRow("no colour: #55ff7f") << in << out;
        // out was copied before this insert, so the expected map has no "color" entry: the map's
        // colour moves into the field and leaves the map.
        in.attrMap.insert(QStringLiteral("color"), QStringLiteral("orange"));
        out.color = QColor(QStringLiteral("orange"));
        QTest::newRow("colour only in the map: into the field") << in << out;
        // Widths the spin box can only show rounded, such as 2.26, must come back exactly as they
        // came, because an untouched field must not overwrite them.
        for (double width : {20.0, 0.3, 2.26}) {
            in = baseEdge();
            in.width = width;
            QTest::addRow("width %g kept", width) << in << in;
        }
        in = baseEdge();
        in.width = 0;
        out = in;
        // A width of 0 counts as none, so the 1.8 the form shows is stored.
        out.width = 1.8;
        QTest::newRow("no width: the one shown") << in << out;
        // As with colour, out predates the insert, so "3.5" goes into the width field and the map
        // loses "width".
        in.attrMap.insert(QStringLiteral("width"), QStringLiteral("3.5"));
        out.width = 3.5;
        QTest::newRow("width only in the map: into the field") << in << out;
        // Values 1 to 3 are valid directions and must round-trip unchanged.
        for (int direction : {1, 2, 3}) {
            in = baseEdge();
            in.direction = EdgeDirection(direction);
            QTest::addRow("direction %d", direction) << in << in;
        }
        in = baseEdge();
        // A value outside the enum's range is stored as EdgeDirection::None.
        in.direction = EdgeDirection(7);
        out = in;
        out.direction = EdgeDirection::None;
        QTest::newRow("direction out of range: none") << in << out;
        // A null, a blank and a padded type. Blank ones become "défaut" and others are trimmed, so
        // "  dns " becomes "dns".
        for (const QString &t : {QString(), QStringLiteral("   "), QStringLiteral("  dns ")}) {
            in = baseEdge();
            in.type = t;
            out = in;
            out.type = t.trimmed().isEmpty() ? QStringLiteral("défaut") : t.trimmed();
            QTest::addRow("type '%s'", qPrintable(t)) << in << out;
        }
        in = baseEdge();
        in.label = QStringLiteral("  à voir ");
        // Newlines and spaces around the description are trimmed too, while the three flags set
        // here must survive unchanged.
        in.description = QStringLiteral("\n texte \n");
        in.showLabel = false;
        in.hypothesis = true;
        in.visible = false;
        out = in;
        out.label = QStringLiteral("à voir");
        out.description = QStringLiteral("texte");
        QTest::newRow("texts trimmed, flags kept") << in << out;
        in = baseEdge();
        // Row a3 repeats a1's pair and a4 is the width key, so both go. The value " tcp " must
        // keep its spaces.
        in.attrs = {edgeAttr("a1", "port", "443"), edgeAttr("a2", "proto", " tcp "), edgeAttr("a3", "port", "443"),
                    edgeAttr("a4", "width", "4")};
        // "stix_id" exists only in the map, so it is dropped; "proto" exists only in the list, so
        // the map gains it.
        in.attrMap = {{QStringLiteral("port"), QStringLiteral("443")}, {QStringLiteral("width"), QStringLiteral("4")},
                      {QStringLiteral("stix_id"), QStringLiteral("r--1")}};
        out = in;
        out.attrs = {edgeAttr("a1", "port", "443"), edgeAttr("a2", "proto", " tcp ")};
        out.attrMap = {{QStringLiteral("port"), QStringLiteral("443")}, {QStringLiteral("proto"), QStringLiteral(" tcp ")}};
        QTest::newRow("attribute rows: ids kept, same pair once, no width, map entries the list lacks dropped")
            << in << out;
        in = baseEdge();
        // With no rows, the rows come from the map in key order: "a" before "b". The integer 2
        // becomes the text "2". "color" is dropped, and because the field already holds #123456,
        // "red" does not replace it.
        in.attrMap = {{QStringLiteral("b"), 2}, {QStringLiteral("a"), QStringLiteral("x")}, {QStringLiteral("color"), QStringLiteral("red")}};
        out = in;
        out.attrs = {mapRow(in, "a", "x"), mapRow(in, "b", "2")};
        out.attrMap = {{QStringLiteral("a"), QStringLiteral("x")}, {QStringLiteral("b"), QStringLiteral("2")}};
        QTest::newRow("attributes in the map only: rows with the ids a save gives them, no color") << in << out;
        in = baseEdge();
        // The start is in UTC and the end at offset +1h with 250 ms, and the end falls before the
        // start. All of it must come back untouched: no reordering and no loss of zone or
        // milliseconds.
        in.validity.start = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0), Qt::UTC);
        in.validity.end = QDateTime(QDate(2024, 2, 1), QTime(8, 30, 15, 250), Qt::UTC).toOffsetFromUtc(3600);
        QTest::newRow("validity in its zones, end before start, kept") << in << in;
    }

    // Each row runs twice, without a graph and with one holding the edge. Suggestions from a graph
    // must not change what an untouched form returns.
    void untouchedFormComesBack()
    {
        QFETCH(Edge, input);
        QFETCH(Edge, expected);
        Graph g;
        g.edges.insert(input.id, input);
        for (Graph *graph : {static_cast<Graph *>(nullptr), &g}) {
            EdgeEditDialog dlg(input, ids, labels, nullptr);
            if (graph)
                dlg.setGraph(graph);
            pressButton(&dlg, QDialogButtonBox::Ok);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            // Returns an empty text when the edges match; otherwise the text describes the
            // mismatch and is shown on failure.
            const QString diff = kalviotest::edgeDifference(expected, dlg.edge);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
    }

    // What the analyst changed comes back, defaults included.
    void touchedFieldsComeBack_data()
    {
        QTest::addColumn<Edge>("input");
        // A keyword the test body maps to one widget action.
        QTest::addColumn<QString>("change");
        QTest::addColumn<Edge>("expected");

        // This input has no type and no colour, so even a label-only change must store the
        // defaults "défaut" and #55ff7f.
        Edge in = baseEdge();
        in.type = QString();
        in.color = QColor();
        Edge out = in;
        out.label = QStringLiteral("vu");
        out.type = QStringLiteral("défaut");
        out.color = QColor(QStringLiteral("#55ff7f"));
        QTest::newRow("label") << in << "label" << out;
        out = baseEdge();
        out.type = QStringLiteral("défaut");
        // Blanking the type of baseEdge stores "défaut" and leaves everything else as it came.
        QTest::newRow("type emptied: défaut") << baseEdge() << "type" << out;
        out = in;
        out.type = QStringLiteral("défaut");
        // #abcdef is the colour chooser's canned answer, set in the test body.
        out.color = QColor(QStringLiteral("#abcdef"));
        QTest::newRow("colour chosen") << in << "colour" << out;
        in = baseEdge();
        in.width = 20;
        out = in;
        // The spin box value set by hand, 4, replaces the stored 20.
        out.width = 4;
        QTest::newRow("width") << in << "width" << out;

        in = baseEdge();
        // c repeats a's pair and is dropped, and d's "color" row leaves the rows. The map keeps
        // "1" for k, the value of the first k row a, not b's "2".
        in.attrs = {edgeAttr("a", "k", "1"), edgeAttr("b", "k", "2"), edgeAttr("c", "k", "1"), edgeAttr("d", "color", "red")};
        in.attrMap = {{QStringLiteral("k"), QStringLiteral("1")}, {QStringLiteral("color"), QStringLiteral("red")}};
        out = in;
        // "*" marks the row added by the test; the test body replaces it with the id the dialog
        // gave.
        out.attrs = {edgeAttr("a", "k", "1"), edgeAttr("b", "k", "2"), edgeAttr("*", "n", "v")};
        out.attrMap = {{QStringLiteral("k"), QStringLiteral("1")}, {QStringLiteral("n"), QStringLiteral("v")}};
        QTest::newRow("attributes rewritten: same pair once, first of a key in the map") << in << "attribute" << out;

        // The rows the table hides go with a rewrite; the fields keep what the form showed.
        in = baseEdge();
        in.color = QColor();
        in.width = 0;
        in.attrMap = {{QStringLiteral("width"), QStringLiteral("3.5")}, {QStringLiteral("color"), QStringLiteral("orange")},
                      {QStringLiteral("stix_id"), QStringLiteral("r--1")}};
        out = in;
        out.width = 3.5;
        out.color = QColor(QStringLiteral("orange"));
        // The stix_id row came from the map, so its expected id is the one mapRow computes. It
        // precedes the new row because it was already in the table.
        out.attrs = {mapRow(in, "stix_id", "r--1"), edgeAttr("*", "n", "v")};
        out.attrMap = {{QStringLiteral("n"), QStringLiteral("v")}, {QStringLiteral("stix_id"), QStringLiteral("r--1")}};
        QTest::newRow("attributes rewritten: colour and width into their fields") << in << "attribute" << out;

        // No row left: no attribute left, not even one the list did not name.
        in = baseEdge();
        in.attrs = {edgeAttr("a", "k", "1")};
        in.attrMap = {{QStringLiteral("k"), QStringLiteral("1")}, {QStringLiteral("cachée"), QStringLiteral("x")}};
        out = in;
        // Deleting every row clears both the list and the map, including "cachée", which no row
        // named.
        out.attrs.clear();
        out.attrMap.clear();
        QTest::newRow("every row deleted") << in << "no rows" << out;
    }

    void touchedFieldsComeBack()
    {
        QFETCH(Edge, input);
        QFETCH(QString, change);
        QFETCH(Edge, expected);
        // Kept alive for the whole test so the "colour" case gets #abcdef from the chooser.
        DialogAnswers answers;
        answers.colorAnswer = QColor(QStringLiteral("#abcdef"));
        EdgeEditDialog dlg(input, ids, labels, nullptr);
        if (change == QLatin1String("label")) {
            // Set with spaces around it so the expected label "vu" also checks trimming.
            namedChild<QLineEdit>(&dlg, "labelEdit")->setText(QStringLiteral(" vu "));
        } else if (change == QLatin1String("type")) {
            namedChild<QComboBox>(&dlg, "typeCombo")->setCurrentText(QStringLiteral("  "));
        } else if (change == QLatin1String("colour")) {
            namedChild<QPushButton>(&dlg, "colorButton")->click();
        } else if (change == QLatin1String("width")) {
            namedChild<QDoubleSpinBox>(&dlg, "widthSpin")->setValue(4.0);
        } else if (change == QLatin1String("no rows")) {
            namedChild<QTableWidget>(&dlg, "attrTable")->selectAll();
            namedChild<QPushButton>(&dlg, "delAttrButton")->click();
        } else {
            // Adds a row, then writes its key through the combo in column 0 and its value through
            // the item in column 1 of the last row.
            auto *table = namedChild<QTableWidget>(&dlg, "attrTable");
            namedChild<QPushButton>(&dlg, "addAttrButton")->click();
            qobject_cast<QComboBox *>(table->cellWidget(table->rowCount() - 1, 0))->setCurrentText(QStringLiteral("n"));
            table->item(table->rowCount() - 1, 1)->setText(QStringLiteral("v"));
        }
        pressButton(&dlg, QDialogButtonBox::Ok);
        // "*": a new id of the row's own.
        for (qsizetype i = 0; i < expected.attrs.size() && i < dlg.edge.attrs.size(); ++i) {
            if (expected.attrs.at(i).id != QLatin1String("*"))
                continue;
            const QString given = dlg.edge.attrs.at(i).id;
            QVERIFY(!given.isEmpty());
            for (const Attribute &a : std::as_const(input.attrs))
                QVERIFY(given != a.id);
            expected.attrs[i].id = given;
        }
        const QString diff = kalviotest::edgeDifference(expected, dlg.edge);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // As in the node editor: the instant shown in local time is stored in the bound's zone.
    void validityKeepsItsInstantInEveryZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        // POSIX TZ strings: UTC0 is plain UTC, and kParis gives a zone in summer time on the June
        // dates used.
        QTest::newRow("UTC") << QByteArray("UTC0");
        QTest::newRow("Paris, summer time") << QByteArray(ScopedTimeZone::kParis);
    }

    void validityKeepsItsInstantInEveryZone()
    {
        QFETCH(QByteArray, zone);
        // Holds the process local zone at `zone` while the dialog is built and edited.
        const ScopedTimeZone inZone(zone.constData());
        Edge e = baseEdge();
        e.validity.start = QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC);
        // The same 10:00 UTC instant expressed at +03:00, that is 13:00 there.
        e.validity.end = QDateTime(QDate(2024, 6, 30), QTime(10, 0), Qt::UTC).toOffsetFromUtc(3 * 3600);
        EdgeEditDialog dlg(e, ids, labels, nullptr);
        auto *startEdit = namedChild<QDateTimeEdit>(&dlg, "startEdit");
        auto *endEdit = namedChild<QDateTimeEdit>(&dlg, "endEdit");
        // The editors are moved by an hour each way in local time. The start becomes 09:00Z, and
        // the end 14:00 at +03:00, so each bound keeps its own offset.
        startEdit->setDateTime(startEdit->dateTime().addSecs(-3600));
        endEdit->setDateTime(endEdit->dateTime().addSecs(3600));
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dateToIsoText(dlg.edge.validity.start), QStringLiteral("2024-06-01T09:00:00Z"));
        QCOMPARE(dateToIsoText(dlg.edge.validity.end), QStringLiteral("2024-06-30T14:00:00+03:00"));
    }

    void formShowsTheRelation()
    {
        Edge e = baseEdge();
        e.color = QColor();
        e.width = 0;
        // The width lives only in the map, as a double; the "width" row with 9 must neither fill
        // the spin box nor show in the table.
        e.attrMap.insert(QStringLiteral("width"), 3.5);
        e.attrs = {edgeAttr("x", "port", "443"), edgeAttr("y", "width", "9")};
        EdgeEditDialog dlg(e, ids, labels, nullptr);
        // The title carries the relation id.
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Éditer la relation — e1"));
        QCOMPARE(dlg.size(), QSize(560, 520));
        QCOMPARE(namedChild<QLineEdit>(&dlg, "idEdit")->text(), QStringLiteral("e1"));
        QVERIFY(namedChild<QLineEdit>(&dlg, "idEdit")->isReadOnly());
        QCOMPARE(namedChild<QComboBox>(&dlg, "sourceCombo")->currentText(), QStringLiteral("Un"));
        QCOMPARE(namedChild<QComboBox>(&dlg, "destinationCombo")->currentText(), QStringLiteral("Deux"));
        QCOMPARE(namedChild<QDoubleSpinBox>(&dlg, "widthSpin")->value(), 3.5);
        // With no colour set, the swatch shows #55ff7f. autoFillBackground is what makes the
        // palette colour actually paint.
        QCOMPARE(namedChild<QFrame>(&dlg, "colorSwatch")->palette().color(QPalette::Window),
                 QColor(QStringLiteral("#55ff7f")));
        QVERIFY(namedChild<QFrame>(&dlg, "colorSwatch")->autoFillBackground());
        QStringList directions;
        auto *dir = namedChild<QComboBox>(&dlg, "directionCombo");
        for (int i = 0; i < dir->count(); ++i)
            directions << dir->itemText(i);
        // Item order matters: collectsEditedWidgets_data maps these indexes to EdgeDirection
        // values.
        QCOMPARE(directions, QStringList({"directionelle", "directionelle (inv)", "bi-directionelle", "pointillée"}));
        auto *table = namedChild<QTableWidget>(&dlg, "attrTable");
        // Only the "port" row shows; the "width" row is hidden.
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(qobject_cast<QComboBox *>(table->cellWidget(0, 0))->currentText(), QStringLiteral("port"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("443"));
        // baseEdge has no validity start, so its editor starts disabled.
        QVERIFY(!namedChild<QDateTimeEdit>(&dlg, "startEdit")->isEnabled());
        QCOMPARE(namedChild<QDateTimeEdit>(&dlg, "startEdit")->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    // Every widget changed by hand comes back in the record.
    void collectsEditedWidgets_data()
    {
        // Combo index against the direction OK must store for it.
        QTest::addColumn<int>("directionIndex");
        QTest::addColumn<EdgeDirection>("direction");
        QTest::newRow("directionelle") << 0 << EdgeDirection::Directed;
        QTest::newRow("directionelle (inv)") << 1 << EdgeDirection::DirectedInverse;
        QTest::newRow("bi-directionelle") << 2 << EdgeDirection::Undirected;
        QTest::newRow("pointillée") << 3 << EdgeDirection::None;
    }

    void collectsEditedWidgets()
    {
        QFETCH(int, directionIndex);
        QFETCH(EdgeDirection, direction);
        EdgeEditDialog dlg(baseEdge(), ids, labels, nullptr);
        // Index 2 is "n3" and index 0 is "n1", following the order of ids.
        namedChild<QComboBox>(&dlg, "sourceCombo")->setCurrentIndex(2);
        namedChild<QComboBox>(&dlg, "destinationCombo")->setCurrentIndex(0);
        namedChild<QLineEdit>(&dlg, "labelEdit")->setText(QStringLiteral(" résout vers "));
        namedChild<QCheckBox>(&dlg, "showLabelCheck")->setChecked(false);
        namedChild<QCheckBox>(&dlg, "hypothesisCheck")->setChecked(true);
        // Padded on purpose: OK must store the trimmed "DNS".
        namedChild<QComboBox>(&dlg, "typeCombo")->setCurrentText(QStringLiteral(" DNS "));
        namedChild<QComboBox>(&dlg, "directionCombo")->setCurrentIndex(directionIndex);
        namedChild<QDoubleSpinBox>(&dlg, "widthSpin")->setValue(4.0);
        namedChild<QPlainTextEdit>(&dlg, "descriptionEdit")->setPlainText(QStringLiteral(" vu le 3 "));
        // A local-time value without an explicit zone, compared as is after OK.
        const QDateTime start(QDate(2024, 1, 1), QTime(8, 0, 0));
        namedChild<QCheckBox>(&dlg, "startCheck")->setChecked(true);
        namedChild<QDateTimeEdit>(&dlg, "startEdit")->setDateTime(start);
        // An unchecked end box means OK stores no end bound.
        namedChild<QCheckBox>(&dlg, "endCheck")->setChecked(false);
        pressButton(&dlg, QDialogButtonBox::Ok);

        QCOMPARE(dlg.edge.src, QStringLiteral("n3"));
        QCOMPARE(dlg.edge.dst, QStringLiteral("n1"));
        QCOMPARE(dlg.edge.label, QStringLiteral("résout vers"));
        QVERIFY(!dlg.edge.showLabel);
        QVERIFY(dlg.edge.hypothesis);
        QCOMPARE(dlg.edge.type, QStringLiteral("DNS"));
        QCOMPARE(dlg.edge.direction, direction);
        QCOMPARE(dlg.edge.width, 4.0);
        QCOMPARE(dlg.edge.description, QStringLiteral("vu le 3"));
        QCOMPARE(dlg.edge.validity.start, std::optional<QDateTime>(start));
        QVERIFY(!dlg.edge.validity.end);
        QCOMPARE(dlg.edge.id, QStringLiteral("e1"));
    }

    void cancelLeavesTheRelation()
    {
        const Edge e = baseEdge();
        // Labels, ends and rows are edited before Cancel, yet dlg.edge must equal the input: the
        // record is written only on OK.
        EdgeEditDialog dlg(e, ids, labels, nullptr);
        namedChild<QLineEdit>(&dlg, "labelEdit")->setText(QStringLiteral("autre"));
        namedChild<QComboBox>(&dlg, "sourceCombo")->setCurrentIndex(2);
        namedChild<QPushButton>(&dlg, "addAttrButton")->click();
        pressButton(&dlg, QDialogButtonBox::Cancel);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        const QString diff = kalviotest::edgeDifference(e, dlg.edge);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // A text the project could not keep is refused with its field named: the editor stays open
    // and the relation is as it came.
    void unstorableTextKeepsTheEditorOpen()
    {
        const Edge e = baseEdge();
        DialogAnswers answers;
        QString shown;
        // keepBoxText copies the text of the message box that OK raises into `shown`.
        answers.onExec = keepBoxText(&shown);
        EdgeEditDialog dlg(e, ids, labels, nullptr);
        // QChar(0xdc00) is a lone UTF-16 low surrogate, which the label cannot store.
        namedChild<QLineEdit>(&dlg, "labelEdit")->setText(QStringLiteral("a") + QChar(0xdc00));
        pressButton(&dlg, QDialogButtonBox::Ok);
        QVERIFY2(shown.startsWith(QStringLiteral("« Label » refusé : le texte contient une moitié isolée")), qPrintable(shown));
        // OK was refused, so the dialog was never accepted and its result stays Rejected.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        const QString diff = kalviotest::edgeDifference(e, dlg.edge);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // The ends offered, and what OK stores for them.
    void ends_data()
    {
        // "texts" is the expected item list of both end combos; storedSrc and storedDst are the
        // ends OK must write.
        QTest::addColumn<QStringList>("nodeIds");
        QTest::addColumn<QStringList>("nodeLabels");
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("dst");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("storedSrc");
        QTest::addColumn<QString>("storedDst");

        // Two labels for three ids: " A " is trimmed, the blank label falls back to "b", and "c",
        // having no label, shows its id.
        QTest::newRow("labels shorter or blank show ids")
            << QStringList{"a", "b", "c"} << QStringList{" A ", "  "} << "a" << "c"
            << QStringList{"A", "b", "c"} << "a" << "c";
        // Ends absent from nodeIds are appended after the listed nodes, showing their ids.
        QTest::newRow("ends without item are offered and kept")
            << QStringList{"a", "b"} << QStringList{"A", "B"} << "hidden1" << "hidden2"
            << QStringList{"A", "B", "hidden1", "hidden2"} << "hidden1" << "hidden2";
        // A loop whose both ends are one unlisted id adds a single item.
        QTest::newRow("a loop on a hidden node is offered once")
            << QStringList{"a"} << QStringList{"A"} << "h" << "h"
            << QStringList{"A", "h"} << "h" << "h";
        QTest::newRow("no nodes and no ends")
            << QStringList{} << QStringList{} << "" << "" << QStringList{} << "" << "";
        QTest::newRow("no nodes, ends still kept")
            << QStringList{} << QStringList{} << "x" << "y" << QStringList{"x", "y"} << "x" << "y";
        // Shown on the first node, but not chosen: left alone, the end is not changed.
        QTest::newRow("empty source left alone")
            << QStringList{"a", "b"} << QStringList{"A", "B"} << "" << "b"
            << QStringList{"A", "B"} << "" << "b";
    }

    void ends()
    {
        QFETCH(QStringList, nodeIds);
        QFETCH(QStringList, nodeLabels);
        QFETCH(QString, src);
        QFETCH(QString, dst);
        QFETCH(QStringList, texts);
        QFETCH(QString, storedSrc);
        QFETCH(QString, storedDst);
        Edge e = baseEdge();
        e.src = src;
        e.dst = dst;
        EdgeEditDialog dlg(e, nodeIds, nodeLabels, nullptr);
        // Both combos must offer the same list.
        for (const char *name : {"sourceCombo", "destinationCombo"}) {
            auto *combo = namedChild<QComboBox>(&dlg, name);
            QStringList shown;
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
            QCOMPARE(shown, texts);
        }
        // Only the label changes: the ends must stay where they were.
        namedChild<QLineEdit>(&dlg, "labelEdit")->setText(QStringLiteral("nouveau"));
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.edge.src, storedSrc);
        QCOMPARE(dlg.edge.dst, storedDst);
        QCOMPARE(dlg.edge.label, QStringLiteral("nouveau"));
    }

    void hiddenEndShowsItsLabelWithGraph()
    {
        Graph g;
        Node hidden;
        hidden.id = QStringLiteral("h");
        // The padding checks that the graph label is trimmed when shown.
        hidden.label = QStringLiteral(" Caché ");
        g.nodes.insert(hidden.id, hidden);
        Edge e = baseEdge();
        e.src = QStringLiteral("h");
        EdgeEditDialog dlg(e, ids, labels, nullptr);
        // Attached after construction, the graph still relabels the unlisted end "h" with its node
        // label, while the item data stays the id.
        dlg.setGraph(&g);
        auto *src = namedChild<QComboBox>(&dlg, "sourceCombo");
        QCOMPARE(src->currentText(), QStringLiteral("Caché"));
        QCOMPARE(src->currentData().toString(), QStringLiteral("h"));
    }

    void typeAndKeySuggestions()
    {
        Graph g;
        // Duplicates, case variants, blanks, " a " with padding, and "défaut" itself. The expected
        // list has "défaut" first, then "a" and "b", then "IP" and "ip" in either order.
        const QStringList types{"b", "défaut", "IP", "ip", " a ", "", "  ", "b"};
        int n = 0;
        for (const QString &t : types) {
            Edge e;
            // Unique ids x0 to x7 keep every edge in the graph's map.
            e.id = QStringLiteral("x%1").arg(n++);
            e.type = t;
            g.edges.insert(e.id, e);
        }
        Edge withKeys;
        withKeys.id = QStringLiteral("k");
        // " Zone " is trimmed, "zone" counts as a different key, and "width" and the blank key are
        // never offered.
        withKeys.attrs = {edgeAttr("", " Zone ", "1"), edgeAttr("", "zone", "2"), edgeAttr("", "width", "3"), edgeAttr("", "  ", "4")};
        // Map keys count too, so "asn" is offered while "color" is not.
        withKeys.attrMap = {{QStringLiteral("color"), QStringLiteral("red")}, {QStringLiteral("asn"), 1}};
        g.edges.insert(withKeys.id, withKeys);

        Edge e = baseEdge();
        e.type = QStringLiteral("  ");
        e.attrs = {edgeAttr("", "mine", "v")};
        EdgeEditDialog dlg(e, ids, labels, nullptr);
        dlg.setGraph(&g);

        auto *type = namedChild<QComboBox>(&dlg, "typeCombo");
        // A blank type is shown as "défaut".
        QCOMPARE(type->currentText(), QStringLiteral("défaut"));
        // Gathered when the analyst opens the list.
        type->showPopup();
        type->hidePopup();
        QStringList offered;
        for (int i = 0; i < type->count(); ++i)
            offered << type->itemText(i);
        // Five items: blanks gone, duplicates merged, case kept distinct.
        QCOMPARE(offered.size(), 5);
        QCOMPARE(offered.mid(0, 3), QStringList({"défaut", "a", "b"}));
        // A set, because the order of "IP" and "ip" is not fixed.
        QCOMPARE(QSet<QString>(offered.begin() + 3, offered.end()), QSet<QString>({"IP", "ip"}));
        QCOMPARE(type->currentText(), QStringLiteral("défaut"));

        auto *keyCombo = qobject_cast<QComboBox *>(namedChild<QTableWidget>(&dlg, "attrTable")->cellWidget(0, 0));
        keyCombo->showPopup();
        keyCombo->hidePopup();
        QStringList keys;
        for (int i = 0; i < keyCombo->count(); ++i)
            keys << keyCombo->itemText(i);
        // Only graph keys are offered. The edited edge is not in g, so its own "mine" is absent,
        // yet it stays the current text.
        QCOMPARE(keys.size(), 3);
        QCOMPARE(keys.first(), QStringLiteral("asn"));
        QCOMPARE(QSet<QString>(keys.begin() + 1, keys.end()), QSet<QString>({"Zone", "zone"}));
        QCOMPARE(keyCombo->currentText(), QStringLiteral("mine"));
    }

    // A relation of hundreds of rows: a row far down, scrolled to, has its key box offering the
    // relations' keys; OK gives every row back, those never shown too.
    void manyAttributeRows()
    {
        Graph g;
        Edge other;
        other.id = QStringLiteral("x");
        // The only edge in the graph supplies the single key "port".
        other.attrs = {edgeAttr("", "port", "443")};
        g.edges.insert(other.id, other);
        Edge e = baseEdge();
        for (int i = 0; i < 300; ++i)
            e.attrs.append(edgeAttr("", QStringLiteral("k%1").arg(i), QStringLiteral("v%1").arg(i)));
        EdgeEditDialog dlg(e, ids, labels, nullptr);
        dlg.setGraph(&g);
        // Shown and exposed so scrolling happens for real; QTRY_VERIFY then waits for row 150's
        // key combo to exist, so the test does not require widgets for rows never shown.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto *table = namedChild<QTableWidget>(&dlg, "attrTable");
        // The table sits inside a QScrollArea, so it is brought into view before scrolling within
        // it.
        dlg.findChild<QScrollArea *>()->ensureWidgetVisible(table);
        table->scrollTo(table->model()->index(150, 0), QAbstractItemView::PositionAtCenter);
        QTRY_VERIFY(table->cellWidget(150, 0));
        auto *key = qobject_cast<QComboBox *>(table->cellWidget(150, 0));
        QCOMPARE(key->currentText(), QStringLiteral("k150"));
        key->showPopup();
        key->hidePopup();
        // The row's own k-keys are not offered, because e is not in the graph.
        QCOMPARE(key->count(), 1);
        QCOMPARE(key->itemText(0), QStringLiteral("port"));
        key->setCurrentText(QStringLiteral("dport"));

        pressButton(&dlg, QDialogButtonBox::Ok);
        // All 300 rows come back, never-shown ones included, and the renamed row's map entry
        // follows its new key "dport".
        QCOMPARE(dlg.edge.attrs.size(), 300);
        QCOMPARE(dlg.edge.attrs.at(150).key, QStringLiteral("dport"));
        QCOMPARE(dlg.edge.attrs.at(80).key, QStringLiteral("k80"));
        QCOMPARE(dlg.edge.attrMap.value(QStringLiteral("k80")).toString(), QStringLiteral("v80"));
        QCOMPARE(dlg.edge.attrMap.value(QStringLiteral("dport")).toString(), QStringLiteral("v150"));
    }

    void withoutGraphNothingIsOffered()
    {
        Edge e = baseEdge();
        e.type = QStringLiteral(" brut ");
        e.attrs = {edgeAttr("", "k", "v")};
        EdgeEditDialog dlg(e, ids, labels, nullptr);
        auto *type = namedChild<QComboBox>(&dlg, "typeCombo");
        // With no graph the type combo has no items, and the raw " brut " text is shown untrimmed.
        QCOMPARE(type->count(), 0);
        QCOMPARE(type->currentText(), QStringLiteral(" brut "));
        auto *keyCombo = qobject_cast<QComboBox *>(namedChild<QTableWidget>(&dlg, "attrTable")->cellWidget(0, 0));
        QCOMPARE(keyCombo->count(), 0);
    }

    void attributeRowsEdited()
    {
        Edge e = baseEdge();
        e.attrs = {edgeAttr("1", "a", "1"), edgeAttr("2", "b", "2"), edgeAttr("3", "c", "3")};
        EdgeEditDialog dlg(e, ids, labels, nullptr);
        auto *table = namedChild<QTableWidget>(&dlg, "attrTable");
        table->clearSelection();
        // Rows 0 and 2 are selected together so one delete removes both, leaving only "b".
        table->selectionModel()->select(table->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        table->selectionModel()->select(table->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        namedChild<QPushButton>(&dlg, "delAttrButton")->click();
        QCOMPARE(table->rowCount(), 1);

        namedChild<QPushButton>(&dlg, "addAttrButton")->click();
        QCOMPARE(table->rowCount(), 2);
        auto *added = qobject_cast<QComboBox *>(table->cellWidget(1, 0));
        // A new row starts with key "cle" and value "valeur". It becomes current with its key text
        // selected, so typing replaces it.
        QCOMPARE(added->currentText(), QStringLiteral("cle"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("valeur"));
        QCOMPARE(table->currentRow(), 1);
        QCOMPARE(added->lineEdit()->selectedText(), QStringLiteral("cle"));

        // Blank keys and the keys of the colour and width fields never become attributes.
        for (const QString &key : {QStringLiteral("   "), QStringLiteral(" color "), QStringLiteral(" ip ")}) {
            namedChild<QPushButton>(&dlg, "addAttrButton")->click();
            const int row = table->rowCount() - 1;
            qobject_cast<QComboBox *>(table->cellWidget(row, 0))->setCurrentText(key);
            // The leading space of the value must survive, since values are not trimmed.
            table->item(row, 1)->setText(QStringLiteral(" 10.0.0.1"));
        }
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.edge.attrs.size(), 3);
        QCOMPARE(dlg.edge.attrs.at(0).key, QStringLiteral("b"));
        QCOMPARE(dlg.edge.attrs.at(1).key, QStringLiteral("cle"));
        QCOMPARE(dlg.edge.attrs.at(2).key, QStringLiteral("ip"));
        QCOMPARE(dlg.edge.attrs.at(2).value, QStringLiteral(" 10.0.0.1"));
        // Map keys come back in sorted order.
        QCOMPARE(dlg.edge.attrMap.keys(), QStringList({"b", "cle", "ip"}));
    }

    void startPushesEnd()
    {
        Edge e = baseEdge();
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
        const QDateTime end(QDate(2024, 1, 10), QTime(0, 0));
        e.validity.start = start;
        e.validity.end = end;
        EdgeEditDialog dlg(e, ids, labels, nullptr);
        auto *startEdit = namedChild<QDateTimeEdit>(&dlg, "startEdit");
        auto *endEdit = namedChild<QDateTimeEdit>(&dlg, "endEdit");
        auto *startCheck = namedChild<QCheckBox>(&dlg, "startCheck");
        auto *endCheck = namedChild<QCheckBox>(&dlg, "endCheck");
        QVERIFY(startEdit->isEnabled() && endEdit->isEnabled());

        // Both boxes unchecked: the end still follows the start.
        startCheck->setChecked(false);
        endCheck->setChecked(false);
        QVERIFY(!startEdit->isEnabled() && !endEdit->isEnabled());
        const QDateTime later(QDate(2024, 2, 1), QTime(0, 0));
        startEdit->setDateTime(later);
        QCOMPARE(endEdit->dateTime(), later);

        // The end set before the start afterwards is taken as it is.
        startCheck->setChecked(true);
        endCheck->setChecked(true);
        const QDateTime earlier(QDate(2023, 12, 1), QTime(0, 0));
        endEdit->setDateTime(earlier);
        QCOMPARE(startEdit->dateTime(), later);
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.edge.validity.start, std::optional<QDateTime>(later));
        QCOMPARE(dlg.edge.validity.end, std::optional<QDateTime>(earlier));
    }

    void colourChooser()
    {
        DialogAnswers answers;
        Edge e = baseEdge();
        EdgeEditDialog dlg(e, ids, labels, nullptr);
        auto *button = namedChild<QPushButton>(&dlg, "colorButton");

        // An invalid colour stands for a cancelled chooser and leaves the swatch as it was. The
        // chooser still counts the call, starts from the current colour and carries the title
        // checked below.
        answers.colorAnswer = QColor(); // cancelled
        button->click();
        QCOMPARE(answers.colorCalls, 1);
        QCOMPARE(answers.colorInitial, QColor(QStringLiteral("#123456")));
        QCOMPARE(answers.colorTitle, QStringLiteral("Choisir une couleur"));

        answers.colorAnswer = QColor(QStringLiteral("#abcdef"));
        button->click();
        QCOMPARE(namedChild<QFrame>(&dlg, "colorSwatch")->palette().color(QPalette::Window),
                 QColor(QStringLiteral("#abcdef")));
        // The chosen colour only updates the swatch; dlg.edge changes on OK.
        QCOMPARE(dlg.edge.color, QColor(QStringLiteral("#123456")));
        pressButton(&dlg, QDialogButtonBox::Ok);
        QCOMPARE(dlg.edge.color, QColor(QStringLiteral("#abcdef")));
    }
};

// Registers the test class with the suite; the .moc include below builds the meta-object for this
// file's Q_OBJECT class.
KALVIO_TEST(TestEdgeEditDialog)
#include "tst_edgeeditdialog.moc"
