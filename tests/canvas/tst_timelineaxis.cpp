/*
 * Tests the date axis that GraphScene lays along its timeline, together with the grid and centre
 * cross drawn in the same scene. The static helpers axisTicks, axisBandHeight and gridLines are
 * checked by value alone. The scene tests lay out an axis with setTimelineLayout, render through
 * the fixtures and send mouse events. Several of them render before pressing, because after a
 * render the axis takes presses over the band it was drawn in, while before any render it takes
 * them only in a small box around the origin.
 */
#include "common/testregistry.h"
#include "canvas/canvasfixtures.h"

#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// Copies each tick's label in tick order, so a row can check the count and the first and last
// labels as plain strings.
QStringList labelsOf(const QVector<GraphScene::AxisTick> &ticks)
{
    QStringList out;
    for (const auto &t : ticks)
        out << t.label;
    return out;
}

// An axis over 1 to 10 March 2024 at y 0, 40 units per day: from x 0 to x 360.
void layMarchAxis(GraphScene &scene, double axisY = 0.0)
{
    // Nine days at 40 units each make the 360-unit width; noon on 3 March is 2.5 days in, so x
    // 100.
    scene.setTimelineLayout(isoTime("2024-03-01T00:00:00"), isoTime("2024-03-10T00:00:00"), 40.0, axisY);
}

} // namespace

