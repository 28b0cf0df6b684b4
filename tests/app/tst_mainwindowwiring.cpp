/*
 * Tests how MainWindow ties a tab's graph to its scene items through connectSceneItems. Rebuilding
 * replaces every item and clears the selection. A graph whose nodes all sit at the origin is laid
 * out on a circle. Edits that items send through GraphScene::passOn reach the graph of the tab
 * that owns the scene, even when another tab is in front: node edits arrive at once and relation
 * edits arrive queued. SceneCheck is started in init and ended in cleanup, so each test runs
 * inside that check.
 */
#include "projectfixtures.h"

#include "common/testregistry.h"
#include "common/scenecheck.h"

#include "canvas/edgeitem.h"
#include "model/graphlayouts.h"

#include <QPointer>
#include <QTest>

#include <cmath>
#include <limits>

class TestMainWindowWiring : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    // The check opens before each test function so that every connectSceneItems call inside it is
    // covered.
    void init() { sceneCheck_.begin(); }
    void cleanup() { sceneCheck_.end(); }

    void emptyGraph();
    void loneNodeGoesToTheOrigin();
    void itemsAreRebuilt();
    void nodeRecordsComeBackToTheirOwnTab();
    void itemRequestsArriveOnceWhateverTheRebuilds();
    void relationEditsArriveQueued();
    void relationEditOfAClosedTabIsDropped();
    void automaticCircle_data();
    void automaticCircle();
    void automaticCircleOnTheGivenTab();
    void anchoredNodesAtTheOriginDoNotLoop();
};

void TestMainWindowWiring::emptyGraph()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    // The linked pair gives the menu something to reorganise, so the entry starts enabled and its
    // later state can be compared.
    addLinkedPair(tab->graph);
    w.connectSceneItems(tab);
    QVERIFY(menuEntry(w, QStringLiteral("&Affichage>Réorganiser"))->isEnabled());
    tab->graph = Graph();
    w.statusBar()->clearMessage();
    // Passing nullptr makes connectSceneItems work on the current tab, which here is the same tab
    // that was emptied.
    w.connectSceneItems(nullptr); // the current tab
    QVERIFY(tab->scene->nodeIds().isEmpty());
    QVERIFY(tab->scene->edgeItems().isEmpty());
    QVERIFY(!menuEntry(w, QStringLiteral("&Affichage>Réorganiser"))->isEnabled());
    // With no nodes there is nothing at the origin to lay out, so no circle-layout message is
    // shown.
    QVERIFY(w.statusBar()->currentMessage().isEmpty());
}

void TestMainWindowWiring::loneNodeGoesToTheOrigin()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    // One node away from the origin is still moved to (0, 0), in both the record and its item.
    fillGraph(tab->graph, {{QStringLiteral("solo"), QPointF(250, 40)}});
    w.connectSceneItems(tab);
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("solo")).pos, QPointF(0, 0));
    NodeItem *item = tab->scene->nodeItem(QStringLiteral("solo"));
    QVERIFY(item);
    QCOMPARE(item->pos(), QPointF(0, 0));

    // Still wired: an edit on the item reaches the graph.
    Node edited = item->node();
    edited.label = QStringLiteral("Seul");
    GraphScene::passOn(item, &NodeItem::nodeEdited, &GraphScene::nodeEdited, edited);
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("solo")).label, QStringLiteral("Seul"));
}

void TestMainWindowWiring::itemsAreRebuilt()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    addLinkedPair(tab->graph);
    w.connectSceneItems(tab);
    // QPointer drops to null when its object is deleted, so these two show whether the rebuild
    // replaced the items or reused them.
    QPointer<NodeItem> oldNode = tab->scene->nodeItem(QStringLiteral("A"));
    QPointer<EdgeItem> oldEdge = tab->scene->edgeItem(QStringLiteral("e"));
    oldNode->setSelected(true);
    QVERIFY(menuEntry(w, QStringLiteral("&Affichage>Sélectionner les nœuds"))->isEnabled());

    tab->graph.nodes[QStringLiteral("B")].label = QStringLiteral("Bravo");
    w.connectSceneItems(tab);
    QVERIFY(oldNode.isNull());
    QVERIFY(oldEdge.isNull());
    QCOMPARE(tab->scene->nodeItem(QStringLiteral("B"))->node().label, QStringLiteral("Bravo"));
    // The selection of A is lost because the item that carried it no longer exists.
    QVERIFY(tab->scene->selectedItems().isEmpty());
    QCOMPARE(tab->scene->nodeIds().size(), 2);
    QCOMPARE(tab->scene->edgeItems().size(), 1);
}

