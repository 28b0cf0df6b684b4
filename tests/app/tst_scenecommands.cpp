/*
 * Tests the scene commands of the main window: adding, editing and deleting background images,
 * clearing images and shapes, enabling the Edition menu entries from the selection, and the node
 * and relation type dialogs. Each test builds either an EditingWindow filled by a graph callback
 * or a bare MainWindow next to an EditingAnswers. The answers object hands back scripted replies
 * to file choosers, message boxes and dialog runs, and records what was asked. Menu entries are
 * found by their "menu>entry" path and triggered like a user would. The PNGs live in a temporary
 * dir owned by the test object, and SceneCheck runs around every test function.
 */
#include "editingfixtures.h"

#include "common/testregistry.h"
#include "common/scenecheck.h"

#include "canvas/edgeitem.h"
#include "canvas/groupshapeitem.h"
#include "canvas/mapeditdialog.h"
#include "canvas/mapitem.h"
#include "editing/edgetypesdialog.h"
#include "editing/nodetypesdialog.h"

#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fills a 40x30 ARGB image with one colour and saves it as PNG under the given name, returning its
// path, or an empty string when the save fails.
QString writeImage(const QTemporaryDir &dir, const QString &name, const QColor &color)
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    return image.save(path, "PNG") ? path : QString();
}

// Gathers the scene's background images by comparing each item's type() with MapItem::Type; that
// check is what lets the static_cast hold.
QList<MapItem *> images(GraphScene *scene)
{
    QList<MapItem *> found;
    for (QGraphicsItem *item : scene->items()) {
        if (item->type() == MapItem::Type)
            found.append(static_cast<MapItem *>(item));
    }
    return found;
}

// Nodes typed "IP", "ip" and untyped; relations typed "resout" and "heberge".
void addTypedGraph(Graph &g)
{
    fillGraph(g, {{QStringLiteral("a"), QPointF(-200, 0)},
                  {QStringLiteral("b"), QPointF(0, 200)},
                  {QStringLiteral("c"), QPointF(200, 0)}});
    // "IP" and "ip" differ only by case, and c keeps an empty type, so hiding "ip" and the untyped
    // entry must leave a visible while b and c disappear.
    g.nodes[QStringLiteral("a")].type = QStringLiteral("IP");
    g.nodes[QStringLiteral("b")].type = QStringLiteral("ip");
    Edge ab = makeEdge(QStringLiteral("ab"), QStringLiteral("a"), QStringLiteral("b"));
    ab.type = QStringLiteral("resout");
    Edge bc = makeEdge(QStringLiteral("bc"), QStringLiteral("b"), QStringLiteral("c"));
    bc.type = QStringLiteral("heberge");
    addEdge(g, ab);
    addEdge(g, bc);
}

void setChecked(QDialog *dialog, const QString &type, bool on)
{
    // Items are matched on their Qt::UserRole data, not their shown text, so the untyped entry is
    // reached with an empty QString; every matching item is changed, and no match changes nothing.
    auto *list = namedChild<QListWidget>(dialog, "typeList");
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toString() == type)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

} // namespace

class TestSceneCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    // Each test function runs between begin() and end(), so every scene rebuild it causes is
    // checked against its tab's graph.
    void init() { sceneCheck_.begin(); }
    void cleanup() { sceneCheck_.end(); }

    void addImageAtTheVisibleCentre();
    void imageThatDoesNotLoadAddsNothing();
    void editImageShowsItsStatusWhateverTheOutcome();
    void deleteTheSelectedImages();
    void removeEveryImageAndShape();
    void editionEntriesFollowTheSelection_data();
    void editionEntriesFollowTheSelection();
    void typeDialogsApplyInOneBatch();
    void typeDialogsCloseWithTheirTab();
};

