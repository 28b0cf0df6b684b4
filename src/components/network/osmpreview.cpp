/*
 * Builds the map preview: the tile image as a background pixmap, a pin for each geolocated node
 * that lands on it, and curves between pinned nodes, all in a zoomable tool window.
 * fillOsmPreviewScene sets the scene rect to the image and calls placeMarkers, which records each
 * placed node's scene position by id. drawRelations reads those positions, so only edges with a
 * pin at both ends are drawn. makeArrowHead and makeEdgeLabel add arrows and fixed-size badges,
 * stacked by the z constants with the map below everything.
 */
#include "osmpreview.h"

#include "canvas/canvasresources.h"
#include "canvas/mapmarkeritem.h"
#include "components/network/osmtiles.h"
#include "components/network/zoompanview.h"
#include "model/graph.h"
#include "model/mathconstants.h"
#include "model/regularfile.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGraphicsItemGroup>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QColor kDefaultMarkerColor(255, 140, 0);
const QColor kDefaultCurveColor(255, 255, 255, 180);

// The icon of a media path: a file named .svg drawn over 128 × 128 (a drawing only), any other
// file at its own size; null when unreadable. Many nodes share an icon, so each path is loaded once per preview.
class IconCache
{
public:
    // Every result, null ones included, is stored under the unresolved path, so an unreadable file
    // is tried only once per preview.
    QPixmap icon(const QString &path)
    {
        const auto it = icons_.constFind(path);
        if (it != icons_.cend())
            return it.value();
        // Resolved as the canvas does: built-in "resources:" icons and file URLs included. The
        // suffix says how the file is read, whatever it holds.
        const QString file = nodeImageFile(path);
        const bool drawing = QFileInfo(file).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
        const QPixmap loaded =
            QPixmap::fromImage(drawing ? readDrawingFile(file, QSize(128, 128)) : readImageFile(file));
        icons_.insert(path, loaded);
        return loaded;
    }

private:
    QHash<QString, QPixmap> icons_;
};

// Without a primary screen the scale is taken at 96 dpi, which gives 1.
double screenMarkerScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return markerScaleForDpi(screen ? screen->logicalDotsPerInch() : 96.0);
}

// P1 to P2 with one quadratic segment bulging 0.2 of the distance towards the normal (-dy, dx).
QPainterPath relationCurve(const QPointF &p1, const QPointF &p2)
{
    // For p1 (0,0) and p2 (100,0): length 100, unit normal (0,1), control (50,20), so the curve
    // bows 20 units towards +y. Swapping the ends flips the normal, so opposite edges between the
    // same nodes bow to opposite sides. The 1e-6 keeps l non-zero for coincident points; there the
    // control is the midpoint.
    const double dx = p2.x() - p1.x();
    const double dy = p2.y() - p1.y();
    const double l = std::sqrt(dx * dx + dy * dy + 1e-6);
    const double length = std::hypot(dx, dy);
    const QPointF control = (p1 + p2) / 2.0 + QPointF(-dy / l, dx / l) * 0.2 * length;
    QPainterPath path(p1);
    path.quadTo(control, p2);
    return path;
}

void placeMarkers(QGraphicsScene *scene, const OsmPreviewContent &content, QHash<QString, QPointF> *positions)
{
    const QRectF mapRect = scene->sceneRect();
    const double scale = screenMarkerScale();
    IconCache icons;
    for (const Node &node : content.graph->nodes) {
        if (!node.geoLat || !node.geoLon)
            continue;
        if (content.ignoreAnchored && node.anchored)
            continue;
        // The world pixel at the preview's zoom, minus the image's world origin, is the position
        // in the image, which is the scene's coordinate system.
        const QPointF p = latLonToWorldPixel(*node.geoLon, *node.geoLat, content.zoom, kTileSize) - content.origin;
        // Edges included: QRectF::contains would leave out the right and bottom borders. A
        // point no number places (a latitude of inf, or of 1e308 whose Mercator y is NaN) is on
        // no map: the test asks for the inside.
        if (!(p.x() >= mapRect.left() && p.x() <= mapRect.right() && p.y() >= mapRect.top()
              && p.y() <= mapRect.bottom()))
            continue;
        auto *marker = new MapMarkerItem;
        marker->setPos(p);
        marker->setColor(node.color.isValid() ? node.color : kDefaultMarkerColor);
        if (!node.mediaPath.isEmpty()) {
            const QPixmap icon = icons.icon(node.mediaPath);
            if (!icon.isNull())
                marker->setIcon(icon);
        }
        marker->setScaleFactor(scale);
        marker->setRadius(14.0);
        scene->addItem(marker);
        // AlignBottom with offset 50 puts the badge's bottom edge 50 screen pixels above the pin's
        // point.
        if (node.showLabel && !node.label.trimmed().isEmpty())
            makeEdgeLabel(scene, node.label, p, Qt::AlignHCenter | Qt::AlignBottom, kNodeLabelZ, 50.0);
        // Only placed nodes are entered. A duplicate id overwrites the earlier position, so the
        // count returned can be below the number of pins.
        positions->insert(node.id, p);
        scene->createItemGroup({marker});
    }
}

