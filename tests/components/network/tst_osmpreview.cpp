/*
 * Tests the code that turns a graph into an OpenStreetMap preview. fillOsmPreviewScene puts a map
 * image, one pin per placed node, relation curves, arrow heads and label badges into a
 * QGraphicsScene, and openOsmPreview shows such a scene in a zoomable tool window. The helpers at
 * the top build a 512 × 512 world map at zoom 1 around a graph, and pick scene items back out by
 * type and by z value. Most tests fill a fresh scene, then check where each item sits against
 * latLonToWorldPixel minus the content origin, within a small tolerance. The tests also call
 * makeEdgeLabel, makeArrowHead and markerScaleForDpi directly.
 */
#include "common/graphcompare.h"
#include "common/graphfixtures.h"
#include "common/testregistry.h"

#include "canvas/mapmarkeritem.h"
#include "components/network/osmpreview.h"
#include "components/network/osmtiles.h"
#include "components/network/zoompanview.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGraphicsItemGroup>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace {

// pixelOf and worldMap must share this zoom, or the expected pixels would not match what the
// preview draws.
constexpr int kZoom = 1;

// A node at a point of the world map (zoom 1, the whole world on 512 × 512).
Node placedNode(const QString &id, double lat, double lon)
{
    Node n = makeNode(id);
    n.geoLat = lat;
    n.geoLon = lon;
    return n;
}

// Takes latitude first, but latLonToWorldPixel takes longitude first, so the arguments are swapped
// here. For example, (0, 90) gives (384, 256), as the relations test works out.
QPointF pixelOf(double lat, double lon)
{
    return latLonToWorldPixel(lon, lat, kZoom, kTileSize);
}

// The image is exactly the size of the zoom 1 world, so with the default origin of zero it covers
// every pin position. markerLooks checks that the scene rect comes out as 0, 0, 512, 512.
OsmPreviewContent worldMap(const Graph *graph, bool ignoreAnchored = true)
{
    OsmPreviewContent content;
    content.image = QImage(512, 512, QImage::Format_ARGB32_Premultiplied);
    content.image.fill(Qt::darkGreen);
    content.zoom = kZoom;
    content.ignoreAnchored = ignoreAnchored;
    content.graph = graph;
    return content;
}

template<class Item>
QList<Item *> itemsOf(const QGraphicsScene &scene)
{
    QList<Item *> found;
    // dynamic_cast also matches subclasses, so a type query can catch more items than intended.
    // That is why curves and badgeTexts filter further by z.
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *typed = dynamic_cast<Item *>(item))
            found.append(typed);
    }
    return found;
}

QList<MapMarkerItem *> markers(const QGraphicsScene &scene)
{
    return itemsOf<MapMarkerItem>(scene);
}

QList<QGraphicsPathItem *> curves(const QGraphicsScene &scene)
{
    QList<QGraphicsPathItem *> found;
    for (QGraphicsPathItem *item : itemsOf<QGraphicsPathItem>(scene)) {
        // An exact z match tells relation curves apart from any other path items in the scene.
        if (item->zValue() == kRelationCurveZ)
            found.append(item);
    }
    return found;
}

// The texts of the badges of one layer, sorted.
QStringList badgeTexts(const QGraphicsScene &scene, double z)
{
    QStringList texts;
    for (QGraphicsSimpleTextItem *text : itemsOf<QGraphicsSimpleTextItem>(scene)) {
        // Badge text sits 0.1 above the z of its layer. The sum is a floating value, so a fuzzy
        // compare is used instead of ==.
        if (qFuzzyCompare(text->zValue(), z + 0.1))
            texts.append(text->text());
    }
    // Sorting makes the comparison independent of the order of items in the scene.
    texts.sort();
    return texts;
}

bool near(const QPointF &a, const QPointF &b, double tolerance = 0.01)
{
    // Euclidean distance. The default tolerance is a hundredth of a pixel.
    return std::hypot(a.x() - b.x(), a.y() - b.y()) < tolerance;
}

} // namespace