void TestSceneCommands::addImageAtTheVisibleCentre()
{
    EditingWindow f([&](Graph &g) {
        fillGraph(g, {{QStringLiteral("a"), QPointF(-200, 0)}, {QStringLiteral("b"), QPointF(200, 0)}});
    });
    // The expected position is read back from the view after showing, not taken from the requested
    // point, so view rounding cannot fail the comparison.
    showWindowCentredOn(f.w, QPointF(-120, 340));
    const QPointF centre = viewCentre(f.w);
    f.scene()->nodeItem(QStringLiteral("a"))->setSelected(true);

    // Cancelled chooser: nothing.
    menuEntry(f.w, QStringLiteral("&Edition>Ajouter une image d’arrière-plan…"))->trigger();
    // Caption and filter are recorded even though the chooser returned no file.
    QCOMPARE(f.answers.fileCaptions, QStringList{QStringLiteral("Choisir une image")});
    QCOMPARE(f.answers.fileFilters, QStringList{QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif)")});
    QVERIFY(images(f.scene()).isEmpty());

    // A real file this time; the image must land on the view centre read earlier.
    f.answers.fileAnswer = writeImage(dir_, QStringLiteral("plan.png"), Qt::blue);
    menuEntry(f.w, QStringLiteral("&Edition>Ajouter une image d’arrière-plan…"))->trigger();
    const QList<MapItem *> added = images(f.scene());
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first()->pos(), centre);
    // The z value of -10000 puts the image behind the nodes and relations.
    QCOMPARE(added.first()->zValue(), -10000.0);
    QVERIFY(added.first()->isSelected());
    QVERIFY(f.scene()->nodeItem(QStringLiteral("a"))->isSelected()); // the rest stays
    QCOMPARE(f.tab->graph.nodes.size(), 2);                               // the graph is untouched
}

void TestSceneCommands::imageThatDoesNotLoadAddsNothing()
{
    // The answers are declared before the window, so they exist for the window's whole life.
    EditingAnswers answers;
    // This path is never written, so the image fails to load: no item, no dialog, and the status
    // bar stays empty.
    answers.fileAnswer = dir_.filePath(QStringLiteral("absent.png"));
    MainWindow w;
    w.statusBar()->clearMessage();
    w.importBackgroundImageAtViewCenter();
    QVERIFY(images(w.currentScene()).isEmpty());
    QVERIFY(answers.execTitles.isEmpty());
    QVERIFY(w.statusBar()->currentMessage().isEmpty());
}

