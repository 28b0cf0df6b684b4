/*
 * Tests a map pin item that is drawn with its tip at the item origin. The geometry test works
 * through the head ellipse, the inner disc, the tail and the bounds for several radius and scale
 * pairs. Painting tests call paint directly through paintMarker and read single pixels, so every
 * expected colour is placed relative to the tip. A last test puts the marker in a real scene and
 * view to check that zooming leaves its on-screen size alone.
 */
#include "common/testregistry.h"

#include "canvas/mapmarkeritem.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTest>

namespace {

// Absolute tolerance, so bounds that come out of chains of multiplications still match values at
// or near zero, where Qt's relative fuzzy compare would fail.
bool near(double a, double b)
{
    return qAbs(a - b) < 1e-9;
}

// Paints the marker with its tip at `tip` in a white image.
QImage paintMarker(MapMarkerItem &marker, const QSize &size, const QPointF &tip)
{
    // A white background makes unpainted pixels exactly Qt::white, which the painting tests
    // compare against.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The marker's tip is item point (0, 0), so this translation puts the tip at pixel `tip`.
    painter.translate(tip);
    QStyleOptionGraphicsItem option;
    marker.paint(&painter, &option, nullptr);
    return image;
}

// Allows for antialiasing around the default body colour (255, 140, 0).
bool isOrange(const QColor &c)
{
    return c.red() > 240 && qAbs(c.green() - 140) < 15 && c.blue() < 15;
}

} // namespace

class TestMapMarkerItem : public QObject
{
    Q_OBJECT

private slots:
    // The default colour is the same orange that isOrange accepts; the very high z value and the
    // ignored view transformations are what keepsScreenSizeUnderZoom relies on.
    void defaults()
    {
        MapMarkerItem marker;
        QCOMPARE(marker.color(), QColor(255, 140, 0));
        QVERIFY(marker.icon().isNull());
        QCOMPARE(marker.scaleFactor(), 1.0);
        QCOMPARE(marker.radius(), 14.0);
        QCOMPARE(marker.iconScale(), 0.9);
        QCOMPARE(marker.zValue(), 1000000.0);
        QVERIFY(marker.flags() & QGraphicsItem::ItemIgnoresTransformations);
        QCOMPARE(marker.cacheMode(), QGraphicsItem::ItemCoordinateCache);
        // The plain item kind, distinct from the background image and drawn shape kinds.
        QCOMPARE(marker.type(), int(QGraphicsItem::UserType));
    }