// A Qt Test class: each private slot is one test function, and a slot ending in _data supplies its
// rows through QFETCH.
class TestOsmPreview : public QObject
{
    Q_OBJECT

private slots:
    // Which nodes get a pin: both coordinates, on the map (edges included), not anchored when
    // anchored nodes are ignored; the visible flag is not consulted.
    void markerChoice_data()
    {
        // Columns must be added in the same order that each row streams its values.
        QTest::addColumn<bool>("hasLat");
        QTest::addColumn<bool>("hasLon");
        QTest::addColumn<QPointF>("latLon");
        QTest::addColumn<bool>("anchored");
        QTest::addColumn<bool>("ignoreAnchored");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<bool>("marked");
        // The QPointF is a (latitude, longitude) pair: x holds latitude and y holds longitude.
        const QPointF paris(48.8566, 2.3522);
        const QPointF none(0, 0);
        QTest::newRow("both") << true << true << paris << false << true << true << none << true;
        QTest::newRow("latitude only") << true << false << paris << false << true << true << none << false;
        QTest::newRow("longitude only") << false << true << paris << false << true << true << none << false;
        QTest::newRow("anchored ignored") << true << true << paris << true << true << true << none << false;
        QTest::newRow("anchored shown") << true << true << paris << true << false << true << none << true;
        QTest::newRow("hidden shown") << true << true << paris << false << true << false << none << true;
        // Paris lies at about x 259 at zoom 1, since (2.3522 + 180) / 360 × 512 ≈ 259.3. An origin
        // of 300 puts it at about −41, left of the image, so it gets no pin.
        QTest::newRow("off the map") << true << true << paris << false << true << true << QPointF(300, 0) << false;
        // Longitude 180 maps to x 512, exactly on the right edge. Edges count as on the map, so
        // the node is still pinned.
        QTest::newRow("right edge") << true << true << QPointF(0, 180) << false << true << true << none << true;
        // At origin zero, the pole projects above the top edge of the world. Moving the origin 256
        // up, in the next row, brings it onto the image.
        QTest::newRow("pole above the world") << true << true << QPointF(90, 0) << false << true << true << none
                                              << false;
        QTest::newRow("pole on a block above") << true << true << QPointF(90, 0) << false << true << true
                                               << QPointF(0, -256) << true;
    }

    void markerChoice()
    {
        QFETCH(bool, hasLat);
        QFETCH(bool, hasLon);
        QFETCH(QPointF, latLon);
        QFETCH(bool, anchored);
        QFETCH(bool, ignoreAnchored);
        QFETCH(bool, visible);
        QFETCH(QPointF, origin);
        QFETCH(bool, marked);
        Graph g;
        // Latitude comes from x and longitude from y, as in the rows.
        Node n = placedNode(QStringLiteral("n"), latLon.x(), latLon.y());
        // Both coordinates are optional; clearing either one must remove the pin.
        if (!hasLat)
            n.geoLat.reset();
        if (!hasLon)
            n.geoLon.reset();
        n.anchored = anchored;
        n.visible = visible;
        addNode(g, n);
        OsmPreviewContent content = worldMap(&g, ignoreAnchored);
        content.origin = origin;
        QGraphicsScene scene;
        // The return value is the number of pins placed.
        QCOMPARE(fillOsmPreviewScene(&scene, content), marked ? 1 : 0);
        const QList<MapMarkerItem *> pins = markers(scene);
        QCOMPARE(pins.size(), marked ? 1 : 0);
        // A pin's scene position is its world pixel minus the origin, so scene coordinates are
        // relative to the image's top-left corner.
        if (marked)
            QVERIFY(near(pins.constFirst()->scenePos(), pixelOf(latLon.x(), latLon.y()) - origin));
    }

    // Colour fallback, icons (SVG by suffix in any case, pixmaps, built-in icons, unreadable
    // files), the group
    // of each pin and the map below everything.
    void markerLooks()
    {
        // The directory and the icon files written into it are removed when the test ends.
        QTemporaryDir dir;
        // The upper-case suffix checks that SVG files are recognised whatever the case of the
        // suffix.
        const QString svg = dir.filePath(QStringLiteral("icon.SVG"));
        QFile svgFile(svg);
        QVERIFY(svgFile.open(QIODevice::WriteOnly));
        svgFile.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                      "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>");
        svgFile.close();
        const QString png = dir.filePath(QStringLiteral("icon.png"));
        QImage square(8, 8, QImage::Format_ARGB32);
        square.fill(Qt::blue);
        QVERIFY(square.save(png));
        // A truncated SVG that cannot be parsed must leave the pin without an icon.
        const QString broken = dir.filePath(QStringLiteral("broken.svg"));
        QFile brokenFile(broken);
        QVERIFY(brokenFile.open(QIODevice::WriteOnly));
        brokenFile.write("<svg");
        brokenFile.close();

