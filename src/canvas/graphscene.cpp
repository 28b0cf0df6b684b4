#include "graphscene.h"

#include "edgeitem.h"
#include "model/graph.h"
#include "model/editmerge.h"
#include "model/graphcheck.h"
#include "model/finitegeometry.h"
#include "model/regularfile.h"
#include "nodeitem.h"

#include "canvas/mapitem.h"
#include "canvas/overviewpainter.h"
#include "canvas/scenelookup.h"
#include "ui/tooltipsaswritten.h"

#include <QFontMetricsF>
#include <QEvent>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHelpEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QPalette>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimeZone>
#include <QToolTip>
#include <QTransform>
#include <QVarLengthArray>

// Qt's list of the items under the mouse, which its mouse handling fills by a search of every
// item when it finds it empty (see offerItemsUnderMouse).
#include <QtWidgets/private/qgraphicsscene_p.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

// Kinds of the items that this scene holds without rebuilding them.

const QColor kFallbackAxis(QStringLiteral("#6aa9ff"));

QDateTime startOfDayLike(const QDate &date, const QDateTime &like)
{
    if (like.timeSpec() == Qt::TimeZone)
        return date.startOfDay(like.timeZone());
    return date.startOfDay(like.timeSpec(), like.offsetFromUtc());
}

// A relation that gets an item, with its place among the relations joining the same nodes.
struct PendingEdge
{
    const Edge *edge;
    NodeItem *src;
    NodeItem *dst;
    int index;
    int count;
};

void numberParallelEdges(QVector<PendingEdge> &entries)
{
    // Relations grouped by the unordered pair of their end items (one item per node id), in
    // list order. Within a pair, the relations from the smaller id to the larger one are
    // numbered from 1, and so are those of the other direction: opposite relations bend to
    // opposite sides. Grouped by sorting: a hash of lists costs an allocation per relation.
    struct PairSlot
    {
        quintptr low;
        quintptr high;
        int index;
    };
    std::vector<PairSlot> pairSlots;
    pairSlots.reserve(size_t(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        const auto a = quintptr(entries[i].src);
        const auto b = quintptr(entries[i].dst);
        pairSlots.push_back({std::min(a, b), std::max(a, b), i});
    }
    std::sort(pairSlots.begin(), pairSlots.end(), [](const PairSlot &x, const PairSlot &y) {
        return std::tie(x.low, x.high, x.index) < std::tie(y.low, y.high, y.index);
    });
    for (size_t from = 0; from < pairSlots.size();) {
        size_t to = from + 1;
        while (to < pairSlots.size() && pairSlots[to].low == pairSlots[from].low && pairSlots[to].high == pairSlots[from].high)
            ++to;
        if (to - from == 1) { // alone between its nodes, by far the most common
            PendingEdge &e = entries[pairSlots[from].index];
            e.index = 1;
            e.count = 1;
            from = to;
            continue;
        }
        const PendingEdge &probe = entries[pairSlots[from].index];
        const NodeItem *first = probe.src->id() < probe.dst->id() ? probe.src : probe.dst;
        int forward = 0;
        int backward = 0;
        for (size_t k = from; k < to; ++k) {
            PendingEdge &e = entries[pairSlots[k].index];
            e.index = e.src == first ? ++forward : ++backward;
            e.count = int(to - from);
        }
        from = to;
    }
}

// Stands for "no item" in Qt's list of the items under the mouse: Qt searches every item again
// whenever that list is empty. It takes no mouse button and no hover, has no cursor, is no
// panel, widget or focus and is never in a scene, so Qt's handling of a list holding it alone
// is its handling of an empty one.
class NothingUnderMouse : public QGraphicsItem
{
public:
    NothingUnderMouse() { setAcceptedMouseButtons(Qt::NoButton); }
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

QGraphicsScenePrivate *qtSceneData(QGraphicsScene *scene)
{
    return static_cast<QGraphicsScenePrivate *>(QObjectPrivate::get(scene));
}

} // namespace

GraphScene::GraphScene(QObject *parent)
    : QGraphicsScene(parent),
      axisColor_(QColor::fromString(QStringLiteral("#55aaff"))),
      linkColor_(QColor::fromString(QStringLiteral("#55aaff"))),
      gridColor_(QColor::fromString(QStringLiteral("#246d6d"))),
      centerCrossColor_(QColor::fromString(QStringLiteral("#246d6d")))
{
    setItemIndexMethod(QGraphicsScene::NoIndex);
    connect(this, &QGraphicsScene::sceneRectChanged, this, &GraphScene::keepSceneRectDrawable);
}

void GraphScene::setGraph(Graph *graph)
{
    graph_ = graph;
}

// ---- Items ---------------------------------------------------------------------------------

void GraphScene::collectGroupVisibility()
{
    expandedGroups_.clear();
    bridgeEdges_.clear();
    if (!graph_)
        return;
    for (const Node &n : std::as_const(graph_->nodes)) {
        if (!n.isGroup || !n.expanded)
            continue;
        expandedGroups_.insert(n.id);
        for (const Attribute &a : n.attrs) {
            if (a.key.trimmed().toLower() != QLatin1String("bridge_edges"))
                continue;
            const QStringList parts = a.value.split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString &part : parts) {
                const QString id = part.trimmed();
                if (!id.isEmpty())
                    bridgeEdges_.insert(id);
            }
            break;
        }
    }
}

bool GraphScene::hasShownGroup(const Node &n) const
{
    return n.parentGroup.isEmpty() || expandedGroups_.contains(n.parentGroup);
}

NodeItem *GraphScene::makeNodeItem(const Node &n)
{
    auto *item = new NodeItem(n, nullptr);
    // Placed outside the scene: its first position is no move to report.
    item->setPos(n.pos);
    item->setAnchored(n.anchored);
    item->setFlag(QGraphicsItem::ItemIsMovable, !n.anchored);
    addItem(item);
    nodeItems_.insert(n.id, item);
    nodeOrder_.append(item);
    return item;
}

EdgeItem *GraphScene::makeEdgeItem(NodeItem *src, NodeItem *dst, const Edge &e, int index, int count)
{
    // Numbered before it enters the scene, so that its route is built once.
    auto *item = new EdgeItem(src, dst, e, nullptr);
    item->setParallel(index, count);
    item->setZValue(index * 0.001 - 1.0);
    addItem(item);
    edgeItems_.append(item);
    EdgeItem *&first = edgeIndex_[e.id];
    if (!first)
        first = item;
    return item;
}

