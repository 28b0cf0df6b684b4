/*
 * Exercises GraphScene, which turns a Graph of nodes and relations into NodeItem and EdgeItem
 * objects when rebuildItems is called after setGraph. Each test builds a small graph with the
 * canvas fixtures, rebuilds, and then checks one area: lookups by id, numbering and stacking of
 * parallel relations, which group members and relations get items, drag positions written back
 * into the graph, selection summaries, context menu and press signals, and background images. Each
 * Graph is a local that outlives its scene's use of it. Some tests call clearItemTables before
 * clear, so the id tables are emptied while the items they name still exist.
 */
#include "common/testregistry.h"
#include "canvas/canvasfixtures.h"
#include "common/menuanswers.h"

#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"

#include "canvas/mapitem.h"

#include <QFile>
#include <QGraphicsRectItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An item that reports itself as a background image.
class FakeImageItem : public QGraphicsRectItem
{
public:
    FakeImageItem() : QGraphicsRectItem(0, 0, 10, 10) {}
    // This is the same type value that addBackgroundImage's MapItem reports, so
    // summarizeSceneSelection counts this plain rectangle as a map.
    int type() const override { return QGraphicsItem::UserType + 1001; }
};

// Walks every item in the scene, child items included, and counts those whose type() equals kind.
int countKind(QGraphicsScene &scene, int kind)
{
    int n = 0;
    for (QGraphicsItem *item : scene.items())
        n += item->type() == kind ? 1 : 0;
    return n;
}

} // namespace

class TestGraphScene : public QObject
{
    Q_OBJECT

private slots:
    // Relations between the same two nodes are counted together whatever their direction, so e1,
    // e2 and e3 each have a count of 3. Indices are numbered per direction: e1 and e2 from A get 1
    // and 2, and e3, alone from B, gets 1.
    void parallelRelationsAreNumbered()
    {
        Graph g;
        addNode(g, makeNode(QStringLiteral("A")));
        addNode(g, makeNode(QStringLiteral("B"), QPointF(300, 0)));
        addNode(g, makeNode(QStringLiteral("C"), QPointF(0, 300)));
        addEdge(g, makeEdge(QStringLiteral("e1"), QStringLiteral("A"), QStringLiteral("B")));
        addEdge(g, makeEdge(QStringLiteral("e2"), QStringLiteral("A"), QStringLiteral("B")));
        addEdge(g, makeEdge(QStringLiteral("e3"), QStringLiteral("B"), QStringLiteral("A")));
        addEdge(g, makeEdge(QStringLiteral("alone"), QStringLiteral("C"), QStringLiteral("A")));
        GraphScene scene;
        scene.setGraph(&g);
        scene.rebuildItems();

        QList<int> forwardIndices;
        for (EdgeItem *e : scene.edgeItems()) {
            if (e->edge().id == QLatin1String("alone"))
                continue;
            QCOMPARE(e->parallelCount(), 3);
            if (e->edge().src == QLatin1String("A"))
                forwardIndices << e->parallelIndex();
            // Stacking follows the index: index 1 gives 1 * 0.001 - 1.0 = -0.999 and index 2 gives
            // -0.998, so every relation sits below z 0 and later parallels draw above earlier
            // ones.
            QCOMPARE(e->zValue(), e->parallelIndex() * 0.001 - 1.0);
        }
        QCOMPARE(forwardIndices, QList<int>({1, 2}));
        EdgeItem *back = scene.edgeItem(QStringLiteral("e3"));
        QCOMPARE(back->parallelIndex(), 1);
        QCOMPARE(back->zValue(), -0.999);

        EdgeItem *alone = scene.edgeItem(QStringLiteral("alone"));
        QCOMPARE(alone->parallelIndex(), 1);
        QCOMPARE(alone->parallelCount(), 1);
        QCOMPARE(alone->path().elementCount(), 2); // a straight segment

        // Every relation item is listed by both of its end items.
        QCOMPARE(scene.nodeItem(QStringLiteral("A"))->edges().size(), 4);
        // B lists e1, e2 and e3, and A lists those three plus alone, which gives 4.
        QCOMPARE(scene.nodeItem(QStringLiteral("B"))->edges().size(), 3);

        // A relation item deleted on its own leaves no entry behind: moving its ends later
        // re-routes the relations that are left only.
        delete back;
        // Deleting e3 lowers both counts by one: A goes from 4 to 3 and B from 3 to 2.
        QCOMPARE(scene.nodeItem(QStringLiteral("A"))->edges().size(), 3);
        QCOMPARE(scene.nodeItem(QStringLiteral("B"))->edges().size(), 2);
        QVERIFY(!scene.nodeItem(QStringLiteral("B"))->edges().contains(back));
        scene.nodeItem(QStringLiteral("B"))->setPos(400, 400);
        // After B moves to (400, 400), e1's far end lies within 40 units of B's new position,
        // which shows that e1 followed the move. The bound allows the end point to lie off B's
        // exact position.
        QVERIFY(QLineF(scene.edgeItem(QStringLiteral("e1"))->line().p2(), QPointF(400, 400)).length() < 40);
        // An end item deleted before its relations (as a scene's clear may do) leaves them
        // without that end, drawing nothing, rather than pointing at it.
        delete scene.nodeItem(QStringLiteral("A"));
        // alone has lost its A end and keeps only C, so its bounding rect is empty.
        QCOMPARE(alone->targetItem(), nullptr);
        QCOMPARE(alone->sourceItem(), scene.nodeItem(QStringLiteral("C")));
        QVERIFY(!alone->endsShown());
        QVERIFY(alone->boundingRect().isEmpty());
        // The id tables are emptied first, so that clear's deletion of the items leaves no table
        // entry pointing at a deleted item.
        scene.clearItemTables();
        scene.clear();
    }