        Graph g;
        struct Pin
        {
            const char *id;
            double lon;
            QColor colour;
            QString media;
            bool icon;
        };
        // All pins sit at latitude 10, at least 20 degrees of longitude apart, which is about 28
        // pixels at zoom 1. That gap lets each pin be found again by its position alone.
        const QList<Pin> pins{{"plain", -150, QColor(Qt::cyan), QString(), false},
                              {"no colour", -100, QColor(), QString(), false},
                              {"svg", -50, QColor(Qt::cyan), svg, true},
                              {"svg again", 0, QColor(Qt::cyan), svg, true},
                              {"png", 50, QColor(Qt::cyan), png, true},
                              {"broken svg", 100, QColor(Qt::cyan), broken, false},
                              {"missing", 150, QColor(Qt::cyan), dir.filePath(QStringLiteral("none.png")), false},
                              // A built-in icon, resolved as the canvas does.
                              {"built-in", 170, QColor(Qt::cyan), QStringLiteral("resources:/res/res/kalvio.png"), true}};
        for (const Pin &pin : pins) {
            Node n = placedNode(QLatin1String(pin.id), 10, pin.lon);
            n.color = pin.colour;
            n.mediaPath = pin.media;
            addNode(g, n);
        }
        QGraphicsScene scene;
        // Every pin is placed, including the ones whose icon fails to load.
        QCOMPARE(fillOsmPreviewScene(&scene, worldMap(&g)), pins.size());
        QCOMPARE(scene.sceneRect(), QRectF(0, 0, 512, 512));
        // Exactly one pixmap item exists: the map, on its own layer.
        const QList<QGraphicsPixmapItem *> maps = itemsOf<QGraphicsPixmapItem>(scene);
        QCOMPARE(maps.size(), 1);
        QCOMPARE(maps.constFirst()->zValue(), kMapImageZ);

