#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <Qt>

class QDialog;
class QGraphicsScene;
class QPainterPath;
class QPen;
class QWidget;
struct Graph;

// The map preview: the filtered tile mosaic with a pin for each geolocated node that falls on
// it, the node labels in badges and the relations between pinned nodes as curves. A snapshot:
// the graph is read once while the window is built and never written.

// z values of the preview's items.
constexpr double kMapImageZ = -1000.0;
constexpr double kRelationCurveZ = 6.0;
constexpr double kArrowHeadZ = 7.0;
constexpr double kRelationLabelZ = 25.0;
constexpr double kNodeLabelZ = 30.0;

// What the preview is built from.
struct OsmPreviewContent
{
    QImage image;
    // World pixel (at `zoom`) of the image's top left corner.
    QPointF origin;
    int zoom = 0;
    bool placeNodes = true;
    bool ignoreAnchored = true;
    const Graph *graph = nullptr;
};

// The attribution the tile service's licence asks for wherever its tiles are shown.
QString osmAttributionText();

// Fills `scene` (rect = the image) with the map, the markers and the relations. Returns the
// number of markers placed.
int fillOsmPreviewScene(QGraphicsScene *scene, const OsmPreviewContent &content);

// The window "OpenStreetMap — aperçu" over a scene filled as above, with the attribution in the
// map's corner: non-modal tool window,
// deleted when closed, shown at 900 × 700 before this returns.
QDialog *openOsmPreview(const OsmPreviewContent &content, QWidget *parent);

// An arrow head (filled in the pen's colour, 12 scene units long) at fraction `t` of `path`,
// pointing along it; none where the path has no length there.
void makeArrowHead(const QPainterPath &path, const QPen &pen, QGraphicsScene *scene, double t);
// A label badge (white text on a dark rounded box, constant size on screen) at `anchor`,
// shifted by `alignment` and `offset` screen pixels; nothing for a blank text.
void makeEdgeLabel(QGraphicsScene *scene, const QString &text, const QPointF &anchor,
                   Qt::Alignment alignment, double z, double offset);
// The pins' size factor on a screen of `logicalDpi`: dpi / 96, never below 0.9.
double markerScaleForDpi(double logicalDpi);
