#pragma once

class GraphScene;
class QPainter;
class QRectF;

// Below a legible scale a large scene (GraphView::frameDrawingItems) is drawn as an overview:
// the scene skips its items, and those in the exposed area are painted here in a few batched
// calls, a hundred thousand nodes in a few milliseconds. What the analyst set still shows:
// relations are lines in their colour and width (parallel ones a short polyline along their
// curve), dashed without a direction, with their arrow heads once a head is a few pixels long
// and the halo of a hypothesis; nodes are their filled shape (a square while only a few pixels
// wide), drawn as their item draws its body (outline, image, dashed outline and halo of a
// hypothesis) once they are larger; dimmed items keep their opacity, hidden ones stay hidden,
// and the selection halo always shows. Labels and badges are left out. Background images,
// shapes and every other item are painted by themselves, in stacking order, under or over the
// graph by their z value.
namespace OverviewPainter {

// View scale (device pixels per scene unit) under which the overview is drawn: a 10-point
// label is then below 5 pixels high.
constexpr double kLegibleScale = 0.4;

// Paints what lies in `exposed` (scene coordinates); the painter carries the view transform.
void paint(QPainter *painter, const QRectF &exposed, GraphScene *scene);

} // namespace OverviewPainter