    // With the defaults (r = 14), the head is centred at -30.8 = -2.2 r and its bottom is at
    // -16.8. The tail base lies 5 below that, at -21.8, because 5 x scale exceeds 0.1 r = 1.4. The
    // bounds end at y = 2 in all three rows.
    void geometry_data()
    {
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<QRectF>("head");
        QTest::addColumn<double>("tailBase"); // y of the tail's base
        QTest::newRow("defaults") << 14.0 << 1.0 << QRectF(-19, -52.8, 38, 54.8)
                                  << QRectF(-14, -44.8, 28, 28) << -21.8;
        // Large radius: the tail reaches 0.1 r into the head instead of 5 x scale.
        QTest::newRow("radius 100") << 100.0 << 1.0 << QRectF(-105, -328, 210, 330)
                                    << QRectF(-100, -320, 200, 200) << -130.0;
        // Here r = 28. The head bottom is at -33.6, and the tail base is 10 below it (5 x 2 beats
        // 0.1 r = 2.8), at -43.6.
        QTest::newRow("scale 2") << 14.0 << 2.0 << QRectF(-36, -103.6, 72, 105.6)
                                 << QRectF(-28, -89.6, 56, 56) << -43.6;
    }
    void geometry()
    {
        QFETCH(double, radius);
        QFETCH(double, scale);
        QFETCH(QRectF, bounds);
        QFETCH(QRectF, head);
        QFETCH(double, tailBase);
        MapMarkerItem marker;
        marker.setRadius(radius);
        marker.setScaleFactor(scale);
        const QRectF b = marker.boundingRect();
        QVERIFY2(near(b.x(), bounds.x()) && near(b.y(), bounds.y()) && near(b.width(), bounds.width())
                     && near(b.height(), bounds.height()),
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height())));
        QCOMPARE(marker.headRect(), head);
        // The effective radius. For example, the inner disc for the defaults is 28 - 2.8 = 25.2
        // wide, which the icon tests depend on.
        const double r = radius * scale;
        QCOMPARE(marker.innerRect(), head.adjusted(0.1 * r, 0.1 * r, -0.1 * r, -0.1 * r));
        const QPainterPath path = marker.shape();
        QCOMPARE(path, marker.markerPath());
        // Tip at the origin, head centred 2.2 r above it, the whole pin inside the bounds.
        QVERIFY(path.contains(QPointF(0, -0.05 * r)));
        QVERIFY(!path.contains(QPointF(0, 0.05 * r)));
        QVERIFY(path.contains(QPointF(0, -2.2 * r)));
        QVERIFY(b.contains(path.boundingRect()));
        // Just below the tail's base, near its edge: inside the tail, outside the head.
        const double y = tailBase + 0.1 * scale;
        // The tail is treated as a triangle whose half-width grows linearly from 0 at the tip to
        // 0.85 r at its base. For the defaults, y = -21.7 gives 11.9 x 21.7 / 21.8 ≈ 11.85.
        const double halfWidth = 0.85 * r * (-y / -tailBase);
        // For the defaults, this point is about 14.7 from the head centre, beyond its radius of
        // 14, so only the tail can contain it.
        const QPointF inTail(halfWidth - 0.2 * scale, y);
        QVERIFY(path.contains(inTail));
        QPainterPath headOnly;
        headOnly.addEllipse(head);
        QVERIFY(!headOnly.contains(inTail));
        QVERIFY(!path.contains(QPointF(halfWidth + 0.5 * scale, y)));
    }

    void painting_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("disc");
        // The inner disc shows the marker's colour, and an invalid colour falls back to dark grey.
        QTest::newRow("node colour") << QColor(0, 0, 255) << QColor(0, 0, 255);
        QTest::newRow("invalid colour") << QColor() << QColor(60, 60, 60);
    }
    void painting()
    {
        QFETCH(QColor, color);
        QFETCH(QColor, disc);
        MapMarkerItem marker;
        marker.setColor(color);
        // The 60 x 64 image holds the default pin: the head top at y = 60 - 44.8 and the bounds'
        // side margins at x = 30 ± 19.
        const QPointF tip(30, 60);
        const QImage image = paintMarker(marker, QSize(60, 64), tip);
        // The inner disc shows the colour, the body stays orange, a white ring in between.
        QCOMPARE(image.pixelColor((tip + QPointF(0, -30.8)).toPoint()), disc);
        // A point 8 above the tip lies in the tail, below the head.
        QVERIFY(isOrange(image.pixelColor((tip + QPointF(0, -8)).toPoint())));
        // This is the white ring between the head's edge at radius 14 and the inner disc at radius
        // 12.6.
        QCOMPARE(image.pixelColor(16, 29), QColor(Qt::white)); // x -14 to -13 from the tip
        // Outside the pin nothing is painted.
        QCOMPARE(image.pixelColor((tip + QPointF(-12, -4)).toPoint()), QColor(Qt::white));
    }

    void wideIconIsFittedAndCentred()
    {
        MapMarkerItem marker;
        QPixmap icon(100, 20);
        icon.fill(QColor(0, 160, 0));
        marker.setIcon(icon);
        const QPointF tip(30, 60);
        // The icon is 100 x 20, a 5:1 ratio. It is fitted to 0.9 of the inner disc, giving a
        // half-width of 11.34 and a half-height of 2.268.
        const QImage image = paintMarker(marker, QSize(60, 64), tip);
        const QPointF centre = tip + QPointF(0, -30.8);
        // Inner disc 25.2 wide: the icon is 22.68 x 4.536, centred on the head.
        QCOMPARE(image.pixelColor(centre.toPoint()), QColor(0, 160, 0));
        // 9.5 from the centre is inside the half-width of 11.34, while 12.5 is outside it.
        QCOMPARE(image.pixelColor((centre + QPointF(9.5, 0)).toPoint()), QColor(0, 160, 0));
        QCOMPARE(image.pixelColor((centre + QPointF(12.5, 0)).toPoint()), QColor(Qt::white));
        // ±4 vertically is past the icon's half-height of 2.268, so the white ring shows there.
        QCOMPARE(image.pixelColor((centre + QPointF(0, 4)).toPoint()), QColor(Qt::white));
        QCOMPARE(image.pixelColor((centre + QPointF(0, -4)).toPoint()), QColor(Qt::white));
    }

    void iconHonoursDevicePixelRatio()
    {
        MapMarkerItem marker;
        QPixmap icon(40, 40);
        icon.fill(QColor(200, 0, 0));
        icon.setDevicePixelRatio(2.0); // 20 x 20 device-independent pixels
        marker.setIcon(icon);
        marker.setRadius(40); // inner disc 72 wide: the icon grows to 64.8
        const QPointF tip(50, 140);
        const QImage image = paintMarker(marker, QSize(100, 144), tip);
        const QPointF centre = tip + QPointF(0, -88);
        // With r = 40, the head centre is 2.2 x 40 = 88 above the tip. The icon fills a square of
        // half-side 32.4, so (30, 30) is inside it and (34, 0) is not.
        QCOMPARE(image.pixelColor((centre + QPointF(30, 30)).toPoint()), QColor(200, 0, 0));
        QCOMPARE(image.pixelColor((centre + QPointF(34, 0)).toPoint()), QColor(Qt::white));
    }

    void keepsScreenSizeUnderZoom()
    {
        QGraphicsScene scene;
        auto *below = scene.addRect(QRectF(-50, -50, 100, 100));
        // The rectangle's z value of 10 is below the marker's, so the marker must still be the
        // topmost item at its tip.
        below->setZValue(10);
        auto *marker = new MapMarkerItem;
        marker->setPos(20, 10);
        scene.addItem(marker);
        QGraphicsView view(&scene);
        const QSizeF before = marker->deviceTransform(view.viewportTransform())
                                  .mapRect(marker->boundingRect()).size();
        // A 4x zoom would grow an ordinary item fourfold; the marker ignores view transformations,
        // so its mapped bounds must keep their size.
        view.scale(4, 4);
        const QTransform zoomed = marker->deviceTransform(view.viewportTransform());
        QCOMPARE(zoomed.mapRect(marker->boundingRect()).size(), before);
        // The tip stays on the geographic point.
        QCOMPARE(zoomed.map(QPointF(0, 0)), view.viewportTransform().map(QPointF(20, 10)));
        // Scene point (20, 9) is one unit above the tip, inside the tail, and the marker wins over
        // the rectangle on z order.
        QCOMPARE(scene.items(QPointF(20, 9)).first(), marker);
    }
};

KALVIO_TEST(TestMapMarkerItem)
#include "tst_mapmarkeritem.moc"