    // open is an expanded group and shut a collapsed one. Only the first attribute whose name,
    // trimmed and compared without case, is bridge_edges is read. Here that is id 2, which names
    // e1 and e2 (blank entries skipped), and neither gets an item. The later one naming e3 is
    // ignored, as is the note attribute.
    void groupsAndBridges()
    {
        Graph g;
        Node open = makeNode(QStringLiteral("open"));
        open.isGroup = true;
        open.expanded = true;
        open.attrs = {{QStringLiteral("1"), QStringLiteral("note"), QStringLiteral("e3")},
                      {QStringLiteral("2"), QStringLiteral("  BRIDGE_Edges "), QStringLiteral("e1, ,e2,")},
                      {QStringLiteral("3"), QStringLiteral("bridge_edges"), QStringLiteral("e3")}};
        Node shut = makeNode(QStringLiteral("shut"));
        shut.isGroup = true;
        addNode(g, open);
        addNode(g, shut);
        Node inOpen = makeNode(QStringLiteral("inOpen"));
        inOpen.parentGroup = QStringLiteral("open");
        Node inShut = makeNode(QStringLiteral("inShut"));
        inShut.parentGroup = QStringLiteral("shut");
        Node orphan = makeNode(QStringLiteral("orphan"));
        orphan.parentGroup = QStringLiteral("nowhere");
        addNode(g, inOpen);
        addNode(g, inShut);
        addNode(g, orphan);
        addNode(g, makeNode(QStringLiteral("x")));
        addEdge(g, makeEdge(QStringLiteral("e1"), QStringLiteral("open"), QStringLiteral("x")));
        addEdge(g, makeEdge(QStringLiteral("e2"), QStringLiteral("x"), QStringLiteral("open")));
        addEdge(g, makeEdge(QStringLiteral("e3"), QStringLiteral("inOpen"), QStringLiteral("x")));
        addEdge(g, makeEdge(QStringLiteral("e4"), QStringLiteral("inShut"), QStringLiteral("x")));
        addEdge(g, makeEdge(QStringLiteral("e5"), QStringLiteral("shut"), QStringLiteral("missing")));

        GraphScene scene;
        scene.setGraph(&g);
        scene.rebuildItems();
        QStringList ids = scene.nodeIds();
        ids.sort();
        // inShut is inside the collapsed group and orphan names a group that does not exist, so
        // neither gets an item.
        QCOMPARE(ids, QStringList({"inOpen", "open", "shut", "x"}));
        QVERIFY(!scene.edgeItem(QStringLiteral("e1")));
        QVERIFY(!scene.edgeItem(QStringLiteral("e2")));
        QVERIFY(scene.edgeItem(QStringLiteral("e3"))); // only the first bridge attribute counts
        // e4 starts at the hidden inShut and e5 ends at a node the graph lacks, so neither is
        // drawn.
        QVERIFY(!scene.edgeItem(QStringLiteral("e4")));
        QVERIFY(!scene.edgeItem(QStringLiteral("e5")));
        QCOMPARE(scene.edgeItems().size(), 1);
    }

