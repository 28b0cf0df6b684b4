/*
 * Checks that GraphScene::updateItems leaves the scene as a full rebuild would draw it, given a
 * SceneChange naming the node and relation ids an edit touched. Each case first edits the Graph
 * the scene points at and then passes the change. describeScene of the updated scene is compared
 * with that of rebuiltLike, a scene built afresh. Further tests check that untouched items keep
 * their identity and selection, that removing most of a graph goes by a rebuild, that parallel
 * relations are renumbered, and that the rebuild check runs after an update. A SceneCheck is begun
 * before and ended after every test.
 */
#include "common/testregistry.h"
#include "canvas/canvasfixtures.h"
#include "common/scenecompare.h"
#include "common/scenecheck.h"

#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"
#include "model/graphoperations.h"
#include "model/groupoperations.h"

#include <QTest>

#include <functional>

namespace {

using Edit = std::function<SceneChange(Graph &)>;

QString groupOf(const Graph &g, const QString &member)
{
    // An unknown member yields a default Node, so an empty parentGroup comes back.
    return g.nodes.value(member).parentGroup;
}

// The fixture graph drawn on a scene; `hidden` names a node type the scene hides.
struct DrawnFixture
{
    // g is declared before scene, so it is built first and destroyed after the scene that holds
    // its address.
    Graph g = editedFixture();
    GraphScene scene;

    explicit DrawnFixture(const QString &hidden = QString())
    {
        // The hidden type is set before setGraph and rebuildItems, so the very first build already
        // applies it. An empty name hides nothing.
        if (!hidden.isEmpty())
            scene.setNodeTypeVisible(hidden, false);
        scene.setGraph(&g);
        scene.rebuildItems();
    }
};

// A group change as the window names it: the nodes and every relation touching them.
SceneChange touching(const Graph &g, const QSet<QString> &ids)
{
    // touchingEdgeIds reads the graph as it stands after the edit, so relations the edit removed
    // are not named here.
    return {ids, touchingEdgeIds(g, ids)};
}

} // namespace

class TestSceneUpdate : public QObject
{
    Q_OBJECT

private slots:
    // Every test runs inside a begin/end pair of the member check. The last test nests a second
    // check inside it.
    void init() { check.begin(); }
    void cleanup() { check.end(); }

