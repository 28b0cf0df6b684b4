#include "scenelookup.h"

#include "edgeitem.h"
#include "graphscene.h"
#include "nodeitem.h"

#include <QGraphicsView>
#include <QWidget>

// The stacking order and the item flags Qt's searches read (siblingIndex: the order of insertion
// among siblings, as changed by stackBefore), so that the lists made here are Qt's to the item.
#include <QtWidgets/private/qgraphicsitem_p.h>

#include <algorithm>
#include <vector>

namespace SceneLookup {

namespace {

// Qt widens a rectangle of no width or no height before testing it.
QRectF widenedForLookup(QRectF rect)
{
    if (!rect.width())
        rect.adjust(-0.00001, 0, 0.00001, 0);
    if (!rect.height())
        rect.adjust(0, -0.00001, 0, 0.00001);
    return rect;
}

// What a search tests each item against, as Qt's point, rectangle and path searches do: the
// item's bounding rectangle first, then its shape.
struct Probe
{
    enum Kind { Point, Rect, Path };
    Kind kind = Point;
    QPointF point;
    QRectF rect;
    QPainterPath path;
    // The view's transform, which places the items that ignore transformations.
    QTransform device;
    // Set when an item is met that Qt tests otherwise (a widget's window frame counts).
    mutable bool unsupported = false;

    // The scene area that any item found reaches into.
    QRectF area() const
    {
        switch (kind) {
        case Point: return QRectF(point, QSizeF(1, 1));
        case Rect: return widenedForLookup(rect);
        case Path: return widenedForLookup(path.controlPointRect());
        }
        return QRectF();
    }

