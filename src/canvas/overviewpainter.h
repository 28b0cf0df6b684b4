#pragma once

class GraphScene;
class QPainter;
class QRectF;

// Below a legible scale a tab's scene is drawn as an overview: the scene skips its items and
// paints them here in a few batched calls, a hundred thousand nodes in a few milliseconds.
// Relations are plain lines (parallel ones a short polyline along their curve), nodes their
// filled shape (a square once it is a few pixels wide), without labels, badges, arrow heads or
// outlines; the selection halo always shows. Background images, shapes and every other item
// are painted by themselves, in stacking order, under or over the graph by their z value.
namespace OverviewPainter {

// View scale (device pixels per scene unit) under which the overview is drawn: a 10-point
// label is then below 5 pixels high.
constexpr double kLegibleScale = 0.4;

// Paints what lies in `exposed` (scene coordinates); the painter carries the view transform.
void paint(QPainter *painter, const QRectF &exposed, GraphScene *scene);

} // namespace OverviewPainter