void GraphScene::rebuildItems()
{
    deleteGraphItems();
    emit contentChanged();

    if (!graph_)
        return;

    // Expanded groups show their members; their bridge relations stay hidden.
    collectGroupVisibility();

    nodeItems_.reserve(graph_->nodes.size());
    nodeOrder_.reserve(graph_->nodes.size());
    const qint64 toMake = graph_->nodes.size() + graph_->edges.size();
    qint64 made = 0;
    auto step = [&] {
        if (rebuildProgress_ && ++made % 4096 == 0)
            rebuildProgress_(made, toMake);
    };
    for (const Node &n : std::as_const(graph_->nodes)) {
        step();
        if (hasShownGroup(n))
            makeNodeItem(n);
    }

    // Relations whose two ends have items, in the graph's order.
    QVector<PendingEdge> pending;
    pending.reserve(graph_->edges.size());
    for (const Edge &e : std::as_const(graph_->edges)) {
        if (bridgeEdges_.contains(e.id))
            continue;
        NodeItem *src = nodeItems_.value(e.src);
        NodeItem *dst = nodeItems_.value(e.dst);
        if (src && dst)
            pending.append({&e, src, dst, 0, 1});
    }
    numberParallelEdges(pending);

    edgeItems_.reserve(pending.size());
    edgeIndex_.reserve(pending.size());
    made = graph_->nodes.size() + (graph_->edges.size() - pending.size());
    for (const PendingEdge &p : std::as_const(pending)) {
        step();
        makeEdgeItem(p.src, p.dst, *p.edge, p.index, p.count);
    }

    applyTimeAndTypeFilter();
    if (const RebuildCheck &check = rebuildCheck())
        check(*graph_);
}

void GraphScene::dropEdgeItem(EdgeItem *item)
{
    const auto it = edgeIndex_.find(item->edge().id);
    if (it != edgeIndex_.end() && it.value() == item)
        edgeIndex_.erase(it);
    if (item->scene() == this)
        removeItem(item);
    delete item;
}

void GraphScene::dropNodeItem(NodeItem *item)
{
    const auto it = nodeItems_.find(item->id());
    if (it != nodeItems_.end() && it.value() == item)
        nodeItems_.erase(it);
    if (item->scene() == this)
        removeItem(item);
    delete item;
}

void GraphScene::renumberParallel(NodeItem *a, NodeItem *b)
{
    // Numbered as the rebuild numbers them, in the order the items were made.
    QVarLengthArray<EdgeItem *, 8> between;
    for (EdgeItem *e : a->edges()) {
        const bool joins = (e->sourceItem() == a && e->targetItem() == b)
                           || (e->sourceItem() == b && e->targetItem() == a);
        // A relation from a node to itself is listed twice at its node.
        if (joins && (a != b || !between.contains(e)))
            between.append(e);
    }
    const NodeItem *first = a->id() < b->id() ? a : b;
    const int count = int(between.size());
    int forward = 0;
    int backward = 0;
    for (EdgeItem *e : between) {
        const int index = e->sourceItem() == first ? ++forward : ++backward;
        if (e->parallelIndex() == index && e->parallelCount() == count)
            continue;
        e->setParallel(index, count);
        e->setZValue(index * 0.001 - 1.0);
        e->update();
    }
}

void GraphScene::refreshNodeItem(NodeItem *item, const Node &n)
{
    // Shown while it follows the record, so that its relations are routed as when made.
    item->setVisible(true);
    if (item->isAnchored())
        item->setAnchored(false);
    item->moveQuietly(n.pos);
    item->setNode(n);
    item->setFlag(QGraphicsItem::ItemIsMovable, !n.anchored);
    item->refreshToolTip();
}