    void updateShowsWhatARebuildShows_data()
    {
        QTest::addColumn<Edit>("edit");
        // Only node ids are named, so the update has to drop the relations of B and D on its own.
        QTest::newRow("delete nodes") << Edit([](Graph &g) {
            const QSet<QString> ids{QStringLiteral("B"), QStringLiteral("D")};
            removeNodesAndTheirEdges(g, ids);
            return SceneChange{ids, {}};
        });
        // e1 is one of three parallel relations, so the two that remain must be renumbered as a
        // rebuild would number them.
        QTest::newRow("delete relations, one of three parallel") << Edit([](Graph &g) {
            removeEdges(g, {QStringLiteral("e1"), QStringLiteral("e5")});
            return SceneChange{{}, {QStringLiteral("e1"), QStringLiteral("e5")}};
        });
        QTest::newRow("new node (paste, clone)") << Edit([](Graph &g) {
            addNode(g, makeNode(QStringLiteral("N"), QPointF(50, 80)));
            return SceneChange{{QStringLiteral("N")}, {}};
        });
        QTest::newRow("new parallel relations") << Edit([](Graph &g) {
            addEdge(g, makeEdge(QStringLiteral("e7"), QStringLiteral("B"), QStringLiteral("A")));
            addEdge(g, makeEdge(QStringLiteral("e8"), QStringLiteral("C"), QStringLiteral("B")));
            // Besides two new relations between existing nodes, a self-relation on D is added.
            addEdge(g, makeEdge(QStringLiteral("loop2"), QStringLiteral("D"), QStringLiteral("D")));
            return SceneChange{{}, {QStringLiteral("e7"), QStringLiteral("e8"), QStringLiteral("loop2")}};
        });
        QTest::newRow("node edit: label, shape, size, anchored") << Edit([](Graph &g) {
            Node &b = g.nodes[QStringLiteral("B")];
            b.label = QStringLiteral("Bravo");
            b.description = QStringLiteral("serveur");
            b.shape = NodeShape::Hexagon;
            b.size = 2.0;
            b.anchored = true;
            return SceneChange{{QStringLiteral("B")}, {}};
        });
        // The scene in this test hides type CACHE, so C disappears by its type and B by its own
        // visible flag.
        QTest::newRow("node edit to a hidden type, then not visible") << Edit([](Graph &g) {
            g.nodes[QStringLiteral("C")].type = QStringLiteral("CACHE");
            g.nodes[QStringLiteral("B")].visible = false;
            return SceneChange{{QStringLiteral("B"), QStringLiteral("C")}, {}};
        });
        QTest::newRow("relation edit: other ends, label") << Edit([](Graph &g) {
            // e2 gets a new end and a shown label, and the "named" relation is hidden. Both items
            // must then match what a rebuild draws.
            Edge &e = g.edges[QStringLiteral("e2")];
            e.dst = QStringLiteral("D");
            e.label = QStringLiteral("vers D");
            e.showLabel = true;
            g.edges[QStringLiteral("named")].visible = false;
            return SceneChange{{}, {QStringLiteral("e2"), QStringLiteral("named")}};
        });
        QTest::newRow("group the selection") << Edit([](Graph &g) {
            // C and D become members of a new group with id CD. The change names the group, both
            // members and every relation touching them.
            Node group = makeGroupNode(g, {{QStringLiteral("C"), QPointF(0, 300)},
                                           {QStringLiteral("D"), QPointF(300, 300)}});
            group.id = QStringLiteral("CD");
            insertGroupNode(g, group);
            return touching(g, {QStringLiteral("CD"), QStringLiteral("C"), QStringLiteral("D")});
        });
        QTest::newRow("add to a group") << Edit([](Graph &g) {
            // The group holding M1 takes in B and K. H is listed with the group and the moved
            // nodes.
            const QString gid = groupOf(g, QStringLiteral("M1"));
            addNodesToGroup(g, {QStringLiteral("B"), QStringLiteral("K")}, gid);
            return touching(g, {gid, QStringLiteral("H"), QStringLiteral("B"), QStringLiteral("K")});
        });
        QTest::newRow("expand") << Edit([](Graph &g) {
            const QString gid = groupOf(g, QStringLiteral("M1"));
            expandGroup(g, gid);
            return touching(g, {gid, QStringLiteral("M1"), QStringLiteral("M2")});
        });
        QTest::newRow("collapse") << Edit([](Graph &g) {
            collapseGroup(g, QStringLiteral("H"));
            return touching(g, {QStringLiteral("H"), QStringLiteral("K")});
        });
        QTest::newRow("ungroup") << Edit([](Graph &g) {
            const QString gid = groupOf(g, QStringLiteral("M1"));
            dissolveGroup(g, gid);
            return touching(g, {gid, QStringLiteral("M1"), QStringLiteral("M2")});
        });
        QTest::newRow("delete a collapsed group node") << Edit([](Graph &g) {
            // touching runs after the removal, when gid is no longer in the graph, so gid is added
            // to the node set by hand.
            const QString gid = groupOf(g, QStringLiteral("M1"));
            removeNodesAndTheirEdges(g, {gid});
            SceneChange change = touching(g, {QStringLiteral("M1"), QStringLiteral("M2")});
            change.nodes.insert(gid);
            return change;
        });
        QTest::newRow("ids the graph never held") << Edit([](Graph &) {
            // Ids unknown in both sets must leave the scene equal to a rebuild.
            return SceneChange{{QStringLiteral("ghost")}, {QStringLiteral("nothing")}};
        });
    }

    void updateShowsWhatARebuildShows()
    {
        QFETCH(Edit, edit);
        DrawnFixture f(QStringLiteral("CACHE"));

        // edit runs first, as the argument, on the graph the scene points at. updateItems only
        // then sees the change.
        f.scene.updateItems(edit(f.g));

        // rebuiltLike gives a scene built fresh from f.scene's setup, so any difference between
        // the descriptions is something the incremental update missed.
        QCOMPARE(describeScene(f.scene), describeScene(*rebuiltLike(f.scene)));
    }

    // Removing B and adding N must not remake the items for C or e5: the same pointers come back
    // and both stay selected. B and the relations e1 and e3 that touched it lose their items.
    void untouchedItemsStayWithTheirSelection()
    {
        DrawnFixture f;
        Graph &g = f.g;
        GraphScene &scene = f.scene;
        NodeItem *c = scene.nodeItem(QStringLiteral("C"));
        EdgeItem *e5 = scene.edgeItem(QStringLiteral("e5"));
        c->setSelected(true);
        e5->setSelected(true);

        removeNodesAndTheirEdges(g, {QStringLiteral("B")});
        addNode(g, makeNode(QStringLiteral("N")));
        // The change lists only nodes, so e1 and e3 go because B went.
        scene.updateItems({{QStringLiteral("B"), QStringLiteral("N")}, {}});

        QCOMPARE(scene.nodeItem(QStringLiteral("C")), c);
        QCOMPARE(scene.edgeItem(QStringLiteral("e5")), e5);
        QVERIFY(c->isSelected());
        QVERIFY(e5->isSelected());
        QVERIFY(!scene.nodeItem(QStringLiteral("B")));
        QVERIFY(!scene.edgeItem(QStringLiteral("e1")));
        QVERIFY(!scene.edgeItem(QStringLiteral("e3")));
        QVERIFY(scene.nodeItem(QStringLiteral("N")));
    }

