#include "mainwindow.h"

#include "app/longtaskprogress.h"
#include "canvas/edgeitem.h"
#include "model/editmerge.h"
#include "model/graphlayouts.h"
#include "model/graphoperations.h"
#include "canvas/graphscene.h"
#include "canvas/graphview.h"
#include "canvas/nodeitem.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <QStatusBar>

#include <cmath>

bool MainWindow::isLargeGraph(const Graph &graph) const
{
    return graph.nodes.size() + graph.edges.size() >= largeGraphRecords_;
}

bool MainWindow::allNodesAtOrigin(const TabContext *tab)
{
    if (!tab || tab->graph.nodes.isEmpty())
        return false;
    for (const Node &n : tab->graph.nodes) {
        // A coordinate that is not a number counts as away from the origin.
        if (!(std::abs(n.pos.x()) <= 1e-12) || !(std::abs(n.pos.y()) <= 1e-12))
            return false;
    }
    return true;
}

namespace {

// A graph of one node shows it at the origin. Returns the node's id when it had to move.
QString moveLoneNodeToOrigin(Graph &graph)
{
    if (graph.nodes.size() != 1 || graph.nodes.begin()->pos == QPointF(0, 0))
        return QString();
    Node &only = *graph.nodes.begin();
    only.pos = QPointF(0, 0);
    return only.id;
}

// The view of a scene whose items are being made or replaced draws nothing meanwhile (the
// window around it goes on painting): a picture of half the items would be thrown away, and
// drawing it would fill the scene's index for them each time. It draws once at the end.
class ViewPaused
{
public:
    explicit ViewPaused(QAbstractScrollArea *view) : viewport_(view ? view->viewport() : nullptr)
    {
        if (viewport_ && viewport_->updatesEnabled())
            viewport_->setUpdatesEnabled(false);
        else
            viewport_ = nullptr;
    }
    ~ViewPaused()
    {
        if (viewport_)
            viewport_->setUpdatesEnabled(true);
    }
    ViewPaused(const ViewPaused &) = delete;
    ViewPaused &operator=(const ViewPaused &) = delete;

private:
    QPointer<QWidget> viewport_;
};

} // namespace

void MainWindow::connectSceneItems(TabContext *tab)
{
    if (!tab)
        tab = currentTab();
    markTabChanged(tab);
    refreshSceneItems(tab);
}

void MainWindow::refreshSceneItems(TabContext *tab)
{
    if (!tab || !tab->scene)
        return;

    // A lone node is placed before the rebuild, so its item is built once, at the origin.
    moveLoneNodeToOrigin(tab->graph);
    rebuildAndWire(tab);
    afterItemsShown(tab);
}

void MainWindow::showChanges(TabContext *tab, const SceneChange &change)
{
    if (!tab)
        tab = currentTab();
    if (!tab)
        return;
    markTabChanged(tab);
    if (!tab->scene)
        return;
    SceneChange shown = change;
    // A lone node goes to the origin, as after a rebuild.
    const QString moved = moveLoneNodeToOrigin(tab->graph);
    if (!moved.isEmpty())
        shown.nodes.insert(moved);
    GraphScene *scene = tab->scene;
    // Each item that goes costs a pass over the scene's list of items (Qt keeps no other):
    // about a second for ten thousand of them among 300,000. Nothing to cancel once started.
    LongTaskProgress window(this, tr("Affichage du graphe"), false, &tab->graph, layoutProgressDelay());
    const qint64 sceneItems = scene->nodeItemsInOrder().size() + scene->edgeItems().size();
    const qint64 touched = qint64(shown.nodes.size()) * 5 + shown.edges.size();
    // A large graph's rebuild takes about a second, and so does touching as many items as it
    // has records when each of them costs a pass over as many.
    if (touched * sceneItems > qint64(largeGraphRecords_) * largeGraphRecords_)
        window.showNow(tr("Mise à jour de l'affichage…"));
    const QString updating = tr("Mise à jour de l'affichage");
    scene->setRebuildProgress([&](qint64 done, qint64 total) { window.update(updating, done, total); });
    {
        const ViewPaused paused(tab->view);
        scene->updateItems(shown);
    }
    scene->setRebuildProgress({});
    afterItemsShown(tab);
}