void TestMainWindowWiring::nodeRecordsComeBackToTheirOwnTab()
{
    MainWindow w;
    TabContext *first = w.currentTab();
    addLinkedPair(first->graph);
    first->graph.nodes[QStringLiteral("A")].geoLat = 48.85;
    w.connectSceneItems(first);
    // Opening a tab moves the current tab, so the edit below can only reach first through its own
    // scene.
    w.addNewTab(); // another tab in front
    QVERIFY(w.currentTab() != first);

    NodeItem *item = first->scene->nodeItem(QStringLiteral("A"));
    Node edited = item->node();
    edited.label = QStringLiteral("Alpha");
    edited.type = QStringLiteral("IP");
    // label, type and anchored come from the edited copy; pos, geoLat and hypothesis are changed
    // here only to show that they are ignored.
    edited.anchored = true;
    edited.pos = QPointF(999, 999);
    edited.geoLat.reset();
    edited.hypothesis = true;
    GraphScene::passOn(item, &NodeItem::nodeEdited, &GraphScene::nodeEdited, edited);
    const Node stored = first->graph.nodes.value(QStringLiteral("A"));
    QCOMPARE(stored.label, QStringLiteral("Alpha"));
    QCOMPARE(stored.type, QStringLiteral("IP"));
    QVERIFY(stored.anchored);
    // What the node editor does not change stays as stored.
    QCOMPARE(stored.pos, QPointF(0, 0));
    QCOMPARE(stored.geoLat, std::optional<double>(48.85));
    QVERIFY(!stored.hypothesis);
    // The tab in front stays empty: no record goes to the current tab.
    QVERIFY(w.currentTab()->graph.nodes.isEmpty());

    // A node the graph lost comes back whole.
    first->graph.nodes.remove(QStringLiteral("B"));
    Node lost = first->scene->nodeItem(QStringLiteral("B"))->node();
    GraphScene::passOn(first->scene->nodeItem(QStringLiteral("B")), &NodeItem::nodeEdited, &GraphScene::nodeEdited,
                       lost);
    // The item's full record is restored, including B's place at (200, 0) from addLinkedPair.
    QCOMPARE(first->graph.nodes.value(QStringLiteral("B")).pos, QPointF(200, 0));

    GraphScene::passOn(item, &NodeItem::positionCommitted, &GraphScene::positionCommitted,
                       QStringLiteral("A"), QPointF(-30, 12));
    QCOMPARE(first->graph.nodes.value(QStringLiteral("A")).pos, QPointF(-30, 12));
    GraphScene::passOn(item, &NodeItem::positionCommitted, &GraphScene::positionCommitted,
                       QStringLiteral("ghost"), QPointF(1, 1));
    // A position committed for an id the graph lacks adds no node.
    QVERIFY(!first->graph.nodes.contains(QStringLiteral("ghost")));
}