class TestTimelineAxis : public QObject
{
    Q_OBJECT

private slots:
    void ticks_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("stepDays"); // 0: months, -1: years
        // The end day itself gets a tick: 1 to 10 March gives ten daily ticks, labelled day-month.
        QTest::newRow("10 days") << "2024-03-01T00:00:00" << "2024-03-10T00:00:00" << 10 << "01-03" << "10-03" << 1;
        // A span within one day still yields the one tick of that day.
        QTest::newRow("same day") << "2024-03-01T08:00:00" << "2024-03-01T20:00:00" << 1 << "01-03" << "01-03" << 1;
        // At exactly 28 days the ticks are still daily (29 of them); the next row, one hour
        // longer, switches to weekly.
        QTest::newRow("28 days") << "2024-03-01T00:00:00" << "2024-03-29T00:00:00" << 29 << "01-03" << "29-03" << 1;
        // From Friday 1 March: the Sunday before, 25 February, then every 7 days.
        QTest::newRow("28 days and an hour") << "2024-03-01T00:00:00" << "2024-03-29T01:00:00" << 5 << "25-02" << "24-03" << 7;
        // Wednesday 6 March falls back to Sunday 3 March; 5 May is 63 days later, so nine steps of
        // 7 make 10 ticks.
        QTest::newRow("60 days") << "2024-03-06T00:00:00" << "2024-05-05T00:00:00" << 10 << "03-03" << "05-05" << 7;
        // At 720 days the ticks are monthly and labelled month-year: January 2024 to January 2026
        // is 25 ticks.
        QTest::newRow("720 days") << "2024-01-15T00:00:00" << "2026-01-04T00:00:00" << 25 << "01-2024" << "01-2026" << 0;
        // One more day switches to yearly ticks labelled by year alone: 2024, 2025, 2026.
        QTest::newRow("721 days") << "2024-01-15T00:00:00" << "2026-01-05T00:00:00" << 3 << "2024" << "2026" << -1;
    }

    void ticks()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, stepDays);
        // axisTicks is static and needs no scene or layout.
        const auto ticks = GraphScene::axisTicks(isoTime(start), isoTime(end));
        const QStringList labels = labelsOf(ticks);
        QCOMPARE(labels.size(), count);
        QCOMPARE(labels.first(), first);
        QCOMPARE(labels.last(), last);
        // The first tick may precede the start, as 25-02 does, but no tick passes the end date.
        QVERIFY(ticks.last().date <= isoTime(end).date());
        for (int i = 1; i < ticks.size(); ++i) {
            // Days between ticks for daily and weekly rows; otherwise each tick is one month or
            // one year after the last.
            if (stepDays > 0)
                QCOMPARE(ticks[i - 1].date.daysTo(ticks[i].date), qint64(stepDays));
            else if (stepDays == 0)
                QCOMPARE(ticks[i - 1].date.addMonths(1), ticks[i].date);
            else
                QCOMPARE(ticks[i - 1].date.addYears(1), ticks[i].date);
        }
        // Qt numbers Sunday 7, so weekly ticks begin on a Sunday.
        if (stepDays == 7)
            QCOMPARE(ticks.first().date.dayOfWeek(), 7);
        // An invalid start gives no ticks at all.
        QVERIFY(GraphScene::axisTicks(QDateTime(), isoTime(end)).isEmpty());
    }

    void geometry()
    {
        // The band height grows with its argument: 22 for 1, 30 for 3, 36 for 5.
        QCOMPARE(GraphScene::axisBandHeight(1), 22.0);
        QCOMPARE(GraphScene::axisBandHeight(3), 30.0);
        QCOMPARE(GraphScene::axisBandHeight(5), 36.0);

        GraphScene scene;
        // With no layout, xForDate returns 0 and the timeline reports itself hidden.
        QCOMPARE(scene.xForDate(isoTime("2024-03-03T12:00:00")), 0.0); // no axis start yet
        QVERIFY(!scene.timelineVisible());
        layMarchAxis(scene);
        QVERIFY(scene.timelineVisible());
        QCOMPARE(scene.xForDate(isoTime("2024-03-03T12:00:00")), 100.0);
        // The axis rectangle is known only after a render: 360 wide from x 0 and 30 high, centred
        // on the axis y of 0.
        renderScene(scene, QRectF(-50, -200, 500, 300));
        QCOMPARE(scene.axisRect(), QRectF(0, -15, 360, 30));
    }

    void gridLines()
    {
        // Lines fall on multiples of 30 and reach past the rectangle: x from -45 to 50 gives -60
        // to 60, and y from -10 to 70 gives -30 to 90.
        const QVector<QLineF> lines = GraphScene::gridLines(QRectF(QPointF(-45, -10), QPointF(50, 70)), 30);
        QList<double> xs, ys;
        for (const QLineF &l : lines) {
            // A vertical line has equal x ends; every other line is counted as horizontal.
            if (l.x1() == l.x2())
                xs << l.x1();
            else
                ys << l.y1();
        }
        QCOMPARE(xs, QList<double>({-60, -30, 0, 30, 60}));
        QCOMPARE(ys, QList<double>({-30, 0, 30, 60, 90}));
        // A spacing of 1 gives no lines at all.
        QVERIFY(GraphScene::gridLines(QRectF(0, 0, 10, 10), 1).isEmpty());

        // A rectangle of millions of cells (a node of size 1e7 or at 1e12 in view) gives a few
        // hundred lines each way, still on the grid, still covering the rectangle.
        for (const QRectF &huge : {QRectF(-3e6, -1e6, 6e6, 2e6), QRectF(1e12, 1e12, 4e6, 4e6)}) {
            const QVector<QLineF> few = GraphScene::gridLines(huge, 30);
            // The cap holds in both directions: at most kMaxGridLines + 2 lines each way.
            QVERIFY2(few.size() <= 2 * (GraphScene::kMaxGridLines + 2), qPrintable(QString::number(few.size())));
            double left = 1e300, right = -1e300;
            for (const QLineF &l : few) {
                if (l.x1() != l.x2())
                    continue;
                // Even at 1e12 each vertical line stays an exact multiple of the 30-unit spacing.
                QCOMPARE(std::fmod(l.x1(), 30.0), 0.0);
                left = qMin(left, l.x1());
                right = qMax(right, l.x1());
            }
            QVERIFY(left <= huge.left() && right >= huge.right());
        }
        // A rectangle of infinite width gives no lines.
        QVERIFY(GraphScene::gridLines(QRectF(0, 0, qInf(), 10), 30).isEmpty());

        GraphScene scene;
        const QRectF view(-45, -45, 90, 90);
        // With the grid off, the point on the x-30 grid line is near white; turned on with a black
        // 2-unit pen, it is dark.
        QVERIFY(near(pixelAt(renderScene(scene, view), view, QPointF(30, 10)), Qt::white, 2));
        scene.setGridVisible(true);
        scene.setGridColor(QColor(0, 0, 0));
        scene.setGridWidth(2.0);
        QVERIFY(pixelAt(renderScene(scene, view), view, QPointF(30, 10)).lightness() < 100);
    }

    void centreCross()
    {
        GraphScene scene;
        // Hidden by default; an invalid colour falls back to translucent red, and a width of 0
        // falls back to 1.
        QVERIFY(!scene.isCenterCrossVisible());
        QCOMPARE(scene.centerCrossColor(), QColor("#246d6d"));
        scene.setCenterCrossColor(QColor());
        QCOMPARE(scene.centerCrossColor(), QColor(255, 0, 0, 120));
        scene.setCenterCrossWidth(0);
        QCOMPARE(scene.centerCrossWidth(), 1.0);
        scene.setCenterCrossWidth(2.5);
        QCOMPARE(scene.centerCrossWidth(), 2.5);

        const QRectF view(-20, -20, 40, 40);
        scene.setCenterCrossColor(Qt::black);
        scene.setCenterCrossWidth(2);
        // With the cross off, (10, 0) stays white; once it is on, points on both the horizontal
        // and the vertical arm are dark.
        QVERIFY(near(pixelAt(renderScene(scene, view), view, QPointF(10, 0)), Qt::white, 2));
        scene.setCenterCrossVisible(true);
        const QImage img = renderScene(scene, view);
        QVERIFY(pixelAt(img, view, QPointF(10, 0)).lightness() < 100);
        QVERIFY(pixelAt(img, view, QPointF(0, -12)).lightness() < 100);
    }

    void connectorPen()
    {
        GraphScene scene;
        scene.setTimelineConnectorPen(3.0, Qt::green, Qt::DotLine);
        QCOMPARE(scene.linkWidth(), 3.0);
        QCOMPARE(scene.linkColor(), QColor(Qt::green));
        QCOMPARE(scene.linkStyle(), int(Qt::DotLine));
        // A zero width becomes 1, an invalid colour keeps the previous green, and style 0
        // (Qt::NoPen) becomes a solid line.
        scene.setTimelineConnectorPen(0, QColor(), 0);
        QCOMPARE(scene.linkWidth(), 1.0);
        QCOMPARE(scene.linkColor(), QColor(Qt::green));
        QCOMPARE(scene.linkStyle(), int(Qt::SolidLine));
    }

    void connectors()
    {
        Graph g;
        // Four days after 1 March at 40 units each puts this node's date at x 160, 200 units above
        // the axis.
        Node near = makeNode(QStringLiteral("near"), QPointF(160, -200));
        near.validity.start = isoTime("2024-03-05T00:00:00"); // tick at x 160
        near.showLabel = false;
        Node far = makeNode(QStringLiteral("far"), QPointF(200, -6000));
        far.validity.start = isoTime("2024-03-06T00:00:00"); // x 200: 6000 away
        addNode(g, near);
        addNode(g, far);
        GraphScene scene;
        scene.setGraph(&g);
        scene.rebuildItems();
        scene.setTimelineConnectorPen(4.0, QColor(0, 160, 0), Qt::SolidLine);
        const QRectF view(-50, -150, 500, 300);
        // A pixel counts as connector green within a tolerance of 50 of the pen colour.
        auto green = [&](const QImage &img, double x, double y) {
            return ::near(pixelAt(img, view, QPointF(x, y)), QColor(0, 160, 0), 50);
        };
        QImage img = renderScene(scene, view);
        QVERIFY(!green(img, 160, -100)); // no axis yet
        layMarchAxis(scene);
        img = renderScene(scene, view);
        QVERIFY(green(img, 160, -100));
        QVERIFY(!green(img, 200, -100));
        // The connector runs only between node and axis: nothing is drawn 50 units below the axis.
        QVERIFY(!green(img, 160, 50));

        // Dragging the axis down 100 units: the connectors follow it, the nodes stay.
        QVERIFY(sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(300, 0)));
        QVERIFY(scene.draggingAxis());
        sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(300, 100));
        sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(300, 100));
        QVERIFY(!scene.draggingAxis());
        QCOMPARE(scene.axisY(), 100.0);
        img = renderScene(scene, view);
        QVERIFY(green(img, 160, 50));
        QCOMPARE(scene.nodeItem(QStringLiteral("near"))->pos(), QPointF(160, -200));
    }

    void dragging()
    {
        GraphScene scene;
        Graph g;
        addNode(g, makeNode(QStringLiteral("under"), QPointF(100, 0)));
        scene.setGraph(&g);
        scene.rebuildItems();
        // The one signal expected comes from the press at -11, which misses the axis; presses the
        // axis takes emit none.
        QSignalSpy pressed(&scene, &GraphScene::selectionChangedWithItems);

        // Before the axis was ever drawn the hit area is the small box around the origin.
        layMarchAxis(scene);
        QVERIFY(sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(5, 5)));
        QVERIFY(scene.draggingAxis());
        sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(5, 5));
        // After this render the hit area becomes the drawn axis, which reaches 9 units, but not
        // 11, left of its start.
        renderScene(scene, QRectF(-50, -200, 500, 300));

        // 9 units left of the start takes the press; 11 units does not.
        QVERIFY(sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(-9, 0)));
        QVERIFY(scene.draggingAxis());
        sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(-9, 0));
        sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(-11, 0));
        QVERIFY(!scene.draggingAxis());
        QCOMPARE(pressed.count(), 1);

        // A press on the axis over a node selects nothing.
        QVERIFY(sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(100, 0)));
        QVERIFY(!scene.nodeItem(QStringLiteral("under"))->isSelected());
        QCOMPARE(pressed.count(), 1);
        sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(150, 100));
        sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(150, 100));
        QCOMPARE(scene.axisOriginX(), 50.0);
        QCOMPARE(scene.axisY(), 100.0);
        QCOMPARE(scene.nodeItem(QStringLiteral("under"))->pos(), QPointF(100, 0));

        // Any button drags it, the right one included.
        renderScene(scene, QRectF(-50, -200, 500, 400));
        // Right and middle drags each move the origin 10 units, 50 to 70, still with no selection
        // signal.
        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            QVERIFY(sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(150, 100), button));
            QVERIFY(scene.draggingAxis());
            sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(160, 100), button);
            sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(160, 100), button);
            QVERIFY(!scene.draggingAxis());
        }
        QCOMPARE(scene.axisOriginX(), 70.0);
        QCOMPARE(pressed.count(), 1);

        // Laying the axis out again keeps its horizontal origin.
        layMarchAxis(scene, -80.0);
        QCOMPARE(scene.axisY(), -80.0);
        QCOMPARE(scene.axisOriginX(), 70.0);
        QCOMPARE(scene.xForDate(isoTime("2024-03-01T00:00:00")), 70.0);

        // Hidden or without dates, the axis takes no press.
        renderScene(scene, QRectF(-50, -200, 500, 300));
        // Neither a hidden axis nor one laid out with invalid dates starts a drag.
        scene.setTimelineVisible(false);
        sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(100, -80));
        QVERIFY(!scene.draggingAxis());
        scene.setTimelineLayout(QDateTime(), QDateTime(), 40, -80);
        sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(100, -80));
        QVERIFY(!scene.draggingAxis());
    }

    // The background menu opens at a right press on X11 and takes its release: the drag ends
    // there, or at the first move without a button, and the axis stays where it was dragged.
    void dragEndsWhenNoButtonIsHeld_data()
    {
        QTest::addColumn<bool>("menu");
        QTest::newRow("the menu takes the release") << true;
        QTest::newRow("a move without a button") << false;
    }

    void dragEndsWhenNoButtonIsHeld()
    {
        // In both rows only the first move, by (10, 10), is applied; the move without a button
        // ends the drag rather than moving the axis.
        QFETCH(bool, menu);
        GraphScene scene;
        layMarchAxis(scene);
        renderScene(scene, QRectF(-50, -200, 500, 300));
        QVERIFY(sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(100, 0), Qt::RightButton));
        sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(110, 10), Qt::RightButton);
        QVERIFY(scene.draggingAxis());
        if (menu)
            sendSceneContextMenu(scene, QPointF(110, 10), QPoint(110, 10));
        sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(200, 90), Qt::NoButton);
        QVERIFY(!scene.draggingAxis());
        QCOMPARE(scene.axisOriginX(), 10.0);
        QCOMPARE(scene.axisY(), 10.0);
    }

    void doubleClickAsksForTheEditor()
    {
        GraphScene scene;
        QSignalSpy asked(&scene, &GraphScene::timelineCustomizationRequested);
        layMarchAxis(scene);
        renderScene(scene, QRectF(-50, -200, 500, 300));
        // A double-click inside the band (y 10 of ±15) asks for the editor once; y 60 outside it,
        // or a hidden axis, asks for nothing.
        QVERIFY(sendSceneMouse(scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(200, 10)));
        QCOMPARE(asked.count(), 1);
        sendSceneMouse(scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(200, 60));
        QCOMPARE(asked.count(), 1);
        scene.setTimelineVisible(false);
        sendSceneMouse(scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(200, 10));
        QCOMPARE(asked.count(), 1);
    }
};

KALVIO_TEST(TestTimelineAxis)
#include "tst_timelineaxis.moc"