void drawRelations(QGraphicsScene *scene, const Graph &graph, const QHash<QString, QPointF> &positions)
{
    for (const Edge &edge : graph.edges) {
        const auto source = positions.constFind(edge.src);
        const auto target = positions.constFind(edge.dst);
        // Edges touching a node that got no pin (off the map, without coordinates, or skipped as
        // anchored) are left out.
        if (source == positions.cend() || target == positions.cend())
            continue;
        const QPainterPath path = relationCurve(source.value(), target.value());
        QPen pen(edge.color.isValid() ? edge.color : kDefaultCurveColor);
        // Widths under 1 are raised to 1; a cosmetic pen keeps its width in screen pixels at any
        // zoom.
        pen.setWidthF(std::max(edge.width, 1.0));
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        auto *curve = new QGraphicsPathItem(path);
        curve->setPen(pen);
        curve->setBrush(Qt::NoBrush);
        curve->setZValue(kRelationCurveZ);
        scene->addItem(curve);
        // Directed puts the head at the target end (t = 1) and DirectedInverse at the source end
        // (t = 0); other directions get none.
        if (edge.direction == EdgeDirection::Directed)
            makeArrowHead(path, pen, scene, 1.0);
        else if (edge.direction == EdgeDirection::DirectedInverse)
            makeArrowHead(path, pen, scene, 0.0);
        const QString label = edge.showLabel ? edge.label : QString();
        if (label.trimmed().isEmpty())
            continue;
        // The tangent is estimated from a point 0.001 further along, and its normal is the curve's
        // bulge side. For (0,0) to (100,0) the middle is (50,10) and the anchor is (50,20). A
        // zero-length curve uses n = 1, leaving the anchor on the middle.
        const QPointF middle = path.pointAtPercent(0.5);
        const QPointF v = path.pointAtPercent(0.501) - middle;
        double n = std::hypot(v.x(), v.y());
        if (n < 1e-6)
            n = 1.0;
        const QPointF anchor = middle + QPointF(-v.y() / n, v.x() / n) * 10.0;
        makeEdgeLabel(scene, label, anchor, Qt::AlignHCenter | Qt::AlignVCenter, kRelationLabelZ, 8.0);
    }
}

} // namespace

double markerScaleForDpi(double logicalDpi)
{
    // 96 dpi gives 1 and 144 gives 1.5; 72 would give 0.75 but is held at 0.9.
    return std::max(logicalDpi / 96.0, 0.9);
}

int fillOsmPreviewScene(QGraphicsScene *scene, const OsmPreviewContent &content)
{
    // Scene coordinates equal image pixels, which placeMarkers relies on when it drops points
    // outside the map.
    scene->setSceneRect(0, 0, content.image.width(), content.image.height());
    QGraphicsPixmapItem *map = scene->addPixmap(QPixmap::fromImage(content.image));
    map->setPos(0, 0);
    map->setZValue(kMapImageZ);
    // Without a graph, or with pins turned off, only the map is shown and 0 is returned.
    if (!content.placeNodes || !content.graph)
        return 0;
    QHash<QString, QPointF> positions;
    placeMarkers(scene, content, &positions);
    if (!positions.isEmpty())
        drawRelations(scene, *content.graph, positions);
    return int(positions.size());
}

QString osmAttributionText()
{
    return QCoreApplication::translate("OsmPreview", "© les contributeurs d’OpenStreetMap");
}

