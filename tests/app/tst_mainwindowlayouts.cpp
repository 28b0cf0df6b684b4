/*
 * Tests how the main window picks the nodes a layout moves, runs each layout command on the tab in
 * front, and routes the timeline and search bars to the current tab. Each test builds a MainWindow
 * and fills a tab's graph with the fixture helpers. It calls connectSceneItems so the scene has
 * items, then drives a menu entry, a slot or an emitted signal. It then compares graph positions,
 * item positions, the view transform and the status-bar text. SceneCheck is begun in init and
 * ended in cleanup around every test function, so every scene rebuild is checked against its tab's
 * graph.
 */
#include "mainwindowfixtures.h"

#include "common/testregistry.h"
#include "common/scenecheck.h"

#include "analysis/searchwidget.h"
#include "analysis/timelinewidget.h"
#include "canvas/edgeitem.h"
#include "model/graphlayouts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Five nodes spread over a wide area with a chain of relations, not at the origin.
void spreadGraph(Graph &g)
{
    // The centroid of these five points is (1800/5, -100/5) = (360, -20), well away from the
    // origin, so a layout that kept the origin instead of the centroid would fail the centroid
    // check in commands.
    fillGraph(g, {{QStringLiteral("n1"), QPointF(-4000, 300)},
                  {QStringLiteral("n2"), QPointF(2500, 1800)},
                  {QStringLiteral("n3"), QPointF(600, -3500)},
                  {QStringLiteral("n4"), QPointF(3900, 2200)},
                  {QStringLiteral("n5"), QPointF(-1200, -900)}});
    // Only n2 gets a type here, so a by-type clustering sees at least one node with a set type
    // value.
    g.nodes[QStringLiteral("n2")].type = QStringLiteral("IP");
    // The chain n1→n2→n3 leaves n4 and n5 with no relation, so the graph has three connected
    // components: {n1,n2,n3}, {n4} and {n5}.
    addEdge(g, makeEdge(QStringLiteral("e1"), QStringLiteral("n1"), QStringLiteral("n2")));
    addEdge(g, makeEdge(QStringLiteral("e2"), QStringLiteral("n2"), QStringLiteral("n3")));
}

} // namespace

// Each test function gets a fresh MainWindow, so no layout, tab or selection state carries over
// between them; only the SceneCheck member lives across tests.
class TestMainWindowLayouts : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    // begin and end must pair up around each test, so a failed QVERIFY still reaches cleanup and
    // ends the check.
    void init() { sceneCheck_.begin(); }
    void cleanup() { sceneCheck_.end(); }

    // Slots are declared here and defined below, so the class body stays short.
    void targets();
    void commands_data();
    void commands();
    void selectedNodesOnly();
    void circleNeedsTwoNodes();
    void emptyGraphStillReports();
    void forceLayoutSlot();
    void timelineDrivesTheTabInFront();
    void searchBarReachesTheWindow();
};

void TestMainWindowLayouts::targets()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    spreadGraph(tab->graph);
    w.connectSceneItems(tab);
    const QStringList all = graphNodeIds(tab->graph);
    // With nothing selected, every node of the graph is a target, in graph order; a null tab gives
    // an empty list rather than a crash.
    QCOMPARE(w.layoutTargetIds(tab), all);
    QVERIFY(w.layoutTargetIds(nullptr).isEmpty());

    // A relation contributes nothing; nodes count in selection order.
    tab->scene->edgeItem(QStringLiteral("e1"))->setSelected(true);
    // Selecting only the relation e1 leaves the selection with no node, so the targets fall back
    // to the whole graph.
    QCOMPARE(w.layoutTargetIds(tab), all);
    tab->scene->nodeItem(QStringLiteral("n4"))->setSelected(true);
    tab->scene->nodeItem(QStringLiteral("n2"))->setSelected(true);
    QStringList picked = w.layoutTargetIds(tab);
    // With n4 and n2 selected, only those two are targets, and no other node slips in.
    QCOMPARE(picked.size(), 2);
    QVERIFY(picked.contains(QStringLiteral("n4")) && picked.contains(QStringLiteral("n2")));
    // The expected order is rebuilt from selectedItems, keeping only NodeItem types, so the test
    // checks that the targets follow the scene's own selection order.
    QStringList fromScene;
    for (QGraphicsItem *item : tab->scene->selectedItems()) {
        if (item->type() == NodeItem::Type)
            fromScene.append(static_cast<NodeItem *>(item)->id());
    }
    QCOMPARE(picked, fromScene);

    // Every node selected: graph order, not the selection's.
    for (const QString &id : all)
        tab->scene->nodeItem(id)->setSelected(true);
    QCOMPARE(w.layoutTargetIds(tab), all);
}

