#include "editingfixtures.h"
#include "projectfixtures.h"
#include "scriptfixtures.h"

#include "common/fifoguard.h"
#include "common/projectstorefixture.h"
#include "common/scopedconfig.h"
#include "common/testregistry.h"

#include "analysis/filtersdialog.h"
#include "analysis/grouprevealdialog.h"
#include "canvas/edgeitem.h"
#include "canvas/groupshapeeditdialog.h"
#include "canvas/groupshapeitem.h"
#include "canvas/mapitem.h"
#include "editing/iconpickerdialog.h"
#include "editing/mediaslistdialog.h"
#include "editing/nodeeditdialog.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <QTreeWidget>

// Names, ids, descriptions, file paths and services' words are shown as they are written, in
// message boxes, labels and tips alike; and a shape's description, which is HTML, reads its
// pictures only from regular files.

namespace {

const QStringList kHostileWords{QStringLiteral("<script>alert(1)</script>"), QStringLiteral("a<b>c"),
                                QStringLiteral("&lt;x&gt;")};

// What a label shows of its text: the text itself when the label reads it as plain text, the
// text of the HTML otherwise (as QLabel decides for Qt::AutoText).
QString shownText(const QLabel *label)
{
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument html;
    html.setHtml(text);
    return html.toPlainText();
}

// The tip on screen; null when none is shown.
QLabel *shownTip()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
            return qobject_cast<QLabel *>(widget);
    }
    return nullptr;
}

// The mouse rests on `pos` of `widget`: Qt's tip request.
void hover(QWidget *widget, const QPoint &pos)
{
    QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
}

// The mouse rests on a scene point of the current view.
void hoverScene(MainWindow &w, const QPointF &scenePos)
{
    GraphView *view = w.currentView();
    hover(view->viewport(), view->mapFromScene(scenePos));
}

// The image of a document's picture as it is drawn: the resource Qt's picture handler asks for,
// under the name it gives (the "src" read as a URL).
QImage documentPicture(QTextDocument *document, const QString &src)
{
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(src));
    return qvariant_cast<QPixmap>(resource).toImage();
}

bool fullyTransparent(const QImage &image)
{
    if (image.isNull())
        return false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() != 0)
                return false;
        }
    }
    return true;
}

enum BoxCommand { NodeDeletion, RelationDeletion, UnsavedTab, DuplicateLabel, ImportError, GroupNames };
enum TipPlace {
    RelationTip,
    NodeTip,
    LongNodeTip,
    LongLineNodeTip,
    // A line with no blank: one row, which cannot wrap.
    UnbrokenLineNodeTip,
    ImageTip,
    NodeEditorMedia,
    MediaList,
    IconPicker,
    ScriptMenu,
    ScriptMenuNamedAlike
};

} // namespace

class TestWordsAsWritten : public QObject
{
    Q_OBJECT

private slots:
    void init() { QToolTip::hideText(); }
    void boxesShowTheWordsAsWritten_data();
    void boxesShowTheWordsAsWritten();
    void tipsShowTheWordsAsWritten_data();
    void tipsShowTheWordsAsWritten();
    void shapeDescriptionPictures_data();
    void shapeDescriptionPictures();
};

void TestWordsAsWritten::boxesShowTheWordsAsWritten_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("words");
    const QList<QPair<const char *, int>> commands{
        {"node deletion", NodeDeletion}, {"relation deletion", RelationDeletion},
        {"unsaved tab", UnsavedTab},     {"duplicate label", DuplicateLabel},
        {"import error", ImportError},   {"group names", GroupNames}};
    for (const auto &[name, command] : commands) {
        for (const QString &words : kHostileWords)
            QTest::addRow("%s, %s", name, qPrintable(words)) << command << words;
    }
}