void TestMainWindowWiring::itemRequestsArriveOnceWhateverTheRebuilds()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    addLinkedPair(tab->graph);
    // Three connections in a row must not stack receivers, or each request below would be handled
    // three times.
    for (int i = 0; i < 3; ++i)
        w.connectSceneItems(tab);
    // Items rebuilt by the scene alone, as the list windows do, are heard as well.
    tab->scene->rebuildItems();

    // A drag moves the item: the record follows and the tab counts one change.
    quint64 changes = tab->changes;
    NodeItem *a = tab->scene->nodeItem(QStringLiteral("A"));
    a->setPos(QPointF(-40, 25));
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("A")).pos, QPointF(-40, 25));
    // A single setPos on the item updates the record and adds exactly one to the tab's change
    // counter.
    QCOMPARE(tab->changes, changes + 1);

    // One clone per request, not one per rebuild.
    GraphScene::passOn(a, &NodeItem::createNodeRequested, &GraphScene::createNodeRequested, a->node());
    // Two nodes plus one clone makes 3. Receivers stacked by the three connections and the extra
    // rebuild would give more.
    QCOMPARE(tab->graph.nodes.size(), 3);

    // Building the items places them without reporting a move.
    changes = tab->changes;
    tab->scene->rebuildItems();
    QCOMPARE(tab->changes, changes);
}