void GraphScene::updateItems(const SceneChange &change)
{
    if (!graph_)
        return;
    emit contentChanged();

    // A change of a group node may show or hide members and bridges.
    for (const QString &id : change.nodes) {
        const auto found = graph_->nodes.constFind(id);
        const NodeItem *item = nodeItems_.value(id);
        if ((found != graph_->nodes.cend() && found->isGroup) || (item && item->node().isGroup)) {
            collectGroupVisibility();
            break;
        }
    }

    // The items that would go: past a share of the scene, making the others again costs less.
    qint64 leaving = 0;
    for (const QString &id : change.edges) {
        if (edgeIndex_.contains(id) && !graph_->edges.contains(id))
            ++leaving;
    }
    for (const QString &id : change.nodes) {
        const NodeItem *item = nodeItems_.value(id);
        const auto found = graph_->nodes.constFind(id);
        if (item && (found == graph_->nodes.cend() || !hasShownGroup(*found)))
            leaving += 1 + item->edges().size();
    }
    if (removingCostsMore(leaving, nodeOrder_.size() + edgeItems_.size())) {
        rebuildItems();
        return;
    }

    const qint64 toDo = change.nodes.size() + change.edges.size();
    qint64 done = 0;
    auto step = [&] {
        if (rebuildProgress_ && ++done % 512 == 0)
            rebuildProgress_(done, toDo);
    };

    // Pairs of nodes whose relations are numbered again, by id: an item may go meanwhile.
    QSet<std::pair<QString, QString>> pairs;
    auto notePair = [&pairs](const EdgeItem *e) {
        if (e->sourceItem() && e->targetItem())
            pairs.insert({e->sourceItem()->id(), e->targetItem()->id()});
    };
    // Pointers of the items that went, sorted once they are all known: the lists of items are
    // then thinned in one pass each.
    std::vector<const void *> gone;
    bool polished = false;
    auto polishOnce = [&] {
        // Removing an item still waiting for its polish costs a look through all of them.
        if (!polished)
            polishPendingItems();
        polished = true;
    };
    // Items kept and given their new record: removing and adding an item costs Qt a pass
    // over all of the scene's items, refreshing it does not.
    QVector<EdgeItem *> refreshedEdges;
    QVector<NodeItem *> refreshedNodes;

    for (const QString &id : change.edges) {
        step();
        EdgeItem *item = edgeIndex_.value(id);
        if (!item)
            continue;
        const auto found = graph_->edges.constFind(id);
        if (found != graph_->edges.cend() && !bridgeEdges_.contains(id) && item->sourceItem()
            && item->targetItem() && item->sourceItem()->id() == found->src
            && item->targetItem()->id() == found->dst) {
            item->setEdge(*found);
            refreshedEdges.append(item);
            continue;
        }
        polishOnce();
        notePair(item);
        gone.push_back(static_cast<const void *>(item));
        dropEdgeItem(item);
    }
    for (const QString &id : change.nodes) {
        step();
        NodeItem *item = nodeItems_.value(id);
        if (!item)
            continue;
        const auto found = graph_->nodes.constFind(id);
        if (found != graph_->nodes.cend() && hasShownGroup(*found)) {
            refreshNodeItem(item, *found);
            refreshedNodes.append(item);
            continue;
        }
        polishOnce();
        // Each relation item leaves the lists of both its ends as it goes.
        while (!item->edges().isEmpty()) {
            EdgeItem *e = item->edges().constLast();
            notePair(e);
            gone.push_back(static_cast<const void *>(e));
            dropEdgeItem(e);
        }
        gone.push_back(static_cast<const void *>(item));
        dropNodeItem(item);
    }
    if (!gone.empty()) {
        std::sort(gone.begin(), gone.end());
        // Compared as addresses only: the items are deleted.
        auto wentAway = [&gone](const auto *item) {
            return std::binary_search(gone.cbegin(), gone.cend(), static_cast<const void *>(item));
        };
        edgeItems_.removeIf(wentAway);
        nodeOrder_.removeIf(wentAway);
        refreshedEdges.removeIf(wentAway);
    }

    // New items, made as the rebuild makes them; shown or hidden once all are there.
    QVector<NodeItem *> newNodes;
    for (const QString &id : change.nodes) {
        const auto found = graph_->nodes.constFind(id);
        if (found != graph_->nodes.cend() && !nodeItems_.contains(id) && hasShownGroup(*found))
            newNodes.append(makeNodeItem(*found));
    }
    QVector<EdgeItem *> newEdges;
    // A relation is routed between shown ends only: hidden ends are shown while it is made,
    // so that it lies where a rebuild puts it when they show again.
    QVector<NodeItem *> unhidden;
    auto showForRoute = [&unhidden](NodeItem *end) {
        if (!end->isVisible()) {
            end->setVisible(true);
            unhidden.append(end);
        }
    };
    // Items are made for the relations the change names only: a relation of a node that gains
    // an item must be named (SceneChange).
    for (const QString &id : change.edges) {
        const auto found = graph_->edges.constFind(id);
        if (found == graph_->edges.cend() || bridgeEdges_.contains(id) || edgeIndex_.contains(id))
            continue;
        NodeItem *src = nodeItems_.value(found->src);
        NodeItem *dst = nodeItems_.value(found->dst);
        if (!src || !dst)
            continue;
        showForRoute(src);
        showForRoute(dst);
        EdgeItem *item = makeEdgeItem(src, dst, *found, 1, 1);
        notePair(item);
        newEdges.append(item);
    }
    for (const auto &[a, b] : std::as_const(pairs)) {
        NodeItem *src = nodeItems_.value(a);
        NodeItem *dst = nodeItems_.value(b);
        if (src && dst)
            renumberParallel(src, dst);
    }
    for (NodeItem *end : std::as_const(unhidden))
        end->setVisible(false);

    auto showEdge = [this](EdgeItem *item) {
        item->setVisible(showsEdge(item->edge()) && item->sourceItem() && item->targetItem()
                         && item->sourceItem()->isVisible() && item->targetItem()->isVisible());
    };
    for (NodeItem *item : std::as_const(newNodes))
        item->setVisible(showsNode(graph_->nodes.value(item->id())));
    for (NodeItem *item : std::as_const(refreshedNodes))
        item->setVisible(showsNode(item->node()));
    for (EdgeItem *item : std::as_const(newEdges))
        showEdge(item);
    for (EdgeItem *item : std::as_const(refreshedEdges))
        showEdge(item);
    if (!refreshedNodes.isEmpty()) {
        // Their relations follow them: shown with them, routed to their new place and size.
        const double pixel = EdgeItem::viewPixelSize(this);
        for (NodeItem *node : std::as_const(refreshedNodes)) {
            for (EdgeItem *e : node->edges()) {
                showEdge(e);
                e->placeLabelNear(pixel);
            }
        }
    }

    if (const RebuildCheck &check = rebuildCheck())
        check(*graph_);
}

bool GraphScene::removingCostsMore(qint64 leaving, qint64 sceneItems)
{
    // Making one item costs about as much as this many items' worth of passes over Qt's lists
    // (kalvio_bench edit: a rebuild of 300,000 items against removing a tenth of them).
    constexpr qint64 kPassesPerItemMade = 15000;
    return leaving > 0 && leaving * sceneItems > kPassesPerItemMade * (sceneItems - leaving);
}

namespace {

GraphScene::RebuildCheck &installedRebuildCheck()
{
    static GraphScene::RebuildCheck check = [] {
        GraphScene::RebuildCheck debugCheck;
#ifndef NDEBUG
        // A debug build says at once which change left the graph broken.
        debugCheck = [](const Graph &graph) {
            for (const QString &problem : checkGraph(graph))
                qWarning("graph check: %s", qPrintable(problem));
        };
#endif
        return debugCheck;
    }();
    return check;
}

} // namespace

void GraphScene::setRebuildCheck(RebuildCheck check)
{
    installedRebuildCheck() = std::move(check);
}

const GraphScene::RebuildCheck &GraphScene::rebuildCheck()
{
    return installedRebuildCheck();
}

void GraphScene::polishPendingItems()
{
    static const bool canPolish = metaObject()->indexOfMethod("_q_polishItems()") >= 0;
    if (canPolish)
        QMetaObject::invokeMethod(this, "_q_polishItems", Qt::DirectConnection);
}

void GraphScene::untieGraphItems()
{
    // Deleted in Qt's order, a relation item would look for itself in the lists of both its
    // ends (a third of the time of deleting 300,000 items): the ties go first, in two passes.
    for (EdgeItem *e : std::as_const(edgeItems_)) {
        e->endItemGone(e->sourceItem());
        e->endItemGone(e->targetItem());
    }
    for (NodeItem *n : std::as_const(nodeOrder_))
        n->forgetEdges();
}

void GraphScene::tearDown()
{
    invalidateGrid();
    polishPendingItems();
    untieGraphItems();
    clearItemTables();
    clear();
    emit contentChanged();
}