// The fits column says whether the command also fits the view; for those rows the view transform
// must stop being the identity after the command.
void TestMainWindowLayouts::commands_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("fits");
    QTest::newRow("grid") << QStringLiteral("Grille") << QStringLiteral("Layout grille appliqué") << false;
    QTest::newRow("zigzag") << QStringLiteral("Zigzag") << QStringLiteral("Disposition en zigzag appliquée") << false;
    QTest::newRow("circle") << QStringLiteral("Cercle") << QStringLiteral("Layout cercle appliqué") << false;
    QTest::newRow("random") << QStringLiteral("Aléatoire") << QStringLiteral("Layout aléatoire appliqué") << false;
    QTest::newRow("radial") << QStringLiteral("Radial (par niveaux)") << QStringLiteral("Layout radial appliqué") << false;
    // Only the components layout and the fast force layout have fits set to true.
    QTest::newRow("components") << QStringLiteral("Composantes connectées") << QStringLiteral("Layout par composantes appliqué") << true;
    QTest::newRow("force fast") << QStringLiteral("Force dirigée (rapide)") << QStringLiteral("Layout force-directed appliqué") << true;
    QTest::newRow("force compact") << QStringLiteral("Force dirigée (compacte)") << QStringLiteral("Layout force (compact) appliqué") << false;
    QTest::newRow("force spaced") << QStringLiteral("Force dirigée (aérée)") << QStringLiteral("Layout force (spacé) appliqué") << false;
    QTest::newRow("clusters") << QStringLiteral("Clusters par type (+relax)") << QStringLiteral("Layout par clusters (type) appliqué") << false;
}

void TestMainWindowLayouts::commands()
{
    QFETCH(QString, entry);
    QFETCH(QString, status);
    QFETCH(bool, fits);

    // The window is shown and exposed so the view has a real viewport size when a layout fits the
    // view.
    MainWindow w;
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A filled tab behind the current one lets the test prove that a command touches only the tab
    // in front.
    TabContext *behind = w.currentTab();
    spreadGraph(behind->graph);
    w.connectSceneItems(behind);
    const auto behindBefore = nodePositions(behind->graph);
    w.addNewTab();
    TabContext *tab = w.currentTab();
    spreadGraph(tab->graph);
    w.connectSceneItems(tab);
    const auto before = nodePositions(tab->graph);
    // An empty selection list takes the centroid over all nodes; with spreadGraph that is (360,
    // -20).
    const QPointF centroid = nodesCentroid(tab->graph, {});
    // Resetting the transform makes identity the known start, so the fits check below means
    // something.
    tab->view->resetTransform();

    // The entry text is appended to the submenu path, so for example the grid row triggers the
    // Grille action under Réorganiser.
    menuEntry(w, QStringLiteral("&Affichage>Réorganiser>") + entry)->trigger();
    QCOMPARE(w.statusBar()->currentMessage(), status);
    QVERIFY(nodePositions(tab->graph) != before);
    // The set keeps its place; the items show the new positions.
    const QPointF after = nodesCentroid(tab->graph, {});
    // The new centroid must match the old one within 1e-6 on each axis: the layout may move nodes
    // but not shift the group.
    QVERIFY(qAbs(after.x() - centroid.x()) < 1e-6 && qAbs(after.y() - centroid.y()) < 1e-6);
    for (const Node &n : std::as_const(tab->graph.nodes))
        QCOMPARE(tab->scene->nodeItem(n.id)->pos(), n.pos);
    // An unchanged identity transform is what marks a command that does not fit the view.
    QCOMPARE(tab->view->transform().isIdentity(), !fits);
    // Only the tab in front.
    QCOMPARE(nodePositions(behind->graph), behindBefore);
}

// Only selected nodes are layout targets, so n2 and n4 keep their positions while n1, n3 and n5
// are placed on the grid.
void TestMainWindowLayouts::selectedNodesOnly()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    spreadGraph(tab->graph);
    w.connectSceneItems(tab);
    const auto before = nodePositions(tab->graph);
    tab->scene->nodeItem(QStringLiteral("n1"))->setSelected(true);
    tab->scene->nodeItem(QStringLiteral("n3"))->setSelected(true);
    tab->scene->nodeItem(QStringLiteral("n5"))->setSelected(true);
    w.layoutGrid();
    const auto after = nodePositions(tab->graph);
    for (const QString &id : {QStringLiteral("n2"), QStringLiteral("n4")})
        QCOMPARE(after.value(id), before.value(id));
    for (const QString &id : {QStringLiteral("n1"), QStringLiteral("n3"), QStringLiteral("n5")})
        QVERIFY(after.value(id) != before.value(id));
    // The rebuild drops the selection.
    QVERIFY(tab->scene->selectedItems().isEmpty());
}

// With one node the circle layout returns before moving anything and posts no status message.
void TestMainWindowLayouts::circleNeedsTwoNodes()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    fillGraph(tab->graph, {{QStringLiteral("solo"), QPointF(0, 0)}});
    w.connectSceneItems(tab);
    // Clearing first makes the empty-message check below mean that layoutCircle wrote nothing.
    w.statusBar()->clearMessage();
    w.layoutCircle();
    QVERIFY(w.statusBar()->currentMessage().isEmpty());
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("solo")).pos, QPointF(0, 0));
}

