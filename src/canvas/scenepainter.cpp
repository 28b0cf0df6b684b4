/*
 * Draws a graph scene's items for a view that paints the scene itself, and asks for repaints of
 * the places those items leave. paintExposedItems looks up the node and relation items in the
 * scene's index for the exposed area and adds every other top-level item. It sorts them all into
 * one list by z value and paints it: the other items go through paintTree with their children, and
 * the graph's items are painted directly. repaintPlaceBefore belongs in an item's itemChange, so
 * that repaintPlaceOf still finds the item in its old place.
 */
#include "scenepainter.h"

#include "edgeitem.h"
#include "graphscene.h"
#include "nodeitem.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QRegion>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <tuple>
#include <vector>

namespace ScenePainter {

QList<QGraphicsItem *> otherItems(GraphScene *scene)
{
    QList<QGraphicsItem *> others = scene->otherTopLevelItems();
    // Stable, so that items of equal z keep the order otherTopLevelItems gives; paintExposedItems
    // then uses their index here to break ties.
    std::stable_sort(others.begin(), others.end(),
                     [](const QGraphicsItem *a, const QGraphicsItem *b) { return a->zValue() < b->zValue(); });
    return others;
}

void repaintPlaceOf(QGraphicsItem *item)
{
    QGraphicsScene *scene = item ? item->scene() : nullptr;
    if (!scene || !item->isVisible())
        return;
    // The item's own bounds and its children's, both mapped to the scene, so a child reaching
    // outside its parent is repainted too.
    scene->update(item->sceneBoundingRect() | item->mapRectToScene(item->childrenBoundingRect()));
}

void repaintPlaceBefore(QGraphicsItem *item, QGraphicsItem::GraphicsItemChange change)
{
    switch (change) {
    case QGraphicsItem::ItemPositionChange:
    case QGraphicsItem::ItemTransformChange:
    case QGraphicsItem::ItemRotationChange:
    case QGraphicsItem::ItemScaleChange:
    case QGraphicsItem::ItemTransformOriginPointChange:
    case QGraphicsItem::ItemSceneChange:
    case QGraphicsItem::ItemVisibleChange:
        // Qt sends each of these before applying the change, so the rectangle asked for is still
        // the old place.
        repaintPlaceOf(item);
        break;
    default:
        break;
    }
}

void paintTree(QPainter *painter, QGraphicsItem *item, const QTransform &view)
{
    if (!item->isVisible())
        return;
    const QList<QGraphicsItem *> children = item->childItems();
    for (QGraphicsItem *child : children) {
        // Children stacked behind their parent are painted first, so the parent covers them.
        if (child->flags() & QGraphicsItem::ItemStacksBehindParent)
            paintTree(painter, child, view);
    }
    if (!(item->flags() & QGraphicsItem::ItemHasNoContents)) {
        QStyleOptionGraphicsItem option;
        option.state = QStyle::State_None;
        if (item->isEnabled())
            option.state |= QStyle::State_Enabled;
        if (item->isSelected())
            option.state |= QStyle::State_Selected;
        option.rect = item->boundingRect().toAlignedRect();
        option.exposedRect = item->boundingRect();
        // Saved and restored around each item, so that one item's transform and opacity do not
        // reach its siblings.
        painter->save();
        painter->setWorldTransform(item->sceneTransform() * view);
        painter->setOpacity(item->effectiveOpacity());
        item->paint(painter, &option, nullptr);
        painter->restore();
    }
    for (QGraphicsItem *child : children) {
        if (!(child->flags() & QGraphicsItem::ItemStacksBehindParent))
            paintTree(painter, child, view);
    }
}

void paintExposedItems(QPainter *painter, const QRegion &exposed, GraphScene *scene, QWidget *widget)
{
    if (!painter || !scene || exposed.isEmpty())
        return;
    const QTransform view = painter->worldTransform();
    bool invertible = false;
    const QTransform toScene = view.inverted(&invertible);
    // A transform that cannot be inverted, such as a zero scale, gives no scene area, and nothing
    // is painted.
    if (!invertible)
        return;
    // Qt widens each item's area on the view by a pixel before the exposure test.
    const QRectF area = toScene.mapRect(QRectF(exposed.boundingRect().adjusted(-2, -2, 2, 2)));
    QVector<NodeItem *> nodes;
    QVector<EdgeItem *> edges;
    scene->graphItemsIn(area, &nodes, &edges);

    struct Drawn
    {
        double z;
        int group; // the other items before the graph's among equal z values
        quint32 order;
        QGraphicsItem *item;
    };
    std::vector<Drawn> drawn;
    drawn.reserve(size_t(nodes.size() + edges.size()));
    // Qt's test: the item shown, not transparent, its bounding rectangle on the view met by the
    // exposed region. The graph's items are top-level and only moved.
    auto take = [&](QGraphicsItem *item, quint32 order) {
        if (!item || !item->isVisible() || item->opacity() < 0.001)
            return;
        // Only the position is added: a node at (100, 50) with bounds (-10, -10, 20, 20) covers
        // (90, 40, 20, 20) in the scene.
        const QRectF bounds = item->boundingRect().translated(item->pos());
        const QRect onView = view.mapRect(bounds).toAlignedRect().adjusted(-1, -1, 1, 1);
        if (exposed.intersects(onView))
            drawn.push_back({item->zValue(), 1, order, item});
    };
    for (NodeItem *item : std::as_const(nodes))
        take(item, item ? item->gridEntry().order : 0);
    for (EdgeItem *item : std::as_const(edges))
        take(item, item ? item->gridEntry().order : 0);
    const QList<QGraphicsItem *> others = otherItems(scene);
    // The other items are taken whatever the exposed area, and paintTree paints them with their
    // children.
    for (qsizetype i = 0; i < others.size(); ++i)
        drawn.push_back({others.at(i)->zValue(), 0, quint32(i), others.at(i)});
    // By z, then the other items before the graph's, then by order: a shape at z 0 is painted
    // under a node at z 0, and a shape at z 1 over it.
    std::sort(drawn.begin(), drawn.end(), [](const Drawn &a, const Drawn &b) {
        return std::tie(a.z, a.group, a.order) < std::tie(b.z, b.group, b.order);
    });

    QStyleOptionGraphicsItem option;
    for (const Drawn &d : drawn) {
        QGraphicsItem *item = d.item;
        if (d.group == 0) {
            paintTree(painter, item, view);
            continue;
        }
        // As Qt paints a top-level item when the view does not save the painter's state.
        const QRectF bounds = item->boundingRect();
        option.state = QStyle::State_None;
        if (item->isEnabled())
            option.state |= QStyle::State_Enabled;
        if (item->isSelected())
            option.state |= QStyle::State_Selected;
        option.rect = bounds.toRect();
        option.exposedRect = bounds;
        // Set rather than saved, since each graph item sets it again; the view transform is put
        // back after the loop.
        painter->setWorldTransform(QTransform::fromTranslate(item->x(), item->y()) * view);
        painter->setOpacity(item->effectiveOpacity());
        item->paint(painter, &option, widget);
    }
    painter->setWorldTransform(view);
    painter->setOpacity(1.0);
}

} // namespace ScenePainter