void GraphScene::deleteGraphItems()
{
    invalidateGrid();
    if (nodeOrder_.isEmpty() && edgeItems_.isEmpty())
        return;
    // Items still waiting for the scene's deferred polish are looked up linearly on removal.
    polishPendingItems();
    // Deleted one by one, each item costs Qt a search through its list of top-level items
    // once an edit has removed items from the middle of it (a rebuild after edits took 18 s
    // at 100,000 nodes). clear() deletes from the front of that list in one pass: the other
    // items (images, shapes) step out meanwhile and come back in their stacking order.
    QList<QGraphicsItem *> others;
    const QList<QGraphicsItem *> all = items();
    if (all.size() != nodeOrder_.size() + edgeItems_.size()) {
        QSet<QGraphicsItem *> kept;
        QRectF area;
        for (QGraphicsItem *item : all) {
            if (item->parentItem() || item->type() == NodeItem::Type || item->type() == EdgeItem::Type)
                continue;
            kept.insert(item);
            area |= item->sceneBoundingRect();
        }
        const QList<QGraphicsItem *> stacked =
            area.isNull() ? QList<QGraphicsItem *>()
                          : items(area, Qt::IntersectsItemBoundingRect, Qt::AscendingOrder);
        for (QGraphicsItem *item : stacked) {
            if (kept.remove(item))
                others.append(item);
        }
        others.append(QList<QGraphicsItem *>(kept.cbegin(), kept.cend()));
    }
    for (QGraphicsItem *item : std::as_const(others))
        removeItem(item);
    untieGraphItems();
    clearItemTables();
    clear();
    for (QGraphicsItem *item : std::as_const(others))
        addItem(item);
}

bool GraphScene::writeEdit(const RecordWrite &write)
{
    if (editWriter_)
        return editWriter_(write);
    return graph_ && write(*graph_).isEmpty();
}

QString GraphScene::nodeGoneText(const Node &node)
{
    return tr("Le nœud « %1 » a été supprimé pendant son édition : modification non appliquée.")
        .arg(node.label.isEmpty() ? node.id : node.label);
}

QString GraphScene::edgeGoneText(const Edge &edge)
{
    return tr("La relation « %1 » a été supprimée pendant son édition : modification non appliquée.")
        .arg(edge.label.isEmpty() ? edge.id : edge.label);
}

QString GraphScene::mediaGoneText(const Node &node, const Media &media)
{
    return tr("Le média « %1 » du nœud « %2 » a été remplacé ou supprimé pendant son édition : "
              "modification non appliquée.")
        .arg(media.name, node.label.isEmpty() ? node.id : node.label);
}

QString GraphScene::edgeEndGoneText(const Edge &edge, const QString &end)
{
    return tr("Le nœud « %1 », choisi comme extrémité de la relation « %2 », n’existe plus : modification "
              "non appliquée.")
        .arg(end, edge.label.isEmpty() ? edge.id : edge.label);
}

GraphScene::RecordWrite GraphScene::edgeEditWrite(const Edge &before, const Edge &unchanged, const Edge &edited)
{
    return [before, unchanged, edited](Graph &graph) {
        QString end;
        switch (writeEdgeEdit(graph, before, unchanged, edited, &end)) {
        case EdgeEditWrite::Written:
            return QString();
        case EdgeEditWrite::RelationGone:
            return edgeGoneText(before);
        case EdgeEditWrite::EndGone:
            break;
        }
        return edgeEndGoneText(before, end);
    };
}

void GraphScene::applyGraphPositions()
{
    if (!graph_)
        return;
    QSet<const NodeItem *> moved;
    for (NodeItem *item : std::as_const(nodeOrder_)) {
        const auto it = graph_->nodes.constFind(item->id());
        if (it == graph_->nodes.cend() || item->pos() == it->pos)
            continue;
        // Filled again once after all the moves, rather than moved item by item.
        invalidateGrid();
        if (item->moveQuietly(it->pos))
            moved.insert(item);
    }
    if (moved.isEmpty())
        return;
    emit contentChanged();
    const double pixel = EdgeItem::viewPixelSize(this);
    for (EdgeItem *edge : std::as_const(edgeItems_)) {
        if (moved.contains(edge->sourceItem()) || moved.contains(edge->targetItem())) {
            edge->updatePath();
            // Labels follow in the same pass: a relation out of sight, or drawn as an
            // overview, is not painted and would leave its label behind.
            edge->placeLabelNear(pixel);
        }
    }
}

// ---- Spatial index -------------------------------------------------------------------------

QRectF GraphScene::gridRect(const QGraphicsItem *item)
{
    // The graph's items are top-level and never turned nor scaled.
    return item->boundingRect().translated(item->pos()).adjusted(-kIndexMargin, -kIndexMargin,
                                                                  kIndexMargin, kIndexMargin);
}

void GraphScene::invalidateGrid()
{
    if (!grid_.isValid())
        return;
    grid_.invalidate();
    // Until it is filled again no item tells its old place: the whole view is drawn anew.
    emit contentChanged();
}

void GraphScene::ensureGrid()
{
    if (grid_.isValid())
        return;
    grid_.startFilling();
    // In the order the items entered the scene: the nodes of a rebuild, then its relations.
    for (NodeItem *item : std::as_const(nodeOrder_)) {
        if (item && item->scene() == this)
            grid_.insert(item->gridEntry(), item, gridRect(item));
    }
    for (EdgeItem *item : std::as_const(edgeItems_)) {
        if (item && item->scene() == this)
            grid_.insert(item->gridEntry(), item, gridRect(item));
    }
}

void GraphScene::graphItemsIn(const QRectF &area, QVector<NodeItem *> *nodes, QVector<EdgeItem *> *edges,
                              double maxSide)
{
    ensureGrid();
    // An area over most of the graph: all of them, from the tables, in that order already
    // (the callers look at each item's extent anyway; the search would cost more).
    const QRectF bounds = grid_.bounds();
    const QRectF common = area & bounds;
    if (grid_.size() == nodeOrder_.size() + edgeItems_.size()
        && common.width() * common.height() >= 0.5 * bounds.width() * bounds.height()) {
        if (nodes)
            *nodes = nodeOrder_;
        if (edges)
            *edges = edgeItems_;
        return;
    }
    std::vector<const GridEntry *> found;
    grid_.visit(area, [&found](const GridEntry &e) { found.push_back(&e); }, maxSide);
    grid_.sortByOrder(found);
    for (const GridEntry *e : found) {
        if (e->item->type() == NodeItem::Type) {
            if (nodes)
                nodes->append(static_cast<NodeItem *>(e->item));
        } else if (edges) {
            edges->append(static_cast<EdgeItem *>(e->item));
        }
    }
}

void GraphScene::visitGraphItemsIn(const QRectF &area, const std::function<void(QGraphicsItem *)> &visit)
{
    ensureGrid();
    grid_.visit(area, [&visit](const GridEntry &e) { visit(e.item); });
}

int GraphScene::graphItemCount()
{
    ensureGrid();
    return grid_.size();
}

QRectF GraphScene::drawableItemsBoundingRect() const
{
    QRectF bounds;
    for (QGraphicsItem *item : items()) {
        const QRectF r = item->sceneBoundingRect();
        if (!finiteRect(r))
            continue;
        const QRectF united = bounds | r;
        if (finiteRect(united))
            bounds = united;
    }
    return bounds;
}