void TestMainWindowWiring::relationEditsArriveQueued()
{
    MainWindow w;
    TabContext *first = w.currentTab();
    addLinkedPair(first->graph);
    w.connectSceneItems(first);
    w.addNewTab();

    EdgeItem *item = first->scene->edgeItem(QStringLiteral("e"));
    Edge edited = item->edge();
    edited.label = QStringLiteral("résout");
    GraphScene::passOn(item, &EdgeItem::edgeEdited, &GraphScene::edgeEdited, edited);
    // Not yet: the receiver runs once the item's own handling has returned.
    QVERIFY(first->graph.edges.value(QStringLiteral("e")).label.isEmpty());
    QTRY_COMPARE(first->graph.edges.value(QStringLiteral("e")).label, QStringLiteral("résout"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Relation e sauvegardée"));
    QVERIFY(w.currentTab()->graph.edges.isEmpty());

    // The receiver may rebuild the items, deleting the very item that emitted.
    QPointer<EdgeItem> sender = item;
    edited.label = QStringLiteral("second");
    GraphScene::passOn(item, &EdgeItem::edgeEdited, &GraphScene::edgeEdited, edited);
    w.connectSceneItems(first);
    QVERIFY(sender.isNull());
    QTRY_COMPARE(first->graph.edges.value(QStringLiteral("e")).label, QStringLiteral("second"));
}

void TestMainWindowWiring::relationEditOfAClosedTabIsDropped()
{
    MainWindow w;
    w.addNewTab();
    TabContext *doomed = w.tabAt(1);
    addLinkedPair(doomed->graph);
    w.connectSceneItems(doomed);
    EdgeItem *item = doomed->scene->edgeItem(QStringLiteral("e"));
    Edge edited = item->edge();
    edited.label = QStringLiteral("trop tard");
    GraphScene::passOn(item, &EdgeItem::edgeEdited, &GraphScene::edgeEdited, edited);
    // Set before closeTab, so closing tab 1 runs with kDiscardAnswer as the held choice.
    ProjectAnswers answers;
    answers.choice = kDiscardAnswer;
    w.closeTab(1);
    QCOMPARE(w.tabs().size(), 1);
    w.statusBar()->clearMessage();
    // Waiting 20 ms gives the queued edit time to run; no status message and no edge in the
    // remaining tab show that it was dropped with its tab.
    QTest::qWait(20);
    QVERIFY(w.statusBar()->currentMessage().isEmpty());
    QVERIFY(w.currentTab()->graph.edges.isEmpty());
}

void TestMainWindowWiring::automaticCircle_data()
{
    QTest::addColumn<QPointF>("second");
    QTest::addColumn<bool>("laidOut");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row puts node a at the origin and b at second; laidOut is what allNodesAtOrigin should
    // return and whether the circle is applied. 1e-13 counts as the origin, 1e-11 does not, and
    // NaN never does.
    QTest::newRow("both at the origin") << QPointF(0, 0) << true;
    QTest::newRow("within 1e-12") << QPointF(0, 1e-13) << true;
    QTest::newRow("beyond 1e-12") << QPointF(0, 1e-11) << false;
    QTest::newRow("not a number") << QPointF(nan, 0) << false;
}

void TestMainWindowWiring::automaticCircle()
{
    QFETCH(QPointF, second);
    QFETCH(bool, laidOut);
    MainWindow w;
    TabContext *tab = w.currentTab();
    fillGraph(tab->graph, {{QStringLiteral("a"), QPointF(0, 0)}, {QStringLiteral("b"), second}});
    // Checked before connecting, since the layout moves the nodes away from the origin.
    QCOMPARE(MainWindow::allNodesAtOrigin(tab), laidOut);
    w.statusBar()->clearMessage();
    w.connectSceneItems(tab);
    const QPointF a = tab->graph.nodes.value(QStringLiteral("a")).pos;
    if (laidOut) {
        // Two nodes on a circle of radius 200 + 10 sqrt(2), opposite each other.
        const double r = 200 + 10 * std::sqrt(2.0);
        QCOMPARE(a, QPointF(r, 0));
        QCOMPARE(tab->graph.nodes.value(QStringLiteral("b")).pos, QPointF(-r, 0));
        QCOMPARE(tab->scene->nodeItem(QStringLiteral("a"))->pos(), QPointF(r, 0));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Layout cercle appliqué"));
    } else {
        QCOMPARE(a, QPointF(0, 0));
        QVERIFY(w.statusBar()->currentMessage().isEmpty());
    }
    // A null tab never counts as all at the origin.
    QVERIFY(!MainWindow::allNodesAtOrigin(nullptr));
}

void TestMainWindowWiring::automaticCircleOnTheGivenTab()
{
    MainWindow w;
    TabContext *background = w.currentTab();
    w.addNewTab();
    TabContext *front = w.currentTab();
    fillGraph(front->graph, {{QStringLiteral("x"), QPointF(0, 0)}, {QStringLiteral("y"), QPointF(0, 0)},
                             {QStringLiteral("z"), QPointF(0, 0)}});
    // The front tab is laid out here, and its new places are captured just after in frontBefore.
    w.connectSceneItems(front);
    const Graph frontBefore = front->graph;

    // Three new nodes, all at the origin, in the tab behind.
    fillGraph(background->graph, {{QStringLiteral("p"), QPointF(0, 0)}, {QStringLiteral("q"), QPointF(0, 0)},
                                  {QStringLiteral("r"), QPointF(0, 0)}});
    w.connectSceneItems(background);
    // After the layout the background nodes are no longer at the origin. Each one lies at distance
    // 200 + 10·sqrt(3), about 217.32, from it, within 1e-9.
    QVERIFY(!MainWindow::allNodesAtOrigin(background));
    const double r = 200 + 10 * std::sqrt(3.0);
    for (const Node &n : std::as_const(background->graph.nodes)) {
        QVERIFY(qAbs(std::hypot(n.pos.x(), n.pos.y()) - r) < 1e-9);
        QCOMPARE(background->scene->nodeItem(n.id)->pos(), n.pos);
    }
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Layout cercle appliqué"));
    // The tab in front keeps its places.
    for (const Node &n : std::as_const(frontBefore.nodes))
        QCOMPARE(front->graph.nodes.value(n.id).pos, n.pos);
    // Laying out the background tab does not bring it to the front.
    QCOMPARE(w.currentTab(), front);
}

void TestMainWindowWiring::anchoredNodesAtTheOriginDoNotLoop()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    for (const char *id : {"a", "b", "c"}) {
        Node n = makeNode(QString::fromLatin1(id));
        n.anchored = true;
        // makeNode with no position leaves the node at the origin, as allNodesAtOrigin confirms
        // below.
        addNode(tab->graph, n);
    }
    w.connectSceneItems(tab);
    // Anchored nodes stay at the origin after the layout, so the condition still holds after the
    // first connection.
    QVERIFY(MainWindow::allNodesAtOrigin(tab));
    QCOMPARE(tab->scene->nodeIds().size(), 3);
    // Another change of the graph tries once more, and once only.
    w.connectSceneItems(tab);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Layout cercle appliqué"));
}

KALVIO_TEST(TestMainWindowWiring)
#include "tst_mainwindowwiring.moc"