    bool meets(const QGraphicsItem *item) const
    {
        if (item->isWidget()) {
            unsupported = true;
            return false;
        }
        const QRectF bounds = widenedForLookup(item->boundingRect());
        const QGraphicsItemPrivate *d = QGraphicsItemPrivate::get(item);
        if (d->itemIsUntransformable()) {
            const QTransform toItem = device * item->deviceTransform(device).inverted();
            QPainterPath probe;
            switch (kind) {
            case Point: {
                const QPointF p = toItem.map(point);
                if (!bounds.contains(p))
                    return false;
                probe.addRect(QRectF(p, QSizeF(1, 1)));
                break;
            }
            case Rect: {
                const QRectF r = toItem.mapRect(rect);
                if (!r.intersects(bounds))
                    return false;
                probe.addRect(r);
                break;
            }
            case Path:
                probe = toItem.map(path);
                if (!probe.intersects(bounds))
                    return false;
                break;
            }
            return item->collidesWithPath(probe, Qt::IntersectsItemShape);
        }
        const QTransform scene = item->sceneTransform();
        const bool translated = scene.type() <= QTransform::TxTranslate;
        const QRectF sceneBounds = translated ? bounds.translated(scene.dx(), scene.dy()) : scene.mapRect(bounds);
        switch (kind) {
        case Point: {
            if (!sceneBounds.intersects(QRectF(point, QSizeF(1, 1))))
                return false;
            const QPointF p = translated ? QPointF(point.x() - scene.dx(), point.y() - scene.dy())
                                         : scene.inverted().map(point);
            return item->contains(p);
        }
        case Rect: {
            if (!rect.intersects(sceneBounds))
                return false;
            QPainterPath r;
            r.addRect(rect);
            if (translated)
                r.translate(-scene.dx(), -scene.dy());
            else
                r = scene.inverted().map(r);
            return item->collidesWithPath(r, Qt::IntersectsItemShape);
        }
        case Path: {
            if (!path.intersects(sceneBounds))
                return false;
            const QPainterPath p = translated ? path.translated(-scene.dx(), -scene.dy()) : scene.inverted().map(path);
            return item->collidesWithPath(p, Qt::IntersectsItemShape);
        }
        }
        return false;
    }
};

// Qt's walk of one item and its children, in ascending stacking order: the children stacked
// behind it, the item, the others; hidden and transparent ones left out as Qt leaves them out.
void collectTree(QGraphicsItem *item, const Probe &probe, QList<QGraphicsItem *> *found, qreal parentOpacity = 1.0)
{
    const QGraphicsItemPrivate *d = QGraphicsItemPrivate::get(item);
    if (!d->visible)
        return;
    const qreal opacity = d->combineOpacityFromParent(parentOpacity);
    const bool transparent = QGraphicsItemPrivate::isOpacityNull(opacity);
    const bool hasChildren = !d->children.isEmpty();
    if (transparent && (!hasChildren || d->childrenCombineOpacity()))
        return;
    const bool clips = d->flags & (QGraphicsItem::ItemClipsChildrenToShape | QGraphicsItem::ItemContainsChildrenInShape);
    bool taken = !transparent;
    if (taken) {
        taken = probe.meets(item);
        if (!taken && (!hasChildren || clips))
            return;
    }
    const QList<QGraphicsItem *> children = hasChildren ? item->childItems() : QList<QGraphicsItem *>();
    qsizetype i = 0;
    auto visitChild = [&](QGraphicsItem *child) {
        if (transparent && !(child->flags() & QGraphicsItem::ItemIgnoresParentOpacity))
            return;
        collectTree(child, probe, found, opacity);
    };
    for (; i < children.size() && (children.at(i)->flags() & QGraphicsItem::ItemStacksBehindParent); ++i)
        visitChild(children.at(i));
    if (taken)
        found->append(item);
    for (; i < children.size(); ++i)
        visitChild(children.at(i));
}

// The number of items in `item`'s tree: itself and its children, at every depth.
qsizetype treeSize(const QGraphicsItem *item)
{
    qsizetype n = 1;
    const QList<QGraphicsItem *> children = item->childItems();
    for (const QGraphicsItem *child : children)
        n += treeSize(child);
    return n;
}

// Whether every item of the scene is one of its node and relation items (top-level,
// childless, indexed) or one of the others with their children: any other (a graph item
// outside the scene's tables, or one with children) and only Qt's search finds them all.
bool searchNearFindsAll(GraphScene *scene, const QList<QGraphicsItem *> &others)
{
    qsizetype known = scene->nodeItemsInOrder().size() + scene->edgeItems().size();
    for (const QGraphicsItem *other : others)
        known += treeSize(other);
    // Without an index Qt hands out its own list: no copy is made.
    return known == scene->items(Qt::AscendingOrder).size();
}

// The items `probe` meets, topmost first: the node and relation items the scene's index finds
// in its area, and every other top-level item with its children. False when the index cannot
// stand for Qt's search (searchNearFindsAll).
bool collect(GraphScene *scene, const Probe &probe, QList<QGraphicsItem *> *items)
{
    const QList<QGraphicsItem *> others = scene->otherTopLevelItems();
    if (!searchNearFindsAll(scene, others))
        return false;
    std::vector<QGraphicsItem *> tops;
    const QRectF area = probe.area();
    scene->visitGraphItemsIn(area, [&](QGraphicsItem *item) {
        // A relation item has no children: one that cannot meet the area is left out whole.
        if (item->type() == EdgeItem::Type && !static_cast<const EdgeItem *>(item)->mayMeet(area))
            return;
        tops.push_back(item);
    });
    tops.insert(tops.end(), others.cbegin(), others.cend());
    // Qt's order of its top-level items: the flag, the z value, then the order of insertion.
    std::sort(tops.begin(), tops.end(), qt_notclosestLeaf);
    QList<QGraphicsItem *> found;
    for (QGraphicsItem *item : tops)
        collectTree(item, probe, &found);
    if (probe.unsupported)
        return false;
    std::reverse(found.begin(), found.end());
    *items = found;
    return true;
}

} // namespace

bool itemsUnderMouse(GraphScene *scene, const QPoint &screenPos, const QPointF &scenePos, QWidget *widget,
                     QList<QGraphicsItem *> *items)
{
    const auto *view = widget ? qobject_cast<const QGraphicsView *>(widget->parentWidget()) : nullptr;
    if (!view)
        return itemsAt(scene, scenePos, items);
    // The pixel under the cursor, as Qt takes it.
    const QRectF pixel(QPointF(widget->mapFromGlobal(screenPos)), QSizeF(1, 1));
    Probe probe;
    probe.kind = Probe::Rect;
    if (!view->isTransformed()) {
        probe.rect = pixel;
        return collect(scene, probe, items);
    }
    const QTransform viewTransform = view->viewportTransform();
    if (viewTransform.type() > QTransform::TxScale)
        return false;
    probe.rect = viewTransform.inverted().mapRect(pixel);
    probe.device = viewTransform;
    return collect(scene, probe, items);
}

bool itemsAt(GraphScene *scene, const QPointF &scenePos, QList<QGraphicsItem *> *items)
{
    Probe probe;
    probe.kind = Probe::Point;
    probe.point = scenePos;
    return collect(scene, probe, items);
}

QPointF itemPosition(const QGraphicsItem *item, const QPointF &scenePos, const QWidget *widget)
{
    const auto *view = widget ? qobject_cast<const QGraphicsView *>(widget->parentWidget()) : nullptr;
    if (!view || !QGraphicsItemPrivate::get(item)->itemIsUntransformable())
        return item->mapFromScene(scenePos);
    return item->deviceTransform(view->viewportTransform()).inverted().map(QPointF(view->mapFromScene(scenePos)));
}

bool relationItemsMeeting(GraphScene *scene, const QPainterPath &path, QList<EdgeItem *> *items)
{
    if (!searchNearFindsAll(scene, scene->otherTopLevelItems()))
        return false;
    Probe probe;
    probe.kind = Probe::Path;
    probe.path = path;
    const QRectF area = probe.area();
    std::vector<EdgeItem *> near;
    scene->visitGraphItemsIn(area, [&](QGraphicsItem *item) {
        if (item->type() == EdgeItem::Type && static_cast<const EdgeItem *>(item)->mayMeet(area))
            near.push_back(static_cast<EdgeItem *>(item));
    });
    QList<EdgeItem *> met;
    for (EdgeItem *edge : near) {
        // A relation item has no children: the walk of its tree is the item alone.
        QList<QGraphicsItem *> found;
        collectTree(edge, probe, &found);
        if (!found.isEmpty())
            met.append(edge);
    }
    std::sort(met.begin(), met.end(), [](const EdgeItem *a, const EdgeItem *b) { return qt_closestLeaf(a, b); });
    *items = met;
    return true;
}

} // namespace SceneLookup