// An empty graph still counts as a run: grid and components both report their status messages.
void TestMainWindowLayouts::emptyGraphStillReports()
{
    MainWindow w;
    w.layoutGrid();
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Layout grille appliqué"));
    w.layoutComponents();
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Layout par composantes appliqué"));
    // Without any tab nothing happens.
    w.removeTabAt(0);
    w.statusBar()->clearMessage();
    w.layoutGrid();
    // forceLayout with no tab must post nothing either, whatever its arguments.
    w.forceLayout(1, 1, 1, 1, 1);
    QVERIFY(w.statusBar()->currentMessage().isEmpty());
}

// A zero iteration count still runs one pass, moves nodes and fits the view, but forceLayout posts
// no status message, unlike the menu command.
void TestMainWindowLayouts::forceLayoutSlot()
{
    MainWindow w;
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TabContext *tab = w.currentTab();
    spreadGraph(tab->graph);
    w.connectSceneItems(tab);
    tab->view->resetTransform();
    const auto before = nodePositions(tab->graph);
    w.statusBar()->clearMessage();
    w.forceLayout(0.75, 0.02, 0.005, 1.0, 0); // no iteration asked: one runs
    QVERIFY(nodePositions(tab->graph) != before);
    QVERIFY(w.statusBar()->currentMessage().isEmpty());
    QVERIFY(!tab->view->transform().isIdentity());
}

// The timeline's signals act on whichever tab is current at the time they are emitted, not on the
// tab that was current when the timeline was connected.
void TestMainWindowLayouts::timelineDrivesTheTabInFront()
{
    MainWindow w;
    TabContext *first = w.currentTab();
    w.addNewTab();
    TabContext *second = w.currentTab();
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime end(QDate(2024, 6, 30), QTime(0, 0), Qt::UTC);

    TimelineWidget *timeline = w.timelineWidget();
    // After addNewTab the second tab is current, so it gets the range and the first tab's filter
    // start stays invalid.
    emit timeline->rangeChanged(start, end);
    QCOMPARE(second->scene->filterStart(), start);
    QCOMPARE(second->scene->filterEnd(), end);
    QVERIFY(!first->scene->filterStart().isValid());

    const QDateTime t(QDate(2024, 3, 3), QTime(12, 0), Qt::UTC);
    emit timeline->instantChanged(t);
    QCOMPARE(second->scene->instant(), t);
    // Playback on switches the scene to Instant mode; off returns it to Range mode.
    emit timeline->playbackStateChanged(true);
    QCOMPARE(second->scene->timeMode(), int(GraphScene::Instant));
    emit timeline->playbackStateChanged(false);
    QCOMPARE(second->scene->timeMode(), int(GraphScene::Range));

    // Switching tabs: the bar now drives the other one.
    w.tabWidget()->setCurrentIndex(w.tabIndexOf(first));
    emit timeline->rangeChanged(start, end);
    QCOMPARE(first->scene->filterStart(), start);
    // An invalid range turns the first tab's time filter Off, while the second keeps the Range it
    // had.
    emit timeline->rangeChanged(QDateTime(), QDateTime());
    QCOMPARE(first->scene->timeMode(), int(GraphScene::Off));
    QCOMPARE(second->scene->timeMode(), int(GraphScene::Range));

    // Connected once, whatever the number of tabs made since.
    w.addNewTab();
    // The third tab gets the instant, and the first is untouched; emitting once with three tabs
    // reaches one scene only.
    TabContext *third = w.currentTab();
    emit timeline->instantChanged(t);
    QCOMPARE(third->scene->instant(), t);
    QCOMPARE(first->scene->timeMode(), int(GraphScene::Off));
}

// The widget's line edit and button are found by type, so the test depends on the search widget
// holding exactly one of each it cares about.
void TestMainWindowLayouts::searchBarReachesTheWindow()
{
    MainWindow w;
    SearchWidget *search = w.searchWidget();
    auto *query = search->findChild<QLineEdit *>();
    auto *button = search->findChild<QPushButton *>();
    QVERIFY(query && button);
    // The padding around the query tests the trimming that is shown in the list's search field.
    query->setText(QStringLiteral("  8.8.8.8 "));
    button->click();
    // The request opens the current tab's list, filtered by the trimmed text.
    const QList<QDialog *> lists = w.findChildren<QDialog *>();
    // Exactly one dialog is a child of the window: the node list for the current tab.
    QCOMPARE(lists.size(), 1);
    QCOMPARE(lists.first()->windowTitle(), QStringLiteral("Liste des nœuds"));
    QCOMPARE(lists.first()->findChild<QLineEdit *>(QStringLiteral("searchEdit"))->text(),
             QStringLiteral("8.8.8.8"));

    // Without a tab the request is dropped.
    w.removeTabAt(0);
    button->click();
    // QTRY_VERIFY waits for the list to close with its tab; after that, a click with no tab opens
    // nothing.
    QTRY_VERIFY(w.findChildren<QDialog *>().isEmpty());
}

KALVIO_TEST(TestMainWindowLayouts)
#include "tst_mainwindowlayouts.moc"