// Each command shows its box or label with the words as written, line breaks kept.
void TestWordsAsWritten::boxesShowTheWordsAsWritten()
{
    QFETCH(int, command);
    QFETCH(QString, words);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString csv = dir.filePath(words + QStringLiteral(".csv"));

    MainWindow w;
    TabContext *tab = w.currentTab();
    Graph &g = tab->graph;
    // What each box, or the group question, shows: its texts from top to bottom.
    QList<QStringList> shown;
    DialogAnswers answers;
    answers.fileAnswer = csv;
    answers.onExec = [&](QDialog *d) {
        if (auto *box = qobject_cast<QMessageBox *>(d)) {
            QStringList texts;
            for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
                if (auto *label = box->findChild<QLabel *>(QLatin1String(name)))
                    texts.append(shownText(label));
            }
            shown.append(texts);
            if (QAbstractButton *cancel = box->button(QMessageBox::Cancel)) {
                cancel->click();
                return box->result();
            }
            return int(box->button(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok);
        }
        if (qobject_cast<NodeEditDialog *>(d)) {
            namedChild<QLineEdit>(d, "labelEdit")->setText(words);
            pressButton(d, QDialogButtonBox::Ok);
        } else if (qobject_cast<FiltersDialog *>(d)) {
            namedChild<QCheckBox>(d, "textOn")->setChecked(true);
            namedChild<QLineEdit>(d, "query")->setText(QStringLiteral("membre"));
            pressButton(d, QDialogButtonBox::Ok);
        } else if (qobject_cast<GroupRevealDialog *>(d)) {
            shown.append({shownText(namedChild<QLabel>(d, "groupNames"))});
            namedChild<QPushButton>(d, "cancel")->click();
        }
        return d->result();
    };

    QList<QStringList> expected;
    switch (command) {
    case NodeDeletion: {
        Node n = makeNode(QStringLiteral("n"), QPointF(50, 50));
        n.label = words;
        addNode(g, n);
        w.connectSceneItems(tab);
        w.onDeleteNodeRequested(QStringLiteral("n"));
        expected = {{QStringLiteral("Supprimer le nœud « %1 » (aucune relation liée). Continuer ?").arg(words)}};
        break;
    }
    case RelationDeletion:
        addNode(g, makeNode(QStringLiteral("A"), QPointF(-100, 0)));
        addNode(g, makeNode(QStringLiteral("B"), QPointF(100, 0)));
        addEdge(g, makeEdge(words, QStringLiteral("A"), QStringLiteral("B")));
        w.connectSceneItems(tab);
        w.onDeleteEdgeRequested(words);
        expected = {{QStringLiteral("Supprimer la relation « %1 » ?").arg(words)}};
        break;
    case UnsavedTab:
        w.cloneNode(tab, makeNode(QStringLiteral("n"), QPointF(50, 50)));
        w.addNewTab();
        w.tabWidget()->setTabText(w.tabIndexOf(tab), words);
        w.closeTab(w.tabIndexOf(tab));
        expected = {{QStringLiteral("L’onglet « %1 » contient des modifications non enregistrées.\n"
                                    "Voulez-vous les enregistrer ?")
                         .arg(words)}};
        break;
    case DuplicateLabel: {
        Node n = makeNode(QStringLiteral("n"), QPointF(50, 50));
        n.label = words;
        addNode(g, n);
        w.connectSceneItems(tab);
        w.createNodeFromMenu();
        expected = {{QStringLiteral("Un nœud avec le même label existe déjà."),
                     QStringLiteral("Label : \"%1\"\nID(s) existant(s) : n\n\nCréer quand même ce nœud ?").arg(words)}};
        break;
    }
    case ImportError:
        menuEntry(w, QStringLiteral("&Fichier>Import>Importer &Nœuds CSV…"))->trigger();
        expected = {{QStringLiteral("Impossible d'ouvrir nodes CSV: ") + csv}};
        break;
    case GroupNames: {
        Node group = makeNode(QStringLiteral("g"), QPointF(0, 0));
        group.isGroup = true;
        group.label = words;
        Node member = makeNode(QStringLiteral("membre"), QPointF(0, 100));
        member.parentGroup = group.id;
        group.groupMembers = {member.id};
        addNode(g, group);
        addNode(g, member);
        w.connectSceneItems(tab);
        menuEntry(w, QStringLiteral("&Outils>Filtres simples"))->trigger();
        expected = {{QStringLiteral("Groupes concernés : %1").arg(words)}};
        break;
    }
    }
    QCOMPARE(shown, expected);
}

