#pragma once

#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QPointF>

class EdgeItem;
class GraphScene;
class QGraphicsItem;
class QWidget;

// Qt's searches for the items under the mouse, made among the items near it. Without an index
// (the graph scene has none) QGraphicsScene looks at every item of the scene for each of them,
// and sorts them all by stacking order again after any change of z value (a selected node is
// raised): at a hundred thousand nodes, a tenth of a second or more per press. Here the node and
// relation items come from the scene's own index (GraphScene::graphItemsIn) and the few others
// (images, shapes and their children) are looked at all; each is tested as Qt tests it and the
// result comes in Qt's stacking order, so that it is the list Qt would have made.
namespace SceneLookup {

// The items Qt's mouse handling finds under the cursor for an event from `widget` (a view's
// viewport, or none) at `screenPos` and `scenePos`: those whose shape meets the pixel under the
// cursor (the point itself without a view), topmost first. False when the search is one this
// does not make (a rotated or sheared view, a scene holding widgets, or graph items that are
// not the scene's own) and `items` is left as it was: only Qt's own search then gives the list.
bool itemsUnderMouse(GraphScene *scene, const QPoint &screenPos, const QPointF &scenePos, QWidget *widget,
                     QList<QGraphicsItem *> *items);

// QGraphicsScene::items(scenePos) (shapes, topmost first, no view transform); false as above.
bool itemsAt(GraphScene *scene, const QPointF &scenePos, QList<QGraphicsItem *> *items);

// A scene position in the coordinates of `item`, for an event from `widget`, as Qt maps it
// before it passes a mouse or context-menu event on (an item that ignores transformations is
// placed through the view).
QPointF itemPosition(const QGraphicsItem *item, const QPointF &scenePos, const QWidget *widget);

// The relation items whose shape meets `path` (scene coordinates), topmost first: those of
// QGraphicsScene::items(path, Qt::IntersectsItemShape, Qt::DescendingOrder); false as above.
bool relationItemsMeeting(GraphScene *scene, const QPainterPath &path, QList<EdgeItem *> *items);

} // namespace SceneLookup