QDialog *openOsmPreview(const OsmPreviewContent &content, QWidget *parent)
{
    auto *window = new QDialog(parent);
    window->setObjectName(QStringLiteral("osmPreview"));
    // Closing deletes the window together with the view and scene it parents, so the returned
    // pointer must not be used after close.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QCoreApplication::translate("OsmPreview", "OpenStreetMap — aperçu"));
    window->setWindowFlag(Qt::Tool, true);
    auto *layout = new QVBoxLayout(window);

    auto *view = new ZoomPanView(window);
    view->setObjectName(QStringLiteral("osmView"));
    auto *scene = new QGraphicsScene(window);
    view->setScene(scene);
    view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    view->setDragMode(QGraphicsView::ScrollHandDrag);
    view->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    view->setResizeAnchor(QGraphicsView::AnchorViewCenter);
    view->setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    // Shows through the transparent cells of failed tiles.
    view->setBackgroundBrush(QColor(12, 12, 12));
    layout->addWidget(view);
    // The licence of the tiles (ODbL) asks for the attribution wherever they are shown.
    // Dark on the light box, whatever the theme's link colour.
    view->setCornerText(
        QStringLiteral("<a href=\"https://www.openstreetmap.org/copyright\" style=\"color: #0b3d91;\">%1</a>")
            .arg(osmAttributionText().toHtmlEscaped()));

    fillOsmPreviewScene(scene, content);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    // The Close button emits rejected, and closing then deletes the window.
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QWidget::close);
    layout->addWidget(buttons);

    view->fitContent();
    window->resize(900, 700);
    window->show();
    return window;
}

void makeArrowHead(const QPainterPath &path, const QPen &pen, QGraphicsScene *scene, double t)
{
    const QPointF tip = path.pointAtPercent(t);
    // The base lies 0.001 of the path from the tip, towards the inside: just before the end for t
    // > 0.5, just after the start otherwise. The head therefore points outward at either end.
    double before = 0.0;
    if (t > 0.5)
        before = std::min(1.0, t - 0.001);
    else
        before = std::max(0.0, t + 0.001);
    const QPointF base = path.pointAtPercent(before);
    if (std::hypot(tip.x() - base.x(), tip.y() - base.y()) < 0.001)
        return;
    // The angle with the y axis pointing up.
    const double a = std::atan2(-(tip.y() - base.y()), tip.x() - base.x());
    constexpr double kWing = 12.0;
    constexpr double kSpread = kPi / 8.0;
    const QPolygonF head{tip,
                         QPointF(tip.x() - kWing * std::cos(a + kSpread), tip.y() + kWing * std::sin(a + kSpread)),
                         QPointF(tip.x() - kWing * std::cos(a - kSpread), tip.y() + kWing * std::sin(a - kSpread))};
    auto *item = new QGraphicsPolygonItem(head);
    item->setBrush(pen.color());
    item->setPen(Qt::NoPen);
    item->setZValue(kArrowHeadZ);
    scene->addItem(item);
}

void makeEdgeLabel(QGraphicsScene *scene, const QString &text, const QPointF &anchor, Qt::Alignment alignment,
                   double z, double offset)
{
    if (text.trimmed().isEmpty())
        return;
    auto *label = new QGraphicsSimpleTextItem(text);
    label->setBrush(Qt::white);
    // Text, box and group all ignore view transforms, so the badge keeps its pixel size while
    // zooming and only its anchor follows the map.
    label->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    // The text sits 0.1 above its own box.
    label->setZValue(z + 0.1);
    // The padding is 10 px on the left and right and 6 px on the top and bottom, matching the text
    // position set below.
    const double w = label->boundingRect().width() + 20.0;
    const double h = label->boundingRect().height() + 12.0;

    QPainterPath box;
    box.addRoundedRect(QRectF(0, 0, w, h), 6, 6, Qt::AbsoluteSize);
    auto *background = new QGraphicsPathItem(box);
    background->setBrush(QColor(0, 0, 0, 210));
    background->setPen(QPen(QBrush(QColor(255, 255, 255, 40)), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    background->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    background->setZValue(z);
    label->setPos(10, 6);

    auto *group = new QGraphicsItemGroup;
    scene->addItem(group);
    group->addToGroup(background);
    group->addToGroup(label);
    group->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    group->setPos(anchor);
    group->setZValue(z);

    // The shift is in the group's untransformed units, that is screen pixels. For example, a 60 ×
    // 30 badge with AlignHCenter | AlignBottom and offset 50 moves by (-30, -80). AlignLeft puts
    // the box left of the anchor, AlignRight and AlignTop start it at the anchor and push it away.
    double dx = 0.0;
    double dy = 0.0;
    if (alignment & Qt::AlignLeft)
        dx -= w;
    if (alignment & Qt::AlignHCenter)
        dx -= w / 2.0;
    if (alignment & Qt::AlignVCenter)
        dy -= h / 2.0;
    if (alignment & Qt::AlignBottom)
        dy -= h;
    if (alignment & Qt::AlignLeft)
        dx -= offset;
    if (alignment & Qt::AlignRight)
        dx += offset;
    if (alignment & Qt::AlignTop)
        dy += offset;
    if (alignment & Qt::AlignBottom)
        dy -= offset;
    group->setTransform(QTransform::fromTranslate(dx, dy), true);
}