void TestWordsAsWritten::tipsShowTheWordsAsWritten_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("words");
    for (const QString &words : kHostileWords)
        QTest::addRow("relation description %s", qPrintable(words)) << int(RelationTip) << words + QStringLiteral("\nvu le 3 mars");
    // "%1" is the FIFO's path.
    QTest::newRow("relation description naming a pipe") << int(RelationTip) << QStringLiteral("<img src=\"%1\">");
    QTest::newRow("node id") << int(NodeTip) << QStringLiteral("<script>alert(1)</script>");
    // A description far taller than any screen: its tip shows the lines a screen holds.
    QString manyLines;
    for (int i = 1; i <= 20000; ++i)
        manyLines += QStringLiteral("<ligne> %1\n").arg(i);
    QTest::newRow("node description of 20000 lines") << int(LongNodeTip) << manyLines;
    // One line far longer than any screen holds (a pasted dump): its tip shows its start.
    QString longLine;
    while (longLine.size() < 2000000)
        longLine += QStringLiteral("<b>mot</b> & ");
    longLine.truncate(2000000);
    QTest::newRow("node description of one line of 2000000 characters") << int(LongLineNodeTip) << longLine;
    QTest::newRow("node description of one line without a blank")
        << int(UnbrokenLineNodeTip) << QStringLiteral("d41d8cd98f00b204e9800998ecf8427e").repeated(40000);
    QTest::newRow("image description") << int(ImageTip) << QStringLiteral("&lt;x&gt;\nplan du site");
    QTest::newRow("media of the node editor") << int(NodeEditorMedia) << QStringLiteral("<script>alert(1)</script>.pdf");
    QTest::newRow("media list") << int(MediaList) << QStringLiteral("&lt;x&gt;.pdf");
    QTest::newRow("icon picker") << int(IconPicker) << QStringLiteral("a<b>c.png");
    QTest::newRow("script component") << int(ScriptMenu) << QStringLiteral("a<b>c\nsecond paragraphe");
    // No description: no tip, not even the entry's own text.
    QTest::newRow("script component without description") << int(ScriptMenu) << QString();
    // A description that is the entry's own text is a tip all the same.
    QTest::newRow("script component described by its name") << int(ScriptMenuNamedAlike) << QStringLiteral("Whois");
    QTest::newRow("script component described by its name, ampersand")
        << int(ScriptMenuNamedAlike) << QStringLiteral("A&B");
}

