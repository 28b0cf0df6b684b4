#pragma once

#include <QGraphicsItem>
#include <QList>

class GraphScene;
class QPainter;
class QRegion;
class QTransform;
class QWidget;

// Drawing of a graph scene's items by a view that draws the scene itself rather than through
// Qt, which visits every item of the scene for every picture (GraphView does so for a large
// scene): only the items that reach into the exposed area are looked at, found through the
// scene's index, and painted in Qt's order and as Qt paints them.
namespace ScenePainter {

// The scene's top-level items that are not node or relation items (background images, shapes,
// drawing previews), by z value, the earlier added first among equal ones.
QList<QGraphicsItem *> otherItems(GraphScene *scene);

// Asks for a repaint of where an item and its children are, before they move, change their
// extent or leave. Qt repaints an item's old place from the area it last painted the item in,
// and keeps none for the items a view draws itself.
void repaintPlaceOf(QGraphicsItem *item);
// For an item's itemChange: repaints its place before the changes that take it from there.
void repaintPlaceBefore(QGraphicsItem *item, QGraphicsItem::GraphicsItemChange change);

// Paints an item and its children as a view would; `view` is the view's transform.
void paintTree(QPainter *painter, QGraphicsItem *item, const QTransform &view);

// Paints every item that reaches into `exposed` (device coordinates), the node and relation
// items looked up in the scene's index; the painter carries the view transform and is left
// with it. `widget` is the viewport, handed to the items' paint().
void paintExposedItems(QPainter *painter, const QRegion &exposed, GraphScene *scene, QWidget *widget);

} // namespace ScenePainter