void TestSceneCommands::editImageShowsItsStatusWhateverTheOutcome()
{
    EditingAnswers answers;
    MainWindow w;
    GraphScene *scene = w.currentScene();
    MapItem *image = scene->addBackgroundImage(writeImage(dir_, QStringLiteral("e.png"), Qt::red), QPointF());
    QVERIFY(image);
    image->setLabel(QStringLiteral("avant"));
    image->setSelected(true);

    // Starting from the window, not null, proves the check below saw the editor really run with no
    // parent.
    QWidget *parentSeen = &w;
    answers.editor = [&](QDialog *d) {
        parentSeen = d->parentWidget();
        // A rejected editor leaves the label as it was, yet the status still reads "Image éditée".
        return int(QDialog::Rejected);
    };
    menuEntry(w, QStringLiteral("&Edition>Éditer une image d'arrière-plan…"))->trigger();
    QCOMPARE(answers.editorRuns, 1);
    QVERIFY(!parentSeen);
    QCOMPARE(image->label(), QStringLiteral("avant"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Image éditée"));

    w.statusBar()->clearMessage();
    // This time the editor types "après" into the label field before accepting.
    answers.editor = acceptEditor<MapEditDialog>(
        [](MapEditDialog *d) { namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("après")); });
    w.editSelectedMap();
    QCOMPARE(image->label(), QStringLiteral("après"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Image éditée"));

    // No image selected: nothing.
    scene->clearSelection();
    w.editSelectedMap();
    // The count stays at 2: with nothing selected the editor was not opened.
    QCOMPARE(answers.editorRuns, 2);
}

void TestSceneCommands::deleteTheSelectedImages()
{
    // The same scene is played twice, answering No and then Yes to the confirmation.
    for (const bool yes : {false, true}) {
        EditingWindow f([&](Graph &g) {
            fillGraph(g, {{QStringLiteral("a"), QPointF(-200, 0)}, {QStringLiteral("b"), QPointF(200, 0)}});
        });
        f.answers.boxAnswer = yes ? QMessageBox::Yes : QMessageBox::No;
        const QString path = writeImage(dir_, QStringLiteral("d.png"), Qt::green);
        // QPointer nulls itself when an image is deleted, which is how deletion is observed below.
        QPointer<MapItem> first = f.scene()->addBackgroundImage(path, QPointF(0, 0));
        QPointer<MapItem> second = f.scene()->addBackgroundImage(path, QPointF(500, 0));
        QPointer<MapItem> kept = f.scene()->addBackgroundImage(path, QPointF(900, 0));
        first->setSelected(true);
        second->setSelected(true);
        // A selected node is kept out of the count: the question names only the 2 selected images.
        f.scene()->nodeItem(QStringLiteral("a"))->setSelected(true);
        f.w.statusBar()->clearMessage();

        menuEntry(f.w, QStringLiteral("&Edition>Supprimer les images d’arrière-plan sélectionnées"))->trigger();
        QCOMPARE(f.answers.boxes.size(), 1);
        const AskedBox &box = f.answers.boxes.first();
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.title, QStringLiteral("Supprimer"));
        QCOMPARE(box.text, QStringLiteral("Supprimer 2 image(s) d’arrière-plan sélectionnée(s) ?"));
        QCOMPARE(box.defaultButton, QMessageBox::NoButton);
        // Deletion goes through deferred delete, so posted DeferredDelete events are flushed
        // before the pointers are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(first.isNull(), yes);
        QCOMPARE(second.isNull(), yes);
        QVERIFY(!kept.isNull());
        QCOMPARE(images(f.scene()).size(), yes ? 1 : 3);
        QVERIFY(f.scene()->nodeItem(QStringLiteral("a")));
        QCOMPARE(f.tab->graph.nodes.size(), 2);
        // Answering No leaves the status bar empty.
        QCOMPARE(f.status(),
                 yes ? QStringLiteral("Image(s) d’arrière-plan supprimée(s)") : QString());
    }
}

void TestSceneCommands::removeEveryImageAndShape()
{
    EditingWindow f([](Graph &g) { addLinkedPair(g); });
    const QString path = writeImage(dir_, QStringLiteral("r.png"), Qt::gray);
    QPointer<MapItem> image = f.scene()->addBackgroundImage(path, QPointF(0, 0));
    // Created bare and handed to the scene with addItem; QPointer then shows whether the removal
    // deleted them.
    auto *rect = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 50, 50));
    auto *ellipse = new GroupShapeItem(GroupShapeItem::Ellipse, QRectF(0, 0, 20, 20));
    f.scene()->addItem(rect);
    f.scene()->addItem(ellipse);
    QPointer<GroupShapeItem> r(rect), e(ellipse);

    // Only images and shapes go; the linked pair's 2 nodes and 1 relation stay.
    f.w.removeMapAndShapeItems(f.scene());
    QVERIFY(image.isNull() && r.isNull() && e.isNull());
    QCOMPARE(f.scene()->nodeIds().size(), 2);
    QCOMPARE(f.scene()->edgeItems().size(), 1);
    f.w.removeMapAndShapeItems(nullptr); // nothing
}

void TestSceneCommands::editionEntriesFollowTheSelection_data()
{
    // The selection, then: edit node, delete nodes, relations from first, relations from last,
    // edit relation, delete relations, edit image, delete images.
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QList<bool>>("on");
    using L = QList<bool>;
    // Each row selects one kind of item; in these rows, creating relations from the first or last
    // clicked node is on only with two nodes selected.
    QTest::newRow("nothing") << "" << L{0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("one node") << "a" << L{1, 1, 0, 0, 0, 0, 0, 0};
    QTest::newRow("two nodes") << "a,b" << L{1, 1, 1, 1, 0, 0, 0, 0};
    QTest::newRow("relation") << "ab" << L{0, 0, 0, 0, 1, 1, 0, 0};
    QTest::newRow("image") << "img" << L{0, 0, 0, 0, 0, 0, 1, 1};
}

void TestSceneCommands::editionEntriesFollowTheSelection()
{
    QFETCH(QString, selection);
    QFETCH(QList<bool>, on);

    EditingWindow f(addTypedGraph);
    MapItem *image = f.scene()->addBackgroundImage(writeImage(dir_, QStringLiteral("s.png"), Qt::cyan),
                                                    QPointF(600, 600));
    // "img" selects the image, any other part is tried as a node id and then as a relation id;
    // SkipEmptyParts makes the empty row select nothing.
    for (const QString &part : selection.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("img"))
            image->setSelected(true);
        else if (NodeItem *node = f.scene()->nodeItem(part))
            node->setSelected(true);
        else
            f.scene()->edgeItem(part)->setSelected(true);
    }

    const QStringList entries{QStringLiteral("Éditer un nœud…"),
                              QStringLiteral("Supprimer les nœuds sélectionnés"),
                              QStringLiteral("Créer relation(s) du premier cliqué → autres…"),
                              QStringLiteral("Créer relation(s) du dernier cliqué → autres…"),
                              QStringLiteral("Éditer une relation…"),
                              QStringLiteral("Supprimer les relations sélectionnées"),
                              QStringLiteral("Éditer une image d'arrière-plan…"),
                              QStringLiteral("Supprimer les images d’arrière-plan sélectionnées")};
    for (int i = 0; i < entries.size(); ++i) {
        QAction *entry = menuEntry(f.w, QStringLiteral("&Edition>") + entries.at(i));
        // The failing entry's label is printed so the row at fault shows in the log.
        QVERIFY2(entry->isEnabled() == on.at(i), qPrintable(entries.at(i)));
    }
    // Creating a node and adding an image stay enabled whatever is selected.
    QVERIFY(menuEntry(f.w, QStringLiteral("&Edition>Créer un nœud…"))->isEnabled());
    QVERIFY(menuEntry(f.w, QStringLiteral("&Edition>Ajouter une image d’arrière-plan…"))->isEnabled());
}