void GraphScene::keepSceneRectDrawable(const QRectF &rect)
{
    if (finiteRect(rect))
        return;
    // Qt's rectangle only grows: it starts again from the items a view can show.
    qtSceneData(this)->growingItemsBoundingRect = drawableItemsBoundingRect();
}

QList<QGraphicsItem *> GraphScene::otherTopLevelItems()
{
    // Without an index Qt hands out its own list of items, shared, not a copy.
    const QList<QGraphicsItem *> all = items(Qt::AscendingOrder);
    // Only the graph's items: none other, whatever came and went. Qt's list is not kept then,
    // or Qt would copy its hundreds of thousands of items at the next one added (a paste).
    if (all.size() == nodeOrder_.size() + edgeItems_.size()) {
        itemsSeen_.clear();
        otherItems_.clear();
        return otherItems_;
    }
    if (all.constData() == itemsSeen_.constData() && all.size() == itemsSeen_.size())
        return otherItems_;
    itemsSeen_ = all;
    otherItems_.clear();
    for (QGraphicsItem *item : all) {
        // The kind first: it is read from the item itself, its parent from Qt's data beside it,
        // a second look into memory for each of the graph's hundreds of thousands of items.
        const int kind = item->type();
        if (kind == NodeItem::Type || kind == EdgeItem::Type || item->parentItem())
            continue;
        otherItems_.append(item);
    }
    return otherItems_;
}

void GraphScene::itemEntered(QGraphicsItem *item, GridEntry &entry)
{
    if (grid_.isValid())
        grid_.insert(entry, item, gridRect(item));
}

void GraphScene::followSceneChange(QGraphicsItem *item, GridEntry &entry, QGraphicsItem::GraphicsItemChange change)
{
    if (change != QGraphicsItem::ItemSceneChange && change != QGraphicsItem::ItemSceneHasChanged)
        return;
    // Before the change the item is still in the scene it leaves, after it in the one it entered.
    auto *gs = qobject_cast<GraphScene *>(item->scene());
    if (!gs)
        return;
    if (change == QGraphicsItem::ItemSceneChange)
        gs->itemLeaving(entry);
    else
        gs->itemEntered(item, entry);
}

void GraphScene::itemLeaving(GridEntry &entry)
{
    if (!grid_.contains(entry))
        return;
    update(entry.rect);
    grid_.remove(entry);
}

void GraphScene::itemExtentChanged(QGraphicsItem *item, GridEntry &entry)
{
    if (!grid_.contains(entry))
        return;
    const QRectF before = entry.rect;
    if (grid_.move(entry, gridRect(item)))
        update(before);
}

void GraphScene::noteDrawnBy(QPainter *painter, QWidget *viewport)
{
    // Qt's drawing of the items of a view is where the scene learns that the view is up to
    // date: until then, once the whole scene was marked for a repaint, it drops every item's
    // change. Drawing no item through it says the same.
    QGraphicsScene::drawItems(painter, 0, nullptr, nullptr, viewport);
}

void GraphScene::setOverview(bool on)
{
    if (on == overview_)
        return;
    overview_ = on;
    // Items smaller than this are skipped by the scene's own drawing: all of them.
    setMinimumRenderSize(on ? 1e30 : 0.0);
}

bool GraphScene::event(QEvent *event)
{
    // One pass over the labels, rather than one connection to the application per item.
    if (event->type() == QEvent::ApplicationPaletteChange) {
        const QPalette palette = QGuiApplication::palette();
        for (NodeItem *item : std::as_const(nodeOrder_))
            item->onAppPaletteChanged(palette);
        for (EdgeItem *item : std::as_const(edgeItems_))
            item->setLabelColor(palette.color(QPalette::WindowText));
    }
    return QGraphicsScene::event(event);
}

void GraphScene::nodeItemMoved(const NodeItem *item, const QPointF &pos)
{
    if (!graph_ || nodeItems_.value(item->id()) != item)
        return;
    // A position never creates a node.
    const auto it = graph_->nodes.find(item->id());
    if (it != graph_->nodes.end())
        it->pos = pos;
}

NodeItem *GraphScene::nodeItem(const QString &id) const
{
    return nodeItems_.value(id, nullptr);
}

EdgeItem *GraphScene::edgeItem(const QString &id) const
{
    return edgeIndex_.value(id, nullptr);
}

void GraphScene::edgeIdChanged(EdgeItem *item, const QString &oldId)
{
    // Rare (editors keep ids): the scans below keep "the first item with that id" exact.
    if (!item || item->edge().id == oldId || !edgeItems_.contains(item))
        return;
    if (edgeIndex_.value(oldId) == item) {
        edgeIndex_.remove(oldId);
        for (EdgeItem *e : std::as_const(edgeItems_)) {
            if (e && e->edge().id == oldId) {
                edgeIndex_.insert(oldId, e);
                break;
            }
        }
    }
    const QString &newId = item->edge().id;
    EdgeItem *current = edgeIndex_.value(newId, nullptr);
    if (!current || edgeItems_.indexOf(item) < edgeItems_.indexOf(current))
        edgeIndex_.insert(newId, item);
}

QStringList GraphScene::nodeIds() const
{
    return nodeItems_.keys();
}

void GraphScene::clearItemTables()
{
    invalidateGrid();
    nodeItems_.clear();
    nodeOrder_.clear();
    edgeItems_.clear();
    edgeIndex_.clear();
}

MapItem *GraphScene::addBackgroundImage(const QString &path, const QPointF &pos)
{
    const QImage image = readImageFile(path);
    if (image.isNull())
        return nullptr;
    const QPixmap pixmap = QPixmap::fromImage(image);
    auto *item = new MapItem(nullptr);
    item->setPixmap(pixmap);
    item->setImagePath(path);
    addItem(item);
    item->setPos(pos);
    item->setZValue(-10000);
    emit contentChanged();
    return item;
}

SceneSelectionSummary summarizeSceneSelection(QGraphicsScene *scene)
{
    SceneSelectionSummary s;
    if (!scene)
        return s;
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    for (const QGraphicsItem *item : selected) {
        switch (item->type()) {
        case NodeItem::Type: ++s.selectedNodes; break;
        case EdgeItem::Type: ++s.selectedEdges; break;
        case MapItem::Type: ++s.selectedMaps; break;
        default: break;
        }
    }
    if (auto *graphScene = qobject_cast<GraphScene *>(scene)) {
        // The tables know the graph's items and the scene keeps the few others apart: a pass
        // over every item of a large graph at every change of the selection would be the
        // slowest part of an edit.
        s.hasNodes = !graphScene->nodeItemsInOrder().isEmpty();
        s.hasEdges = !graphScene->edgeItems().isEmpty();
        const QList<QGraphicsItem *> others = graphScene->otherTopLevelItems();
        s.hasMaps = std::any_of(others.cbegin(), others.cend(),
                                [](const QGraphicsItem *item) { return item->type() == MapItem::Type; });
        return s;
    }
    const QList<QGraphicsItem *> all = scene->items();
    for (const QGraphicsItem *item : all) {
        switch (item->type()) {
        case NodeItem::Type: s.hasNodes = true; break;
        case EdgeItem::Type: s.hasEdges = true; break;
        case MapItem::Type: s.hasMaps = true; break;
        default: break;
        }
        if (s.hasNodes && s.hasEdges && s.hasMaps)
            break;
    }
    return s;
}