    void largeShareGoesByARebuild()
    {
        // A chain of 300 nodes; nearly all of them go: making the few left again costs less
        // than taking the others out one by one, and the scene is the one a rebuild makes.
        Graph g;
        // Node i sits at x 60·i, and relation e<i> links n<i-1> to n<i>, giving 299 relations in
        // one chain.
        for (int i = 0; i < 300; ++i) {
            addNode(g, makeNode(QStringLiteral("n%1").arg(i), QPointF(i * 60, (i % 7) * 40)));
            if (i > 0)
                addEdge(g, makeEdge(QStringLiteral("e%1").arg(i), QStringLiteral("n%1").arg(i - 1),
                                    QStringLiteral("n%1").arg(i)));
        }
        GraphScene scene;
        scene.setGraph(&g);
        scene.rebuildItems();
        scene.nodeItem(QStringLiteral("n0"))->setSelected(true);
        QSet<QString> gone;
        // 295 of the 300 nodes go (n5 to n299), leaving n0 to n4 and the relations e1 to e4
        // between them.
        for (int i = 5; i < 300; ++i)
            gone.insert(QStringLiteral("n%1").arg(i));
        removeNodesAndTheirEdges(g, gone);

        scene.updateItems({gone, {}});

        QCOMPARE(describeScene(scene), describeScene(*rebuiltLike(scene)));
        QCOMPARE(scene.nodeItemsInOrder().size(), 5);
        QCOMPARE(scene.edgeItems().size(), 4);
        // Made again: the selection starts anew, as after any rebuild.
        QVERIFY(!scene.nodeItem(QStringLiteral("n0"))->isSelected());
    }

    // e1, e2 and e3 form one parallel group of three in the fixture. Removing e1 keeps e2's item
    // but gives it a new count and index.
    void remainingParallelRelationsAreNumberedAgain()
    {
        DrawnFixture f;
        Graph &g = f.g;
        GraphScene &scene = f.scene;
        EdgeItem *e2 = scene.edgeItem(QStringLiteral("e2"));
        EdgeItem *e3 = scene.edgeItem(QStringLiteral("e3"));
        QCOMPARE(e3->parallelCount(), 3);

        removeEdges(g, {QStringLiteral("e1")});
        scene.updateItems({{}, {QStringLiteral("e1")}});

        QCOMPARE(scene.edgeItem(QStringLiteral("e2")), e2);
        QCOMPARE(e2->parallelCount(), 2);
        QCOMPARE(e2->parallelIndex(), 1);
        QCOMPARE(e2->zValue(), -0.999);
        QCOMPARE(e3->parallelCount(), 2);
        QCOMPARE(e3->parallelIndex(), 1);

        removeEdges(g, {QStringLiteral("e3")});
        scene.updateItems({{}, {QStringLiteral("e3")}});
        QCOMPARE(e2->parallelCount(), 1);
        // A path of at most two elements is a move and a single line, with no curve.
        QVERIFY(e2->path().elementCount() <= 2); // straight again
    }

    // Nests a second check inside the one that init began and breaks the graph by removing C
    // without its relations. The check is expected to report once updateItems has run.
    void theRebuildCheckRunsAfterAnUpdate()
    {
        SceneCheck local;
        local.begin();
        DrawnFixture f;
        Graph &g = f.g;
        GraphScene &scene = f.scene;
        QVERIFY(local.problems.isEmpty());
        // A relation left naming a node that is gone: the checker says so after the update.
        g.nodes.remove(QStringLiteral("C"));
        scene.updateItems({{QStringLiteral("C")}, {}});
        QVERIFY(!local.problems.isEmpty());
        // Puts back the hook that local.begin replaced, so the member check's end in cleanup finds
        // the state it left.
        GraphScene::setRebuildCheck(local.previous);
    }

private:
    // Begun in init and ended in cleanup around each test.
    SceneCheck check;
};

KALVIO_TEST(TestSceneUpdate)
#include "tst_sceneupdate.moc"