        const QList<MapMarkerItem *> found = markers(scene);
        for (const Pin &pin : pins) {
            const QPointF at = pixelOf(10, pin.lon);
            MapMarkerItem *marker = nullptr;
            // Positions are distinct, so at most one marker matches each pin.
            for (MapMarkerItem *m : found) {
                if (near(m->scenePos(), at))
                    marker = m;
            }
            QVERIFY2(marker, pin.id);
            // A node with an invalid colour falls back to orange (255, 140, 0).
            QCOMPARE(marker->color(), pin.colour.isValid() ? pin.colour : QColor(255, 140, 0));
            // The icon is null for the pins with no media, the broken SVG and the missing file.
            QVERIFY2(marker->icon().isNull() != pin.icon, pin.id);
            QCOMPARE(marker->radius(), 14.0);
            // The scale may vary with screen density but never drops below the 0.9 floor tested in
            // markerScale.
            QVERIFY(marker->scaleFactor() >= 0.9);
            // Each pin is wrapped alone in a group at z 0. labels uses this single child to tell
            // pin groups from badge groups.
            auto *group = dynamic_cast<QGraphicsItemGroup *>(marker->parentItem());
            QVERIFY(group);
            QCOMPARE(group->childItems().size(), 1);
            QCOMPARE(group->zValue(), 0.0);
        }
        // The SVG is rendered on 128 × 128.
        for (MapMarkerItem *m : found) {
            // Only the SVG pin at longitude −50 is checked. A 10 × 10 SVG must come out rasterised
            // at 128 × 128, red in the centre.
            if (near(m->scenePos(), pixelOf(10, -50))) {
                QCOMPARE(m->icon().size(), QSize(128, 128));
                QCOMPARE(m->icon().toImage().pixelColor(64, 64), QColor(Qt::red));
            }
        }
    }

    void markerScale_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("scale");
        // The rows show the scale is dpi / 96: 144 gives 1.5 and 96 gives 1. 72 would give 0.75,
        // but it is raised to 0.9.
        QTest::newRow("144 dpi") << 144.0 << 1.5;
        QTest::newRow("96 dpi") << 96.0 << 1.0;
        QTest::newRow("72 dpi held at 0.9") << 72.0 << 0.9;
    }

    void markerScale()
    {
        QFETCH(double, dpi);
        QFETCH(double, scale);
        QCOMPARE(markerScaleForDpi(dpi), scale);
    }

    // Node badges: none for blank labels or labels turned off, outer spaces kept; relation
    // badges on their own layer.
    void labels()
    {
        Graph g;
        // Each pair is a label and its showLabel flag. The blank label and the hidden one must get
        // no badge, and the spaces around Paris must be kept.
        const QList<QPair<QString, bool>> nodes{{QStringLiteral("  Paris  "), true},
                                                {QStringLiteral("   "), true},
                                                {QStringLiteral("Caché"), false},
                                                {QStringLiteral("Lyon"), true}};
        int i = 0;
        for (const auto &[label, shown] : nodes) {
            // The nodes land at longitudes −100, −40, 20 and 80, all at latitude 10.
            Node n = placedNode(QStringLiteral("n%1").arg(i), 10, -100 + 60 * i);
            n.label = label;
            n.showLabel = shown;
            addNode(g, n);
            ++i;
        }
        Edge named = makeEdge(QStringLiteral("e1"), QStringLiteral("n0"), QStringLiteral("n3"));
        named.label = QStringLiteral(" héberge ");
        addEdge(g, named);
        // A relation whose label is turned off, then one whose label is blank. Neither gets a
        // badge, but both are still drawn as curves.
        Edge hidden = makeEdge(QStringLiteral("e2"), QStringLiteral("n1"), QStringLiteral("n2"));
        hidden.label = QStringLiteral("masqué");
        hidden.showLabel = false;
        addEdge(g, hidden);
        Edge blank = makeEdge(QStringLiteral("e3"), QStringLiteral("n2"), QStringLiteral("n3"));
        blank.label = QStringLiteral("  ");
        addEdge(g, blank);

        QGraphicsScene scene;
        fillOsmPreviewScene(&scene, worldMap(&g));
        QCOMPARE(badgeTexts(scene, kNodeLabelZ), QStringList({QStringLiteral("  Paris  "), QStringLiteral("Lyon")}));
        QCOMPARE(badgeTexts(scene, kRelationLabelZ), QStringList{QStringLiteral(" héberge ")});
        // Badge groups have two children and pin groups have one, so the pin groups are skipped
        // here.
        for (QGraphicsItemGroup *group : itemsOf<QGraphicsItemGroup>(scene)) {
            if (group->childItems().size() != 2)
                continue; // a pin's group
            // Badges ignore the view transform, so they keep their screen size while the map is
            // zoomed.
            QVERIFY(group->flags() & QGraphicsItem::ItemIgnoresTransformations);
            QVERIFY(group->zValue() == kNodeLabelZ || group->zValue() == kRelationLabelZ);
            // The first child shares the group's z, while the text sits 0.1 above it, as
            // badgeTexts expects.
            QCOMPARE(group->childItems().at(0)->zValue(), group->zValue());
        }
        // All three relations are drawn, whether or not they have a badge.
        QCOMPARE(curves(scene).size(), 3);
    }

    // A node badge stands centred above its pin, its bottom 50 screen pixels over the tip; a
    // relation badge is centred on its anchor.
    void badgePlacement()
    {
        QGraphicsScene scene;
        // Anchor (100, 200), z 30 and offset 50. Bottom alignment puts the box's bottom at 200 −
        // 50 = 150.
        makeEdgeLabel(&scene, QStringLiteral("Nœud"), QPointF(100, 200), Qt::AlignHCenter | Qt::AlignBottom, 30, 50);
        makeEdgeLabel(&scene, QStringLiteral("lien"), QPointF(10, 20), Qt::AlignHCenter | Qt::AlignVCenter, 25, 8);
        // A label of only whitespace creates no group, so two groups remain.
        makeEdgeLabel(&scene, QStringLiteral(" \t "), QPointF(0, 0), Qt::AlignCenter, 25, 8);
        const QList<QGraphicsItemGroup *> groups = itemsOf<QGraphicsItemGroup>(scene);
        QCOMPARE(groups.size(), 2);
        for (QGraphicsItemGroup *group : groups) {
            // The child's box is mapped through the group's scene transform, so both the group
            // position and the offset count toward where it shows.
            const QRectF box = group->childItems().at(0)->boundingRect().adjusted(0.5, 0.5, -0.5, -0.5);
            const QRectF shown = group->sceneTransform().mapRect(box);
            // z 30 identifies the node-style badge; the other one is the relation badge anchored
            // at (10, 20).
            if (group->zValue() == 30) {
                QVERIFY(qAbs(shown.center().x() - 100) < 0.01);
                QVERIFY(qAbs(shown.bottom() - 150) < 0.01);
            } else {
                QVERIFY(near(shown.center(), QPointF(10, 20)));
            }
        }
    }

    // Curves bulge 0.2 of their length to the normal's side, at least 1 pixel wide, white with
    // alpha 180 unless coloured; arrow heads follow the direction.
    void relations_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("width");
        QTest::addColumn<QColor>("colour");
        // Width and colour are inputs; pen width and pen colour are what the curve must be drawn
        // with.
        QTest::addColumn<int>("arrowEnd"); // 1 target, 0 source, -1 none
        QTest::addColumn<double>("penWidth");
        QTest::addColumn<QColor>("penColour");
        const QColor white(255, 255, 255, 180);
        // With no colour the pen is white at alpha 180. Rows without a direction arrow expect no
        // head at all.
        QTest::newRow("directed") << int(EdgeDirection::Directed) << 1.8 << QColor() << 1 << 1.8 << white;
        QTest::newRow("inverse") << int(EdgeDirection::DirectedInverse) << 1.8 << QColor() << 0 << 1.8 << white;
        QTest::newRow("undirected") << int(EdgeDirection::Undirected) << 1.8 << QColor() << -1 << 1.8 << white;
        QTest::newRow("none") << int(EdgeDirection::None) << 1.8 << QColor() << -1 << 1.8 << white;
        // A width below 1 is raised to 1, while a width of 4 is kept as given.
        QTest::newRow("thin drawn at 1") << int(EdgeDirection::Directed) << 0.5 << QColor(Qt::red) << 1 << 1.0
                                         << QColor(Qt::red);
        QTest::newRow("width 4 kept") << int(EdgeDirection::Directed) << 4.0 << QColor(Qt::red) << 1 << 4.0
                                      << QColor(Qt::red);
    }

    void relations()
    {
        QFETCH(int, direction);
        QFETCH(double, width);
        QFETCH(QColor, colour);
        QFETCH(int, arrowEnd);
        QFETCH(double, penWidth);
        QFETCH(QColor, penColour);
        Graph g;
        // Both nodes lie on the equator at longitudes −90 and 90, that is, at (128, 256) and (384,
        // 256).
        addNode(g, placedNode(QStringLiteral("a"), 0, -90));
        addNode(g, placedNode(QStringLiteral("b"), 0, 90));
        Edge e = makeEdge(QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("b"), EdgeDirection(direction));
        e.width = width;
        e.color = colour;
        addEdge(g, e);
        QGraphicsScene scene;
        fillOsmPreviewScene(&scene, worldMap(&g));

        const QList<QGraphicsPathItem *> drawn = curves(scene);
        QCOMPARE(drawn.size(), 1);
        const QPointF p1 = pixelOf(0, -90);
        const QPointF p2 = pixelOf(0, 90);
        const QPainterPath path = drawn.constFirst()->path();
        QVERIFY(near(path.pointAtPercent(0), p1));
        QVERIFY(near(path.pointAtPercent(1), p2));
        // From (128, 256) to (384, 256): length 256, normal (0, 1), so the control point is
        // 51.2 below the middle and the curve's middle half of that.
        QVERIFY(near(path.pointAtPercent(0.5), QPointF(256, 256 + 25.6)));
        const QPen pen = drawn.constFirst()->pen();
        QCOMPARE(pen.widthF(), penWidth);
        QCOMPARE(pen.color(), penColour);
        // A cosmetic pen keeps the width in screen pixels at any zoom of the view.
        QVERIFY(pen.isCosmetic());
        QCOMPARE(pen.capStyle(), Qt::RoundCap);
        QCOMPARE(drawn.constFirst()->zValue(), kRelationCurveZ);

        const QList<QGraphicsPolygonItem *> heads = itemsOf<QGraphicsPolygonItem>(scene);
        QCOMPARE(heads.size(), arrowEnd < 0 ? 0 : 1);
        if (arrowEnd >= 0) {
            const QPolygonF head = heads.constFirst()->polygon();
            QCOMPARE(head.size(), 3);
            // The tip sits on the target for Directed and on the source for DirectedInverse.
            QVERIFY(near(head.at(0), arrowEnd == 1 ? p2 : p1));
            // Wings 12 long, behind the tip.
            for (int i = 1; i <= 2; ++i) {
                QVERIFY(qAbs(QLineF(head.at(0), head.at(i)).length() - 12.0) < 1e-6);
                const QPointF inward = arrowEnd == 1 ? p1 - p2 : p2 - p1;
                // A positive dot product with the direction back along the relation means each
                // wing trails behind the tip.
                QVERIFY(QPointF::dotProduct(head.at(i) - head.at(0), inward) > 0);
            }
            QCOMPARE(heads.constFirst()->brush().color(), penColour);
            QCOMPARE(heads.constFirst()->pen().style(), Qt::NoPen);
            QCOMPARE(heads.constFirst()->zValue(), kArrowHeadZ);
        }
    }

    // A relation of length zero (a loop, or two nodes at one point): no arrow head, its badge
    // centred on the point; relations to a node without pin are left out.
    void degenerateRelations()
    {
        Graph g;
        // a and twin share one point, so a relation between them has length zero.
        addNode(g, placedNode(QStringLiteral("a"), 0, 0));
        addNode(g, placedNode(QStringLiteral("twin"), 0, 0));
        // Anchored nodes are ignored by default, so this node has no pin and the relation to it is
        // dropped.
        Node anchored = placedNode(QStringLiteral("fixed"), 20, 20);
        anchored.anchored = true;
        addNode(g, anchored);
        // A node without coordinates has no pin either.
        addNode(g, makeNode(QStringLiteral("nowhere")));
        Edge loop = makeEdge(QStringLiteral("loop"), QStringLiteral("a"), QStringLiteral("a"));
        loop.label = QStringLiteral("boucle");
        addEdge(g, loop);
        addEdge(g, makeEdge(QStringLiteral("same"), QStringLiteral("a"), QStringLiteral("twin"), EdgeDirection::DirectedInverse));
        addEdge(g, makeEdge(QStringLiteral("to anchored"), QStringLiteral("a"), QStringLiteral("fixed")));
        addEdge(g, makeEdge(QStringLiteral("to nowhere"), QStringLiteral("nowhere"), QStringLiteral("a")));
        QGraphicsScene scene;
        fillOsmPreviewScene(&scene, worldMap(&g));
        // Only the loop and a–twin remain. The relations to the anchored node and to the node
        // without coordinates are left out.
        QCOMPARE(curves(scene).size(), 2);
        // Neither zero-length curve gets a head, not even the DirectedInverse one.
        QVERIFY(itemsOf<QGraphicsPolygonItem>(scene).isEmpty());
        for (QGraphicsItemGroup *group : itemsOf<QGraphicsItemGroup>(scene)) {
            // Latitude 0 and longitude 0 map to (256, 256), the middle of the world image.
            if (group->zValue() == kRelationLabelZ)
                QVERIFY(near(group->pos(), QPointF(256, 256)));
        }
        QCOMPARE(badgeTexts(scene, kRelationLabelZ), QStringList{QStringLiteral("boucle")});
    }

    void arrowHeadAtEnds()
    {
        QPainterPath path(QPointF(0, 0));
        // A quadratic curve from (0, 0) through the control point (50, 50) to (100, 0).
        path.quadTo(QPointF(50, 50), QPointF(100, 0));
        QGraphicsScene scene;
        // The last argument is the percent along the path where the tip goes: 1 is the end and 0
        // is the start.
        makeArrowHead(path, QPen(Qt::green), &scene, 1.0);
        makeArrowHead(path, QPen(Qt::green), &scene, 0.0);
        const QList<QGraphicsPolygonItem *> heads = itemsOf<QGraphicsPolygonItem>(scene);
        QCOMPARE(heads.size(), 2);
        QList<QPointF> tips;
        for (QGraphicsPolygonItem *head : heads)
            tips.append(head->polygon().at(0));
        QVERIFY(tips.contains(QPointF(0, 0)));
        QVERIFY(tips.contains(QPointF(100, 0)));
        // A path that never leaves (5, 5) has no direction, so no head is added and the count
        // stays at 2.
        QPainterPath point(QPointF(5, 5));
        point.quadTo(QPointF(5, 5), QPointF(5, 5));
        makeArrowHead(point, QPen(Qt::green), &scene, 1.0);
        QCOMPARE(itemsOf<QGraphicsPolygonItem>(scene).size(), 2);
    }

    // "Placer les nœuds géolocalisés" off: the map alone.
    void mapAlone()
    {
        Graph g;
        addNode(g, placedNode(QStringLiteral("a"), 0, 0));
        addNode(g, placedNode(QStringLiteral("b"), 10, 10));
        addEdge(g, makeEdge(QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("b")));
        OsmPreviewContent content = worldMap(&g);
        // With placing turned off, the call places no pins and draws no relations.
        content.placeNodes = false;
        QGraphicsScene scene;
        QCOMPARE(fillOsmPreviewScene(&scene, content), 0);
        // The map pixmap is the only item in the scene.
        QCOMPARE(scene.items().size(), 1);
        QVERIFY(dynamic_cast<QGraphicsPixmapItem *>(scene.items().constFirst()));
    }

    // The window: a tool window deleted when closed; the wheel zooms by 1.0015^delta and ends
    // the automatic fit; the graph is the same afterwards.
    void window()
    {
        Graph g;
        addNode(g, placedNode(QStringLiteral("a"), 0, 0));
        addNode(g, placedNode(QStringLiteral("b"), 30, 60));
        addEdge(g, makeEdge(QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("b")));
        // A copy taken before the preview opens, compared at the end to show the window leaves the
        // graph unchanged.
        const Graph before = g;

        // The QPointer becomes null once the dialog is deleted, which is how the delete-on-close
        // behaviour is checked later.
        QPointer<QDialog> preview = openOsmPreview(worldMap(&g), nullptr);
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), QStringLiteral("OpenStreetMap — aperçu"));
        QVERIFY(preview->windowFlags().testFlag(Qt::Tool));
        QVERIFY(preview->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!preview->isModal());
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->size(), QSize(900, 700));
        auto *view = preview->findChild<ZoomPanView *>();
        QVERIFY(view);
        QCOMPARE(view->backgroundBrush().color(), QColor(12, 12, 12));
        QCOMPARE(view->dragMode(), QGraphicsView::ScrollHandDrag);
        QVERIFY(view->autoFit());

        // Before any wheel step a resize refits the content.
        const double fitted = view->transform().m11();
        // A smaller window gives a smaller fitted scale, as long as automatic fitting is still on.
        preview->resize(600, 400);
        QCoreApplication::processEvents();
        QVERIFY(view->transform().m11() < fitted);

        const double start = view->transform().m11();
        const QPointF at(view->viewport()->width() / 2.0, view->viewport()->height() / 2.0);
        // An angle delta of 120, one notch of a usual wheel, aimed at the centre of the viewport.
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &wheel);
        // 1.0015^120 ≈ 1.197, so the scale grows by about 20 % for one notch.
        QVERIFY(qAbs(view->transform().m11() / start - std::pow(1.0015, 120)) < 1e-9);
        QVERIFY(!view->autoFit());
        const double zoomed = view->transform().m11();
        // Automatic fitting is off after the wheel step, so the resize must keep the zoom.
        preview->resize(900, 700);
        QCoreApplication::processEvents();
        QCOMPARE(view->transform().m11(), zoomed);

        preview->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close)->click();
        // QTRY_VERIFY keeps the event loop running until the deferred deletion happens.
        QTRY_VERIFY(!preview);
        // An empty difference means the two graphs are equal; otherwise the text is shown as the
        // failure message.
        const QString difference = kalviotest::graphDifference(before, g);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

// Registers the test class with the project's test registry. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
KALVIO_TEST(TestOsmPreview)
#include "tst_osmpreview.moc"