// ---- Visibility ----------------------------------------------------------------------------

void GraphScene::setNodeTypeVisible(const QString &type, bool visible)
{
    if (visible)
        hiddenNodeTypes_.remove(type);
    else
        hiddenNodeTypes_.insert(type);
    if (!batchUpdate_)
        refreshVisibility();
}

void GraphScene::setEdgeTypeVisible(const QString &type, bool visible)
{
    if (visible)
        hiddenEdgeTypes_.remove(type);
    else
        hiddenEdgeTypes_.insert(type);
    if (!batchUpdate_)
        refreshVisibility();
}

void GraphScene::refreshVisibility()
{
    if (graph_)
        applyTimeAndTypeFilter();
}

bool GraphScene::passesTimeFilter(const ValidityRange &v) const
{
    switch (timeMode_) {
    case Range:
        if (!filterStart_.isValid())
            return true;
        if (filterEnd_.isValid() && (v.start || v.end))
            return v.overlaps(filterStart_, filterEnd_);
        return true;
    case Instant:
        if (!instant_.isValid())
            return true;
        if (v.start && v.start->isValid() && instant_ < *v.start)
            return false;
        if (v.end && v.end->isValid() && instant_ > *v.end)
            return false;
        return true;
    default:
        return true;
    }
}

void GraphScene::applyTimeAndTypeFilter()
{
    if (!graph_)
        return;
    emit contentChanged();
    for (auto it = nodeItems_.cbegin(); it != nodeItems_.cend(); ++it) {
        NodeItem *item = it.value();
        if (!item)
            continue;
        const auto found = graph_->nodes.constFind(it.key());
        // The graph's record may be newer than the item's copy.
        const Node &n = found != graph_->nodes.constEnd() ? *found : item->node();
        item->setVisible(showsNode(n));
    }
    for (EdgeItem *item : std::as_const(edgeItems_)) {
        if (!item)
            continue;
        const bool shown = showsEdge(item->edge()) && item->sourceItem() && item->targetItem()
                           && item->sourceItem()->isVisible() && item->targetItem()->isVisible();
        item->setVisible(shown);
    }
}

bool GraphScene::showsNode(const Node &n) const
{
    return n.visible && !hiddenNodeTypes_.contains(n.type) && passesTimeFilter(n.validity);
}

bool GraphScene::showsEdge(const Edge &e) const
{
    return e.visible && !hiddenEdgeTypes_.contains(e.type) && passesTimeFilter(e.validity);
}

void GraphScene::setTimeRange(const QDateTime &start, const QDateTime &end)
{
    filterStart_ = start;
    filterEnd_ = end;
    if (start.isValid() && end.isValid()) {
        if (timeMode_ == Off)
            timeMode_ = Range;
    } else {
        timeMode_ = Off;
    }
    refreshVisibility();
}

void GraphScene::setInstant(const QDateTime &t)
{
    instant_ = t;
    if (t.isValid())
        timeMode_ = Instant;
    refreshVisibility();
}

void GraphScene::setTimeMode(int mode)
{
    timeMode_ = mode;
    refreshVisibility();
}

// ---- Timeline axis -------------------------------------------------------------------------

void GraphScene::setTimelineLayout(const QDateTime &start, const QDateTime &end,
                                   double pixelsPerDay, double axisY)
{
    timelineVisible_ = true;
    axisStart_ = start;
    axisEnd_ = end;
    pixelsPerDay_ = pixelsPerDay;
    axisY_ = axisY;
    update();
}

void GraphScene::setTimelineVisible(bool on)
{
    timelineVisible_ = on;
    update();
}

double GraphScene::xForDate(const QDateTime &d) const
{
    if (!axisStart_.isValid())
        return axisOriginX_;
    return axisOriginX_ + axisStart_.secsTo(d) / 86400.0 * pixelsPerDay_;
}

void GraphScene::setTimelineConnectorPen(double width, const QColor &color, int style)
{
    linkWidth_ = width > 0 ? width : 1.0;
    if (color.isValid())
        linkColor_ = color;
    linkStyle_ = style == 0 ? int(Qt::SolidLine) : style;
    update();
}

void GraphScene::setAxisColor(const QColor &c)
{
    axisColor_ = c;
    update();
}

void GraphScene::setTimelineThickness(double t)
{
    timelineThickness_ = t;
    update();
}

void GraphScene::setDayFontSize(int pt)
{
    dayFontSize_ = pt;
    update();
}

bool GraphScene::axisShown() const
{
    return timelineVisible_ && axisStart_.isValid() && axisEnd_.isValid();
}

QRectF GraphScene::axisHitArea() const
{
    return axisRect_.adjusted(-10, -12, 10, 12);
}

double GraphScene::axisBandHeight(double thickness)
{
    return qBound(22.0, 10.0 * thickness, 36.0);
}

QVector<GraphScene::AxisTick> GraphScene::axisTicks(const QDateTime &start, const QDateTime &end)
{
    QVector<AxisTick> ticks;
    if (!start.isValid() || !end.isValid())
        return ticks;
    const double days = start.secsTo(end) / 86400.0;
    const QDate first = start.date();
    const QDate last = end.date();
    if (days > 720) {
        for (QDate d(first.year(), 1, 1); d <= last; d = d.addYears(1))
            ticks.append({d, QString::number(d.year())});
    } else if (days > 180) {
        for (QDate d(first.year(), first.month(), 1); d <= last; d = d.addMonths(1))
            ticks.append({d, d.toString(QStringLiteral("MM-yyyy"))});
    } else if (days > 28) {
        // Sunday on or before the start.
        for (QDate d = first.addDays(-(first.dayOfWeek() % 7)); d <= last; d = d.addDays(7))
            ticks.append({d, d.toString(QStringLiteral("dd-MM"))});
    } else {
        for (QDate d = first; d <= last; d = d.addDays(1))
            ticks.append({d, d.toString(QStringLiteral("dd-MM"))});
    }
    return ticks;
}