// The mouse rests on an item, a row or an entry: its tip shows its words as written, line
// breaks and blanks kept, and opens nothing its words name (empty words: no tip); a tip taller
// than the screen shows the lines the screen holds.
void TestWordsAsWritten::tipsShowTheWordsAsWritten()
{
    QFETCH(int, place);
    QFETCH(QString, words);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const FifoGuard pipe(dir.filePath(QStringLiteral("tube")));
    QVERIFY(pipe.isValid());
    words.replace(QStringLiteral("%1"), dir.filePath(QStringLiteral("tube")));
    QTRY_VERIFY(!shownTip());

    QString expected = words;
    std::unique_ptr<ScopedConfig> config;
    std::unique_ptr<ComponentsFolder> components;
    if (place == ScriptMenu || place == ScriptMenuNamedAlike) {
        config = std::make_unique<ScopedConfig>();
        components = std::make_unique<ComponentsFolder>();
        QJsonObject descriptor;
        if (!words.isEmpty())
            descriptor.insert(QStringLiteral("description"), words);
        if (place == ScriptMenuNamedAlike)
            descriptor.insert(QStringLiteral("name"), words);
        components->add(QStringLiteral("Réseau"), QStringLiteral("whois"), QJsonDocument(descriptor).toJson());
        ComponentUtils::setConfig(QJsonObject{
            {QStringLiteral("kalvio"), QJsonObject{{QStringLiteral("python_components_dir"), components->root()}}}});
    }
    MainWindow w;
    TabContext *tab = w.currentTab();
    std::unique_ptr<QDialog> dialog;
    switch (place) {
    case RelationTip: {
        addNode(tab->graph, makeNode(QStringLiteral("A"), QPointF(-100, 0)));
        addNode(tab->graph, makeNode(QStringLiteral("B"), QPointF(100, 0)));
        Edge e = makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B"));
        addEdge(tab->graph, e);
        w.connectSceneItems(tab);
        // As the relation editor gives it.
        e.description = words;
        tab->scene->edgeItem(QStringLiteral("e"))->setEdge(e);
        showWindowCentredOn(w, QPointF(0, 0));
        hoverScene(w, QPointF(0, 0));
        break;
    }
    case NodeTip:
        addNode(tab->graph, makeNode(words, QPointF(0, 0)));
        tab->graph.nodes[words].label = QStringLiteral("Serveur");
        tab->graph.nodes[words].description = QStringLiteral("hôte  compromis");
        w.connectSceneItems(tab);
        showWindowCentredOn(w, QPointF(0, 0));
        hoverScene(w, QPointF(0, 0));
        expected = words + QStringLiteral("\nServeur\n\nhôte  compromis");
        break;
    case LongNodeTip:
    case LongLineNodeTip:
    case UnbrokenLineNodeTip:
        addNode(tab->graph, makeNode(QStringLiteral("n"), QPointF(0, 0)));
        tab->graph.nodes[QStringLiteral("n")].label = QStringLiteral("Serveur");
        tab->graph.nodes[QStringLiteral("n")].description = words;
        w.connectSceneItems(tab);
        showWindowCentredOn(w, QPointF(0, 0));
        hoverScene(w, QPointF(0, 0));
        expected = QStringLiteral("n\nServeur\n\n") + words;
        break;
    case ImageTip: {
        auto *image = new MapItem;
        image->setDescription(words);
        tab->scene->addItem(image);
        showWindowCentredOn(w, QPointF(100, 75));
        hoverScene(w, QPointF(100, 75));
        break;
    }
    case NodeEditorMedia:
    case MediaList: {
        expected = dir.filePath(words);
        Node n = makeNode(QStringLiteral("n"));
        Media m;
        m.name = QStringLiteral("rapport");
        m.file = expected;
        n.medias = {m};
        addNode(tab->graph, n);
        dialog.reset(place == MediaList ? static_cast<QDialog *>(new MediasListDialog(&tab->graph, nullptr))
                                        : new NodeEditDialog(n));
        dialog->show();
        auto *table = namedChild<QTableWidget>(dialog.get(), place == MediaList ? "table" : "mediaTable");
        const QTableWidgetItem *file = table->item(0, place == MediaList ? 5 : 1);
        QVERIFY(file);
        hover(table->viewport(), table->visualItemRect(file).center());
        break;
    }
    case IconPicker: {
        const QDir icons(dir.filePath(QStringLiteral("icons")));
        QVERIFY(icons.mkpath(QStringLiteral("réseau")));
        expected = icons.filePath(QStringLiteral("réseau/") + words);
        QVERIFY(writePng(expected));
        dialog = std::make_unique<IconPickerDialog>(icons.path());
        dialog->show();
        auto *tree = namedChild<QTreeWidget>(dialog.get(), "iconTree");
        tree->expandAll();
        const QTreeWidgetItem *icon = tree->topLevelItem(0)->child(0);
        hover(tree->viewport(), tree->visualItemRect(icon).center());
        break;
    }
    case ScriptMenu:
    case ScriptMenuNamedAlike: {
        QMenu *category = menuEntry(w, QStringLiteral("&Outils>Composants>Composants Python/Powershell>Réseau"))->menu();
        category->popup(QPoint(100, 100));
        QAction *entry = category->actions().first();
        QCOMPARE(entry->toolTip(), words.isEmpty() ? QStringLiteral("whois") : words);
        hover(category, category->actionGeometry(entry).center());
        break;
    }
    }

    const QLabel *tip = shownTip();
    if (expected.isEmpty()) {
        QVERIFY(!tip);
        return;
    }
    QVERIFY(tip);
    if (place == LongNodeTip || place == LongLineNodeTip || place == UnbrokenLineNodeTip) {
        // As much as fills the screen, and no more: the tip lies within the screen (a taller one
        // would be moved up, its id and label off the screen), short of it by two rows at most.
        const QRect screen = tip->screen()->geometry();
        const QFontMetricsF metrics(tip->font());
        const QRect placed = tip->geometry();
        QVERIFY2(screen.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                          .arg(placed.x())
                                                          .arg(placed.y())
                                                          .arg(placed.width())
                                                          .arg(placed.height())));
        const QString shown = shownText(tip);
        const auto tall = [&] { return tip->height() > screen.height() - 3 * metrics.lineSpacing(); };
        if (place == LongNodeTip) {
            // Its first lines, whole.
            QVERIFY2(tall(), qPrintable(QString::number(tip->height())));
            QVERIFY(expected.startsWith(shown + QLatin1Char('\n')));
        } else {
            // Its start, as written, cut with "…".
            const QString head = QStringLiteral("n\nServeur\n\n");
            QVERIFY(shown.startsWith(head));
            QVERIFY(shown.endsWith(QChar(0x2026)));
            const QString made = shown.mid(head.size(), shown.size() - head.size() - 1);
            QVERIFY(words.startsWith(made));
            if (place == UnbrokenLineNodeTip) {
                // One row, which cannot wrap: as far as the screen is wide.
                QVERIFY2(tip->width() > screen.width() / 2, qPrintable(QString::number(tip->width())));
            } else {
                // No more characters than the screen's rows hold, each as wide as the screen, of
                // the narrowest of its characters.
                QVERIFY2(tall(), qPrintable(QString::number(tip->height())));
                qreal narrowest = screen.width();
                for (const QChar c : QStringLiteral("<b>mot</b> & "))
                    narrowest = qMin(narrowest, metrics.horizontalAdvance(c));
                const qreal rows = screen.height() / metrics.lineSpacing();
                QVERIFY2(made.size() <= rows * screen.width() / narrowest, qPrintable(QString::number(made.size())));
            }
        }
    } else {
        QCOMPARE(shownText(tip), expected);
    }
    QCOMPARE(pipe.readers(), 0);
}