    // A rebuild deletes every earlier node and relation item, builds new ones from the graph and
    // drops the selection. Items it did not create, such as shape, stay in the scene.
    void rebuildReplacesEverything()
    {
        Graph g;
        addLinkedPair(g);
        GraphScene scene;
        auto *shape = new QGraphicsRectItem(0, 0, 5, 5);
        scene.addItem(shape);
        scene.rebuildItems(); // no graph yet: nothing to build
        QCOMPARE(countKind(scene, NodeItem::Type), 0);

        scene.setGraph(&g);
        scene.rebuildItems();
        // The QPointer nulls itself when the rebuild deletes the old item, which shows the item
        // was replaced rather than reused.
        QPointer<NodeItem> old = scene.nodeItem(QStringLiteral("A"));
        scene.nodeItem(QStringLiteral("A"))->setSelected(true);
        scene.rebuildItems();
        QVERIFY(old.isNull());
        QCOMPARE(countKind(scene, NodeItem::Type), 2);
        QCOMPARE(countKind(scene, EdgeItem::Type), 1);
        QVERIFY(scene.selectedItems().isEmpty());
        QVERIFY(shape->scene() == &scene); // other items stay

        // Without B, relation e has a missing end, so the rebuild builds no relation item for it.
        g.nodes.remove(QStringLiteral("B"));
        scene.rebuildItems();
        QCOMPARE(scene.nodeIds(), QStringList({"A"}));
        QCOMPARE(countKind(scene, EdgeItem::Type), 0);
        QVERIFY(!scene.nodeItem(QStringLiteral("B")));

        // With the graph unset, a rebuild leaves no node items behind.
        scene.setGraph(nullptr);
        scene.rebuildItems();
        QCOMPARE(countKind(scene, NodeItem::Type), 0);
    }

    void lookups()
    {
        Graph g;
        addLinkedPair(g);
        GraphScene scene;
        scene.setGraph(&g);
        scene.rebuildItems();
        EdgeItem *e = scene.edgeItem(QStringLiteral("e"));
        QVERIFY(e);
        QVERIFY(!scene.edgeItem(QStringLiteral("nope")));
        QVERIFY(!scene.nodeItem(QStringLiteral("nope")));

        // An item given another relation in place is found under its new id.
        Edge renamed = e->edge();
        renamed.id = QStringLiteral("f");
        e->setEdge(renamed);
        QCOMPARE(scene.edgeItem(QStringLiteral("f")), e);
        QVERIFY(!scene.edgeItem(QStringLiteral("e")));

        // clearItemTables empties the id lookups but leaves the items in the scene. After clear
        // deletes them, rebuildItems finds no stale entries and builds two fresh node items from
        // the graph.
        scene.clearItemTables();
        QVERIFY(!scene.nodeItem(QStringLiteral("A")));
        QVERIFY(!scene.edgeItem(QStringLiteral("f")));
        QCOMPARE(countKind(scene, NodeItem::Type), 2); // forgotten, not deleted
        scene.clear();
        scene.rebuildItems(); // must not touch the deleted items
        QCOMPARE(countKind(scene, NodeItem::Type), 2);
    }