double GraphScene::gridDrawnStep(const QRectF &rect, int g)
{
    // Every k-th line past kMaxGridLines, k chosen so that the lines drawn stay on the grid.
    const double across = std::max(rect.width(), rect.height()) / g;
    const double k = across > kMaxGridLines ? std::ceil(across / kMaxGridLines) : 1.0;
    return g * k;
}

QVector<QLineF> GraphScene::gridLines(const QRectF &rect, int g)
{
    QVector<QLineF> lines;
    if (g < 2)
        return lines;
    if (!finiteRect(rect))
        return lines;
    const double step = gridDrawnStep(rect, g);
    const double left = std::floor(rect.left() / step) * step;
    const double right = std::ceil(rect.right() / step) * step;
    const double top = std::floor(rect.top() / step) * step;
    const double bottom = std::ceil(rect.bottom() / step) * step;
    const int columns = int(std::llround((right - left) / step));
    const int rows = int(std::llround((bottom - top) / step));
    lines.reserve(columns + rows + 2);
    for (int i = 0; i <= columns; ++i)
        lines.append(QLineF(left + i * step, top, left + i * step, bottom));
    for (int i = 0; i <= rows; ++i)
        lines.append(QLineF(left, top + i * step, right, top + i * step));
    return lines;
}

// ---- Grid and centre cross -----------------------------------------------------------------

void GraphScene::setGridVisible(bool on)
{
    gridVisible_ = on;
    update();
}

void GraphScene::setGridSize(int size)
{
    gridSize_ = size;
    update();
}

void GraphScene::setGridColor(const QColor &c)
{
    gridColor_ = c;
    update();
}

void GraphScene::setGridWidth(double w)
{
    gridWidth_ = w;
    update();
}

void GraphScene::setCenterCrossVisible(bool on)
{
    if (on == centerCrossVisible_)
        return;
    centerCrossVisible_ = on;
    update();
}

void GraphScene::setCenterCrossWidth(double w)
{
    if (w <= 0)
        w = 1.0;
    if (qFuzzyCompare(w, centerCrossWidth_))
        return;
    centerCrossWidth_ = w;
    update();
}

void GraphScene::setCenterCrossColor(const QColor &c)
{
    const QColor colour = c.isValid() ? c : QColor(255, 0, 0, 120);
    if (colour == centerCrossColor_)
        return;
    centerCrossColor_ = colour;
    update();
}

// ---- Drawing -------------------------------------------------------------------------------

void GraphScene::drawBackground(QPainter *painter, const QRectF &rect)
{
    QGraphicsScene::drawBackground(painter, rect);

    if (gridVisible_ && gridSize_ >= 2) {
        painter->save();
        QPen pen(gridColor_.isValid() ? gridColor_ : QColor(0, 0, 0, 40));
        pen.setCosmetic(true);
        pen.setWidthF(gridWidth_);
        painter->setPen(pen);
        painter->drawLines(gridLines(rect, gridSize_));
        painter->restore();
    }

    if (centerCrossVisible_) {
        painter->save();
        QPen pen(centerCrossColor_);
        pen.setCosmetic(true);
        pen.setWidthF(centerCrossWidth_ > 0 ? centerCrossWidth_ : 1.0);
        painter->setPen(pen);
        painter->drawLine(QLineF(0, rect.top(), 0, rect.bottom()));
        painter->drawLine(QLineF(rect.left(), 0, rect.right(), 0));
        painter->restore();
    }

    if (axisShown()) {
        painter->save();
        drawTimelineAxis(painter);
        painter->restore();
    }

    if (overview_)
        OverviewPainter::paint(painter, rect, this);
}

