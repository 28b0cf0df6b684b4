/*
 * Builds a three-node graph in a main window and changes it only through window commands: clone,
 * copy and paste, the node editor, creating and editing relations, a drag, a confirmed delete and
 * a background image import. It then saves the graph into a temporary project folder and loads it
 * into a new graph and scene. EditingAnswers stays alive across the edits and supplies the editor
 * callbacks, the confirmation answer and the chosen file. The loaded graph must match the edited
 * copy under graphDifference, keep every attribute row, and bring back one map item at the view
 * centre.
 */
#include "editingfixtures.h"

#include "common/graphcompare.h"
#include "common/projectstorefixture.h"
#include "common/testregistry.h"
#include "common/scenecheck.h"

#include "canvas/edgeitem.h"
#include "canvas/mapitem.h"
#include "canvas/sceneprojectstore.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

// A project changed only through the window's editing commands saves and loads back whole.
class TestEditedProject : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    // Qt Test runs init before every test slot and cleanup after it, so each SceneCheck span
    // covers exactly one test.
    void init() { sceneCheck_.begin(); }
    void cleanup() { sceneCheck_.end(); }

    void savesAndLoadsBackUnchanged();
};

void TestEditedProject::savesAndLoadsBackUnchanged()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // The project folder and the database name both hold a non-ASCII letter, so saving and loading
    // go through an accented path.
    const QString project = tmp.filePath(QStringLiteral("Enquête"));
    QVERIFY(QDir().mkpath(project));
    const QString dbPath = project + QStringLiteral("/Enquête.kalvio.db");
    // The picture is written outside the project folder; after import and reload, exactly one map
    // item must come from it.
    QImage picture(32, 24, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    const QString imagePath = tmp.filePath(QStringLiteral("plan.png"));
    QVERIFY(picture.save(imagePath, "PNG"));

    EditingAnswers answers;
    MainWindow w;
    TabContext *tab = w.currentTab();
    // As loaded from a project: attribute rows with their own ids.
    fillGraph(tab->graph, {{QStringLiteral("src"), QPointF(-300, 0)},
                           {QStringLiteral("dst"), QPointF(300, 0)},
                           {QStringLiteral("mid"), QPointF(0, 300)}});
    // Worked count for the later checks: src, its clone and its pasted copy each carry these two
    // rows, which gives 6 rows. The nodes are those three plus dst, the editor's new node and mid,
    // and deleting mid leaves 5.
    tab->graph.nodes[QStringLiteral("src")].attrs = {
        Attribute{QStringLiteral("row-1"), QStringLiteral("ip"), QStringLiteral("192.0.2.7")},
        Attribute{QStringLiteral("row-2"), QStringLiteral("asn"), QStringLiteral("AS64500")}};
    w.connectSceneItems(tab);
    showWindowCentredOn(w, QPointF(40, -60));
    GraphScene *scene = tab->scene;

    // Clone, copy and paste the node with attributes.
    NodeItem *src = scene->nodeItem(QStringLiteral("src"));
    // Drives the clone through GraphScene::passOn, with the item's and the scene's
    // createNodeRequested and src's node, without using a menu.
    GraphScene::passOn(src, &NodeItem::createNodeRequested, &GraphScene::createNodeRequested, src->node());
    scene->clearSelection();
    scene->nodeItem(QStringLiteral("src"))->setSelected(true);
    // Copy works on the selection, so src is made the only selected node first.
    w.copyNodeToClipboard();
    w.pasteNodeFromClipboard();

    // A new node through the editor.
    answers.editor = acceptEditor<NodeEditDialog>([](NodeEditDialog *d) {
        namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("Serveur C2"));
    });
    w.createNodeFromMenu();

    // Relations from the first picked node, one of them edited afterwards.
    scene->clearSelection();
    // A plain click on src starts the selection and Ctrl-clicks add dst and mid, so src is the
    // first picked node and the command links it to the other two.
    for (const char *id : {"src", "dst", "mid"})
        clickScene(*scene, scene->nodeItem(QString::fromLatin1(id))->pos(),
                   qstrcmp(id, "src") == 0 ? Qt::NoModifier : Qt::ControlModifier);
    answers.editor = acceptEditor<EdgeEditDialog>([](EdgeEditDialog *d) {
        namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("contacte"));
    });
    w.createEdgeFromSelection();
    // Two relations: src to dst and src to mid.
    QCOMPARE(tab->graph.edges.size(), 2);
    QString edited;
    // The src-to-dst relation is the one edited. It also survives deleting mid, which takes the
    // src-to-mid relation with it and leaves one edge.
    for (const Edge &e : tab->graph.edges) {
        if (e.dst == QLatin1String("dst"))
            edited = e.id;
    }
    scene->clearSelection();
    scene->edgeItem(edited)->setSelected(true);
    answers.editor = acceptEditor<EdgeEditDialog>([](EdgeEditDialog *d) {
        namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("exfiltre vers"));
    });
    w.editSelectedEdge();
    // QTRY_COMPARE processes events and retries until the label matches or its timeout passes, so
    // a change applied after the dialog closes is still seen.
    QTRY_COMPARE(tab->graph.edges.value(edited).label, QStringLiteral("exfiltre vers"));

    // A node moved on the canvas, another deleted with its relation, a background image added.
    scene->nodeItem(QStringLiteral("dst"))->setPos(QPointF(420, -35.5));
    // Yes answers the confirmation box that deleting mid raises.
    answers.boxAnswer = QMessageBox::Yes;
    w.onDeleteNodeRequested(QStringLiteral("mid"));
    answers.fileAnswer = imagePath;
    // The image is placed at the view centre; the position check after reloading compares against
    // the same viewCentre.
    w.importBackgroundImageAtViewCenter();

    // The copy is taken before saving, so the comparison uses the state that was written.
    const Graph edited_ = tab->graph;
    QCOMPARE(edited_.nodes.size(), 5);
    QCOMPARE(edited_.edges.size(), 1);
    QCOMPARE(edited_.nodes.value(QStringLiteral("dst")).pos, QPointF(420, -35.5));

    QString error;
    // Save and load each open their own store on the database path, so loading goes through a
    // store that did not do the save.
    QVERIFY2(openProjectStore<SceneProjectStore>(dbPath)->saveAll(edited_, scene, project, &error),
             qPrintable(error));
    Graph loaded;
    // A separate scene receives the loaded items, so any map item found below comes from the load
    // and not from the window.
    GraphScene fresh;
    QVERIFY2(openProjectStore<SceneProjectStore>(dbPath)->loadAll(loaded, &fresh, project, &error),
             qPrintable(error));
    // graphDifference gives an empty text when the graphs match and a description otherwise; that
    // description is printed on failure.
    const QString difference = kalviotest::graphDifference(edited_, loaded);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Every attribute row came back: the copies did not share the original's row ids.
    int rows = 0;
    for (const Node &n : loaded.nodes)
        rows += n.attrs.size();
    QCOMPARE(rows, 6);

    int imagesLoaded = 0;
    for (QGraphicsItem *item : fresh.items()) {
        // Only map items are counted; the loaded node and edge items are skipped.
        if (item->type() == MapItem::Type) {
            ++imagesLoaded;
            QCOMPARE(item->pos(), viewCentre(w));
        }
    }
    QCOMPARE(imagesLoaded, 1);
}

KALVIO_TEST(TestEditedProject)
#include "tst_editedproject.moc"