SceneChange MainWindow::nodeDeletionChange(const Graph &graph, const QSet<QString> &ids)
{
    SceneChange change;
    change.nodes = ids;
    QSet<QString> groups;
    for (const QString &id : ids) {
        const auto it = graph.nodes.constFind(id);
        if (it != graph.nodes.cend() && it->isGroup)
            groups.insert(id);
    }
    if (groups.isEmpty())
        return change;
    // A deleted group lets its members go: hidden ones come out with their relations.
    QSet<QString> members;
    for (const Node &n : graph.nodes) {
        if (groups.contains(n.parentGroup) && !ids.contains(n.id))
            members.insert(n.id);
    }
    change.nodes.unite(members);
    change.edges = touchingEdgeIds(graph, members);
    return change;
}

SceneChange MainWindow::groupChange(const Graph &graph, const QSet<QString> &ids)
{
    SceneChange change;
    change.nodes = ids;
    change.edges = touchingEdgeIds(graph, ids);
    return change;
}

void MainWindow::showNewPositions(TabContext *tab)
{
    if (!tab || !tab->scene)
        return;
    moveLoneNodeToOrigin(tab->graph);
    // The items were built from this graph, whose nodes only moved.
    tab->scene->clearSelection();
    tab->scene->applyGraphPositions();
    afterItemsShown(tab);
}

void MainWindow::afterItemsShown(TabContext *tab)
{
    // A graph that has never been laid out goes on a circle: the tab given here, wherever it
    // stands among the tabs. Once per call, so nodes that cannot move (all anchored) do not
    // bring the layout back without end.
    if (tab->graph.nodes.size() > 1 && !placingAutomatically_ && allNodesAtOrigin(tab)) {
        const QScopedValueRollback<bool> once(placingAutomatically_, true);
        runLayout(tab, circleLayout, tr("Layout cercle appliqué"), false);
    }

    updateActionStates();
}


void MainWindow::rebuildAndWire(TabContext *tab)
{
    GraphScene *scene = tab->scene;
    const ViewPaused paused(tab->view);
    // A graph of many thousand records takes seconds to draw anew: past the delay a window
    // says so (nothing to cancel: the old items are gone by then).
    LongTaskProgress window(this, tr("Affichage du graphe"), false, &tab->graph, layoutProgressDelay());
    if (isLargeGraph(tab->graph))
        window.showNow(tr("Construction de l'affichage…"));
    const QString making = tr("Construction de l'affichage");
    scene->setRebuildProgress([&](qint64 done, qint64 total) { window.update(making, done, total); });
    // One selection change for the whole selection instead of one per deleted item.
    scene->clearSelection();
    scene->rebuildItems();
    scene->setRebuildProgress({});
}