void GraphScene::drawTimelineAxis(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QColor base = axisColor_.isValid() ? axisColor_ : kFallbackAxis;
    QColor line = base;
    line.setAlpha(200);

    const double x1 = xForDate(axisStart_);
    const double x2 = xForDate(axisEnd_);
    QPen axisPen(line, qMax(timelineThickness_, 0.5), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    axisPen.setCosmetic(true);
    painter->setPen(axisPen);
    painter->drawLine(QPointF(x1 - 0.5, axisY_), QPointF(x2, axisY_));

    const double h = axisBandHeight(timelineThickness_);
    axisRect_ = QRectF(x1, axisY_ - h / 2.0, x2 - x1, h);

    painter->setBrush(line);
    painter->drawPolygon(QPolygonF({QPointF(x2, axisY_), QPointF(x2 - 12, axisY_ - 8),
                                    QPointF(x2 - 12, axisY_ + 8)}));

    QFont font = painter->font();
    font.setPointSize(qMax(dayFontSize_, 6));
    font.setWeight(QFont::Bold);
    const QVector<AxisTick> ticks = axisTicks(axisStart_, axisEnd_);
    for (const AxisTick &t : ticks)
        drawDateMarker(painter, t.date, t.label, line, font);
}

void GraphScene::drawDateMarker(QPainter *painter, const QDate &date, const QString &label,
                                const QColor &lineColor, const QFont &font)
{
    const double x = axisStart_.isValid()
                         ? axisOriginX_
                               + axisStart_.secsTo(startOfDayLike(date, axisStart_)) / 86400.0
                                     * pixelsPerDay_
                         : axisOriginX_;
    painter->save();
    QPen dotPen(lineColor);
    dotPen.setCosmetic(true);
    painter->setPen(dotPen);
    painter->setBrush(lineColor);
    painter->drawEllipse(QPointF(x, axisY_), markerRadius_, markerRadius_);

    painter->translate(x, axisY_ - 8);
    painter->rotate(-45);
    painter->setFont(font);
    const QFontMetricsF fm(font);
    const QRectF textRect = fm.boundingRect(label);
    const double w = textRect.width();
    const double h = textRect.height();
    const double W = w + 2 * 8;
    const double H = h + 2 * 4;
    painter->setPen(QPen(QColor(255, 255, 255, 40), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(QColor(30, 30, 30, 220));
    painter->drawRoundedRect(QRectF(-W / 2.0, -H, W, H), 6, 6, Qt::AbsoluteSize);
    painter->setPen(Qt::white);
    painter->drawText(QRectF(-W / 2.0 + 8, -H + 4, w, h), Qt::AlignCenter, label);
    painter->restore();
}

void GraphScene::drawForeground(QPainter *painter, const QRectF &rect)
{
    QGraphicsScene::drawForeground(painter, rect);
    if (!axisShown() || !graph_)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor colour = linkColor_;
    if (!colour.isValid())
        colour = axisColor_.isValid() ? axisColor_ : kFallbackAxis;
    const double width = linkWidth_ > 0 ? linkWidth_ : 1.0;
    QPen pen(colour, width, linkStyle_ == 0 ? Qt::DashLine : Qt::PenStyle(linkStyle_),
             Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(width <= 1.0);
    QColor dot = axisColor_.isValid() ? axisColor_ : kFallbackAxis;
    dot.setAlpha(140);

    for (const Node &n : std::as_const(graph_->nodes)) {
        if (!n.validity.start || !n.validity.start->isValid())
            continue;
        const double ax = xForDate(*n.validity.start);
        const QPointF p = n.pos;
        if (std::abs(ax - p.x()) + std::abs(axisY_ - p.y()) < 5000) {
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawLine(QPointF(ax, axisY_), p);
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(dot);
        painter->drawEllipse(QPointF(ax, axisY_), 2.5, 2.5);
    }
    painter->restore();
}

// ---- Events --------------------------------------------------------------------------------

void GraphScene::offerItemsUnderMouse(const QPoint &screenPos, const QPointF &scenePos, QWidget *widget)
{
    QGraphicsScenePrivate *d = qtSceneData(this);
    // Qt searches only when the list is empty (it empties it as each mouse event comes in).
    // Modal panels change what Qt makes of an empty list: Kalvio makes none, Qt handles them.
    if (!d->cachedItemsUnderMouse.isEmpty() || !d->modalPanels.isEmpty())
        return;
    QList<QGraphicsItem *> items;
    if (!SceneLookup::itemsUnderMouse(this, screenPos, scenePos, widget, &items))
        return;
    if (items.isEmpty()) {
        if (!nothingUnderMouse_)
            nothingUnderMouse_ = std::make_unique<NothingUnderMouse>();
        items.append(nothingUnderMouse_.get());
    }
    d->cachedItemsUnderMouse = items;
}

bool GraphScene::movesLookUnderMouse(Qt::MouseButtons buttons)
{
    const QGraphicsScenePrivate *d = qtSceneData(this);
    // A move without a button is a hover when some item takes hover events; otherwise, when
    // some item has a cursor of its own, the view looks for it under the mouse.
    if (!d->allItemsIgnoreHoverEvents)
        return buttons == Qt::NoButton;
    return !d->allItemsUseDefaultCursor;
}

void GraphScene::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    // On X11 the menu opens at a right press and takes its release: an axis drag that press
    // started would never see its end.
    draggingAxis_ = false;
    QList<QGraphicsItem *> atPoint;
    const bool empty = SceneLookup::itemsAt(this, event->scenePos(), &atPoint)
                           ? atPoint.isEmpty()
                           : !itemAt(event->scenePos(), QTransform());
    if (empty) {
        emit backgroundContextMenuRequested(event->screenPos());
        event->accept();
        return;
    }
    QList<QGraphicsItem *> under;
    if (!SceneLookup::itemsUnderMouse(this, event->screenPos(), event->scenePos(), event->widget(), &under)) {
        QGraphicsScene::contextMenuEvent(event);
        return;
    }
    // As QGraphicsScene passes it on: to each item under the cursor, topmost first, until one
    // takes it.
    event->ignore();
    for (QGraphicsItem *item : std::as_const(under)) {
        event->setPos(SceneLookup::itemPosition(item, event->scenePos(), event->widget()));
        event->accept();
        if (!sendEvent(item, event) || event->isAccepted())
            break;
    }
}

void GraphScene::helpEvent(QGraphicsSceneHelpEvent *event)
{
    // The tip of the topmost item under the mouse that has one (the scene holds no widget).
    QList<QGraphicsItem *> under;
    if (!SceneLookup::itemsUnderMouse(this, event->screenPos(), event->scenePos(), event->widget(), &under)) {
        const auto *view = event->widget() ? qobject_cast<QGraphicsView *>(event->widget()->parentWidget()) : nullptr;
        under = items(event->scenePos(), Qt::IntersectsItemShape, Qt::DescendingOrder,
                      view ? view->viewportTransform() : QTransform());
    }
    QString tip;
    for (const QGraphicsItem *item : std::as_const(under)) {
        tip = item->toolTip();
        if (!tip.isEmpty())
            break;
    }
    QToolTip::showText(tip.isEmpty() ? QPoint() : event->screenPos(), toolTipAsWritten(tip, event->screenPos()),
                       event->widget());
    event->setAccepted(!tip.isEmpty());
}

void GraphScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (axisShown() && axisHitArea().contains(event->scenePos())) {
        draggingAxis_ = true;
        dragOffset_ = event->scenePos() - QPointF(axisOriginX_, axisY_);
        event->accept();
        return;
    }
    // A right press only leads to a context menu. Qt would clear the selection on empty
    // ground (and the view would start a rubber band), leaving the background menu's
    // selection entries with nothing to act on; accepted here, nothing changes.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    // With a grabber, Qt hands it the press without a search.
    if (!mouseGrabberItem())
        offerItemsUnderMouse(event->screenPos(), event->scenePos(), event->widget());
    QGraphicsScene::mousePressEvent(event);
    emit selectionChangedWithItems();
}

void GraphScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // A move with no button held: the release went elsewhere (a menu, another window), so the
    // drag is over and this is an ordinary move.
    if (draggingAxis_ && event->buttons() == Qt::NoButton)
        draggingAxis_ = false;
    if (draggingAxis_) {
        axisY_ = event->scenePos().y() - dragOffset_.y();
        axisOriginX_ = event->scenePos().x() - dragOffset_.x();
        update();
        event->accept();
        return;
    }
    if (!mouseGrabberItem() && movesLookUnderMouse(event->buttons()))
        offerItemsUnderMouse(event->screenPos(), event->scenePos(), event->widget());
    QGraphicsScene::mouseMoveEvent(event);
}

void GraphScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (draggingAxis_) {
        draggingAxis_ = false;
        event->accept();
        return;
    }
    // The last button up ends the grab, and Qt then sends hover events from under the mouse.
    if (mouseGrabberItem() && event->buttons() == Qt::NoButton && !qtSceneData(this)->allItemsIgnoreHoverEvents)
        offerItemsUnderMouse(event->screenPos(), event->scenePos(), event->widget());
    QGraphicsScene::mouseReleaseEvent(event);
}

void GraphScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (timelineVisible_ && axisHitArea().contains(event->scenePos())) {
        emit timelineCustomizationRequested();
        event->accept();
        return;
    }
    // Qt handles it as a press (a press, when another item took the last one).
    if (!mouseGrabberItem())
        offerItemsUnderMouse(event->screenPos(), event->scenePos(), event->widget());
    QGraphicsScene::mouseDoubleClickEvent(event);
}