void TestWordsAsWritten::shapeDescriptionPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("pipe");
    QTest::newRow("FIFO") << QStringLiteral("tube") << true;
    QTest::newRow("picture") << QStringLiteral("plan.png") << false;
    // Read as a URL, the name would end before "#" or "?".
    QTest::newRow("number sign in the name") << QStringLiteral("plan#2.png") << false;
    QTest::newRow("question mark in the name") << QStringLiteral("a?b.png") << false;
    QTest::newRow("per cent and number sign in the name") << QStringLiteral("50%#2.png") << false;
    QTest::newRow("PNG named .jpg") << QStringLiteral("photo.jpg") << false;
    QTest::newRow("FIFO with a number sign") << QStringLiteral("x#1.png") << true;
}

// A project whose shape describes itself with a picture named by a FIFO or by a picture file
// opens, its description unchanged, and the shape's editor opens on it: a FIFO is never opened
// and shows nothing, a picture file shows, whatever its name holds and whatever its suffix says.
void TestWordsAsWritten::shapeDescriptionPictures()
{
    QFETCH(QString, name);
    QFETCH(bool, pipe);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(name);
    std::unique_ptr<FifoGuard> fifo;
    if (pipe) {
        fifo = std::make_unique<FifoGuard>(file);
        QVERIFY(fifo->isValid());
    } else {
        QVERIFY(writePng(file));
    }
    const QString db = saveTestProject(dir.path(), QStringLiteral("Cas"), twoNodeCaseGraph());
    QVERIFY(!db.isEmpty());
    const QString html = QStringLiteral("<p>avant</p><p><img src=\"%1\"/></p><p>après</p>").arg(file);
    {
        const OtherProgram other(db);
        QVERIFY(other.exec(QStringLiteral("INSERT INTO shapes(uuid, kind, x, y, w, h, px, py, z, rotation, label, "
                                          "desc_html, fill, pen_color, pen_width, locked) VALUES('s1', 'rect', 0, 0, "
                                          "300, 200, 0, 0, 0, 0, 'forme', '%1', NULL, NULL, 2, 0)")
                               .arg(html)));
    }

    MainWindow w;
    ProjectAnswers answers;
    answers.fileAnswer = db;
    QString editorText;
    QImage editorPicture;
    answers.next = [&](QDialog *d) {
        if (!qobject_cast<GroupShapeEditDialog *>(d))
            return int(QDialog::Rejected);
        auto *edit = namedChild<QTextEdit>(d, "descEdit");
        d->grab();
        editorText = edit->toPlainText();
        editorPicture = documentPicture(edit->document(), file);
        return int(QDialog::Rejected);
    };
    w.openProject();
    QCOMPARE(answers.boxTitles, QStringList());
    GroupShapeItem *shape = nullptr;
    for (QGraphicsItem *item : w.currentScene()->items()) {
        if (item->type() == GroupShapeItem::Type)
            shape = static_cast<GroupShapeItem *>(item);
    }
    QVERIFY(shape);
    QCOMPARE(shape->descriptionHtml(), html);
    QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        w.currentScene()->render(&painter, QRectF(), shape->sceneBoundingRect());
    }
    QTextDocument *described = shape->descriptionItem()->document();
    const QString text = QStringLiteral("avant\n%1\naprès").arg(QChar(QChar::ObjectReplacementCharacter));
    QCOMPARE(described->toPlainText(), text);
    const QImage onShape = documentPicture(described, file);

    w.onShapeEditRequested(shape);
    QCOMPARE(editorText, text);
    for (const QImage &picture : {onShape, editorPicture}) {
        if (pipe) {
            QVERIFY(fullyTransparent(picture));
        } else {
            QCOMPARE(picture.size(), QSize(16, 12));
            QCOMPARE(picture.pixelColor(0, 0), QColor(Qt::red));
        }
    }
    if (fifo)
        QCOMPARE(fifo->readers(), 0);
}

KALVIO_TEST(TestWordsAsWritten)
#include "tst_wordsaswritten.moc"