    void positionsAreWrittenBack()
    {
        Graph g;
        addNode(g, makeNode(QStringLiteral("A"), QPointF(10, 20)));
        Node pinned = makeNode(QStringLiteral("P"), QPointF(-50, 5));
        pinned.anchored = true;
        addNode(g, pinned);
        GraphScene scene;
        scene.setGraph(&g);
        scene.rebuildItems();
        NodeItem *a = scene.nodeItem(QStringLiteral("A"));
        QCOMPARE(a->pos(), QPointF(10, 20));

        // A drag: press, move, release on the item.
        sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(10, 20));
        // The synthesized move carries the button-down position and held button, so the item moves
        // by the (100, 50) offset from the press.
        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        move.setScenePos(QPointF(110, 70));
        move.setLastScenePos(QPointF(10, 20));
        move.setButtonDownScenePos(Qt::LeftButton, QPointF(10, 20));
        move.setButtons(Qt::LeftButton);
        QApplication::sendEvent(&scene, &move);
        sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(110, 70));
        QCOMPARE(a->pos(), QPointF(110, 70));
        // The drag is written into the graph's node, so the rebuild below places the new item at
        // (110, 70).
        QCOMPARE(g.nodes.value(QStringLiteral("A")).pos, QPointF(110, 70));

        scene.rebuildItems();
        QCOMPARE(scene.nodeItem(QStringLiteral("A"))->pos(), QPointF(110, 70));

        // Anchored nodes cannot be dragged and are placed where the graph says.
        NodeItem *p = scene.nodeItem(QStringLiteral("P"));
        QVERIFY(p->isAnchored());
        QVERIFY(!(p->flags() & QGraphicsItem::ItemIsMovable));
        QCOMPARE(p->pos(), QPointF(-50, 5));

        // A position reported for a node the graph no longer has creates nothing.
        NodeItem *item = scene.nodeItem(QStringLiteral("A"));
        g.nodes.remove(QStringLiteral("A"));
        // A plain position change must leave the graph without A, and so must the explicit signal
        // below.
        item->setPos(0, 0);
        QVERIFY(!g.nodes.contains(QStringLiteral("A")));
        emit item->positionChanged(item, QPointF(1, 1));
        QVERIFY(!g.nodes.contains(QStringLiteral("A")));
    }

    void selectionSummary()
    {
        // A null scene gives an all-empty summary.
        QCOMPARE(summarizeSceneSelection(nullptr).hasNodes, false);
        Graph g;
        addLinkedPair(g);
        GraphScene scene;
        scene.setGraph(&g);
        scene.rebuildItems();
        SceneSelectionSummary s = summarizeSceneSelection(&scene);
        QCOMPARE(s.selectedNodes + s.selectedEdges + s.selectedMaps, 0);
        // The has flags report which kinds of item exist in the scene, whether or not they are
        // selected.
        QVERIFY(s.hasNodes && s.hasEdges && !s.hasMaps);

        auto *image = new FakeImageItem;
        scene.addItem(image);
        scene.nodeItem(QStringLiteral("A"))->setSelected(true);
        scene.nodeItem(QStringLiteral("B"))->setSelected(true);
        scene.edgeItem(QStringLiteral("e"))->setSelected(true);
        s = summarizeSceneSelection(&scene);
        QCOMPARE(s.selectedNodes, 2);
        QCOMPARE(s.selectedEdges, 1);
        QCOMPARE(s.selectedMaps, 0);
        // hasMaps is true once the image-typed item is in the scene. selectedMaps stays 0 because
        // a rectangle item is not selectable until its flag is set.
        QVERIFY(s.hasNodes && s.hasEdges && s.hasMaps);
        image->setFlag(QGraphicsItem::ItemIsSelectable);
        image->setSelected(true);
        QCOMPARE(summarizeSceneSelection(&scene).selectedMaps, 1);
    }

    void backgroundMenuAndPresses()
    {
        Graph g;
        addNode(g, makeNode(QStringLiteral("A")));
        GraphScene scene;
        scene.setGraph(&g);
        scene.rebuildItems();
        QSignalSpy menu(&scene, &GraphScene::backgroundContextMenuRequested);
        QSignalSpy pressed(&scene, &GraphScene::selectionChangedWithItems);

        // A context menu over empty scene space emits backgroundContextMenuRequested carrying the
        // screen point (321, 123), not the scene point.
        QVERIFY(sendSceneContextMenu(scene, QPointF(500, 500), QPoint(321, 123)));
        QCOMPARE(menu.count(), 1);
        QCOMPARE(menu.at(0).at(0).toPoint(), QPoint(321, 123));
        {
            MenuAnswers nodeMenu; // closed without a choice
            sendSceneContextMenu(scene, QPointF(0, 0), QPoint(1, 1)); // over the node: its own menu
            QCOMPARE(nodeMenu.shown, 1);
        }
        // The node's own menu did not also emit the background signal, so the count is still 1.
        QCOMPARE(menu.count(), 1);

        // A press on the node selects it and emits selectionChangedWithItems once.
        sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(0, 0));
        QCOMPARE(pressed.count(), 1);
        QVERIFY(scene.nodeItem(QStringLiteral("A"))->isSelected());
    }

    void backgroundImages()
    {
        QTemporaryDir dir;
        QFile text(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("pas une image");
        text.close();
        GraphScene scene;
        // A file that is not an image and a file that does not exist both give a null item and add
        // nothing to the scene.
        QVERIFY(!scene.addBackgroundImage(text.fileName(), QPointF(5, 5)));
        QVERIFY(!scene.addBackgroundImage(dir.filePath(QStringLiteral("missing.png")), QPointF()));
        QCOMPARE(scene.items().size(), 0);
        // A real 30 by 20 PNG loads. The item is placed at the given point with z -10000, below
        // the relations at about -1 and anything at z 0.
        QImage img(30, 20, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        const QString path = dir.filePath(QStringLiteral("map.png"));
        QVERIFY(img.save(path));
        MapItem *item = scene.addBackgroundImage(path, QPointF(7, 9));
        QVERIFY(item);
        QCOMPARE(item->type(), QGraphicsItem::UserType + 1001);
        QCOMPARE(item->pos(), QPointF(7, 9));
        QCOMPARE(item->zValue(), -10000.0);
        QCOMPARE(summarizeSceneSelection(&scene).hasMaps, true);
    }
};

KALVIO_TEST(TestGraphScene)
#include "tst_graphscene.moc"