void TestSceneCommands::typeDialogsApplyInOneBatch()
{
    EditingWindow f(addTypedGraph);

    QPointer<QDialog> nodeTypes = f.w.openNodeTypesDialog();
    QVERIFY(qobject_cast<NodeTypesDialog *>(nodeTypes));
    QVERIFY(nodeTypes->isVisible());
    // The dialog is modeless, parented to the window and deleted on close, which the end of the
    // test relies on.
    QVERIFY(!nodeTypes->isModal());
    QCOMPARE(nodeTypes->parentWidget(), &f.w);
    QVERIFY(nodeTypes->testAttribute(Qt::WA_DeleteOnClose));
    setChecked(nodeTypes, QStringLiteral("ip"), false);
    setChecked(nodeTypes, QString(), false);
    // Ticks alone reach nothing.
    QVERIFY(f.scene()->nodeItem(QStringLiteral("b"))->isVisible());
    // Only Apply hands the ticks to the scene, in one pass.
    namedChild<QPushButton>(nodeTypes, "applyButton")->click();

    QCOMPARE(f.scene()->hiddenNodeTypes(), (QSet<QString>{QStringLiteral("ip"), QString()}));
    // After Apply the scene is no longer in a batch update.
    QVERIFY(!f.scene()->batchUpdate());
    QVERIFY(f.scene()->nodeItem(QStringLiteral("a"))->isVisible());
    QVERIFY(!f.scene()->nodeItem(QStringLiteral("b"))->isVisible());
    QVERIFY(!f.scene()->nodeItem(QStringLiteral("c"))->isVisible());
    // A relation shows only while both its ends show.
    QVERIFY(!f.scene()->edgeItem(QStringLiteral("ab"))->isVisible());

    // The relation types dialog gets the tab explicitly here and applies its own set, leaving the
    // 2 hidden node types untouched.
    QPointer<QDialog> edgeTypes = f.w.openEdgeTypesDialog(f.tab);
    QVERIFY(qobject_cast<EdgeTypesDialog *>(edgeTypes));
    setChecked(edgeTypes, QStringLiteral("heberge"), false);
    namedChild<QPushButton>(edgeTypes, "applyButton")->click();
    QCOMPARE(f.scene()->hiddenEdgeTypes(), QSet<QString>{QStringLiteral("heberge")});
    QCOMPARE(f.scene()->hiddenNodeTypes().size(), 2);

    nodeTypes->close();
    // Close only schedules deletion; flushing DeferredDelete events lets the QPointer go null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(nodeTypes.isNull());
}

void TestSceneCommands::typeDialogsCloseWithTheirTab()
{
    MainWindow w;
    TabContext *first = w.currentTab();
    addTypedGraph(first->graph);
    w.connectSceneItems(first);
    // Opened without a tab, the dialog belongs to the current tab, the first one.
    QPointer<QDialog> dialog = w.openEdgeTypesDialog();
    // A second tab is added first, so that removing tab 0 is accepted and the window keeps a tab.
    w.addNewTab();
    QVERIFY(w.removeTabAt(0));
    // Removing its tab destroyed the dialog.
    QVERIFY(dialog.isNull());
}

KALVIO_TEST(TestSceneCommands)
#include "tst_scenecommands.moc"