void MainWindow::connectSceneRequests(TabContext *tab)
{
    // Once per tab: the scene passes on what its node and relation items ask for, whatever
    // rebuild made them. The scene dies with the tab before its record does, so the record can
    // be captured.
    GraphScene *scene = tab->scene;
    connect(scene, &GraphScene::positionCommitted, this,
            [this, tab](const QString &id, const QPointF &pos) { onNodePositionCommitted(tab, id, pos); });
    connect(scene, &GraphScene::nodeEdited, this, [this, tab](const Node &n) { onNodeItemEdited(tab, n); });
    // An editor of the canvas or of a list accepted: what came from outside meanwhile first.
    scene->setEditWriter([this, tab](const GraphScene::RecordWrite &write) { return writeEditAfterHeld(tab, write); });
    // Editing commands: deletion acts on the current tab, a clone on the emitting one.
    connect(scene, &GraphScene::nodeDeleteRequested, this, &MainWindow::onDeleteNodeRequested);
    connect(scene, &GraphScene::createNodeRequested, this, [this, tab](const Node &n) { cloneNode(tab, n); });
    // Project commands.
    connect(scene, &GraphScene::openInvestigationInNewTabRequested, this,
            &MainWindow::onOpenInvestigationInNewTab);
    // A node's attribute dialog wrote into this tab's graph: draw it anew.
    connect(scene, &GraphScene::itemsRebuildRequested, this, [this, tab] { connectSceneItems(tab); });
    // Group commands.
    connect(scene, &GraphScene::requestUngroup, this, &MainWindow::onRequestUngroup);
    connect(scene, &GraphScene::requestOpenGroupInNewTab, this, &MainWindow::onRequestOpenGroupTab);
    connect(scene, &GraphScene::requestExpandGroup, this, &MainWindow::onRequestExpandGroup);
    connect(scene, &GraphScene::requestCollapseGroup, this, &MainWindow::onRequestCollapseGroup);
    connect(scene, &GraphScene::addNodesToGroupRequested, this, &MainWindow::onAddNodesToGroupRequested);
    connect(scene, &GraphScene::requestListGroupNodes, this, &MainWindow::onRequestListGroupNodes);
    connect(scene, &GraphScene::requestListGroupEdges, this, &MainWindow::onRequestListGroupEdges);

    // Queued: the receivers run after the item's own event handling, and may rebuild the
    // items. By then the tab may be gone, so the record is checked again on delivery.
    const QPointer<GraphScene> guard(scene);
    connect(
        scene, &GraphScene::edgeEdited, this,
        [this, tab, guard](const Edge &e) {
            if (TabContext *live = liveTab(tab, guard))
                onEdgeItemEdited(live, e);
        },
        Qt::QueuedConnection);
    // Editing commands: the deletion is asked for on the current tab.
    connect(
        scene, &GraphScene::edgeDeleteRequested, this,
        [this, tab, guard](const QString &id) {
            if (liveTab(tab, guard))
                onDeleteEdgeRequested(id);
        },
        Qt::QueuedConnection);
}

TabContext *MainWindow::liveTab(TabContext *tab, const GraphScene *scene) const
{
    if (!scene || !tabs_.contains(tab) || tab->scene != scene)
        return nullptr;
    return tab;
}

void MainWindow::onNodePositionCommitted(TabContext *tab, const QString &id, const QPointF &pos)
{
    const auto it = tab->graph.nodes.find(id);
    if (it != tab->graph.nodes.end())
        it->pos = pos;
    markTabChanged(tab);
}

void MainWindow::onNodeItemEdited(TabContext *tab, const Node &n)
{
    const auto it = tab->graph.nodes.find(n.id);
    if (it == tab->graph.nodes.end()) {
        tab->graph.nodes.insert(n.id, n);
        showChanges(tab, {{n.id}, {}});
        return;
    }
    // What the node editor changes; position, visibility, group, hypothesis, investigation
    // link and coordinates stay as stored.
    Node &stored = *it;
    stored.label = n.label;
    stored.attrs = n.attrs;
    stored.type = n.type;
    stored.shape = n.shape;
    stored.color = n.color;
    stored.size = n.size;
    stored.mediaPath = n.mediaPath;
    stored.description = n.description;
    stored.validity = n.validity;
    stored.showLabel = n.showLabel;
    stored.anchored = n.anchored;
    stored.medias = n.medias;
    // Shown as any edit is: its tooltip and the type filters follow the record.
    showChanges(tab, {{n.id}, {}});
}

void MainWindow::onEdgeItemEdited(TabContext *tab, const Edge &e)
{
    // No relation names a node the tab no longer holds (deleted since the editor closed).
    if (const std::optional<QString> end = missingChosenEnd(tab->graph, tab->graph.edges.value(e.id, e), e)) {
        statusBar()->showMessage(GraphScene::edgeEndGoneText(e, *end), 5000);
        return;
    }
    tab->graph.edges.insert(e.id, e);
    // Its item follows the record: drawn between other ends when the editor gave some, and
    // shown or hidden as the type and time filters say of its new type and validity.
    showChanges(tab, {{}, {e.id}});
    statusBar()->showMessage(QStringLiteral("Relation %1 sauvegardée").arg(e.id), 2000);
}
