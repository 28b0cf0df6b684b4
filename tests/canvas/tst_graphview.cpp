/*
 * Exercises GraphView's default settings, wheel zoom and its limits, middle-button panning beside
 * left-button rubber-band selection, and the filtering of dropped files. Two helpers send
 * synthetic wheel and drag-and-drop events to the viewport, where QGraphicsView receives input,
 * and report whether each event was accepted. The tests then check the view transform, the cursor,
 * the pan state and the fileDropped signal.
 */
#include "common/testregistry.h"
#include "canvas/canvasfixtures.h"

#include "canvas/graphscene.h"
#include "canvas/graphview.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>

namespace {

// Sends a wheel at viewport point (100, 100), with the matching global position. The event starts
// unaccepted, so the result shows whether the view took it.
bool sendWheel(GraphView &view, const QPoint &angle, const QPoint &pixels = QPoint())
{
    const QPointF at(100, 100);
    QWheelEvent ev(at, view.viewport()->mapToGlobal(at.toPoint()), pixels, angle, Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    ev.setAccepted(false);
    QApplication::sendEvent(view.viewport(), &ev);
    return ev.isAccepted();
}

// Sends a drag entry then a drop of `mime`; whether each was accepted.
QPair<bool, bool> dragAndDrop(GraphView &view, QMimeData *mime)
{
    const QPoint at(50, 50);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // Both events start unaccepted, so their flags reflect the view's own choice. The drop is sent
    // even when the entry was refused.
    enter.setAccepted(false);
    QApplication::sendEvent(view.viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(view.viewport(), &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

} // namespace

class TestGraphView : public QObject
{
    Q_OBJECT

private slots:
    void settings()
    {
        GraphView view;
        QCOMPARE(view.dragMode(), QGraphicsView::RubberBandDrag);
        QCOMPARE(view.transformationAnchor(), QGraphicsView::AnchorUnderMouse);
        QCOMPARE(view.viewportUpdateMode(), QGraphicsView::MinimalViewportUpdate);
        QVERIFY(view.acceptDrops());
        QVERIFY(view.renderHints().testFlag(QPainter::Antialiasing));
        QVERIFY(view.renderHints().testFlag(QPainter::SmoothPixmapTransform));
        QVERIFY(view.optimizationFlags().testFlag(QGraphicsView::DontSavePainterState));
    }

    // One 120-unit notch scales by 1.15 either way. Two notches from 2.0 give 2 * 1.15^2, about
    // 2.645. The scale is clamped to [0.05, 50], so 49 * 1.15 = 56.35 becomes 50. A horizontal
    // angle is ignored, and 12 touchpad pixels give an exponent of 0.1.
    void wheelZoom_data()
    {
        QTest::addColumn<double>("startScale");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<double>("expected");
        QTest::newRow("notch up") << 1.0 << QPoint(0, 120) << QPoint() << 1.15;
        QTest::newRow("notch down") << 1.0 << QPoint(0, -120) << QPoint() << 1 / 1.15;
        QTest::newRow("two notches") << 2.0 << QPoint(0, 240) << QPoint() << 2 * 1.15 * 1.15;
        QTest::newRow("up to the ceiling") << 49.0 << QPoint(0, 120) << QPoint() << 50.0;
        QTest::newRow("at the floor") << 0.05 << QPoint(0, -120) << QPoint() << 0.05;
        QTest::newRow("horizontal only") << 1.0 << QPoint(120, 0) << QPoint() << 1.0;
        QTest::newRow("touchpad") << 1.0 << QPoint() << QPoint(0, 12) << std::pow(1.15, 0.1);
        QTest::newRow("nothing") << 1.0 << QPoint() << QPoint() << 1.0;
    }

    void wheelZoom()
    {
        QFETCH(double, startScale);
        QFETCH(QPoint, angle);
        QFETCH(QPoint, pixels);
        QFETCH(double, expected);
        GraphScene scene;
        GraphView view;
        view.setScene(&scene);
        view.resize(400, 300);
        view.scale(startScale, startScale);
        const QPointF before = view.mapToScene(view.viewport()->rect().center());
        QVERIFY(sendWheel(view, angle, pixels)); // always taken: the wheel never scrolls
        QVERIFY(qAbs(view.transform().m11() - expected) < 1e-9);
        QVERIFY(qAbs(view.transform().m22() - expected) < 1e-9);
        // When the scale is unchanged, the scene point at the viewport centre stays put, so a
        // wheel that does not zoom does not scroll either.
        if (qFuzzyCompare(expected, startScale))
            QCOMPARE(view.mapToScene(view.viewport()->rect().center()), before);
    }

    void middleButtonPans()
    {
        GraphScene scene;
        scene.setSceneRect(-5000, -5000, 10000, 10000);
        GraphView view;
        view.setScene(&scene);
        view.resize(400, 300);
        // The view is at scale 1. After the cursor moves from (100, 100) to (180, 160), the view
        // must scroll by (80, 60) to keep this point under the cursor. The large scene rect leaves
        // room for that scroll.
        const QPointF grabbed = view.mapToScene(QPoint(100, 100));

        sendViewMouse(view, QEvent::MouseButtonPress, QPoint(100, 100), Qt::MiddleButton, Qt::MiddleButton);
        QVERIFY(view.isPanning());
        QCOMPARE(view.viewport()->cursor().shape(), Qt::ClosedHandCursor);
        sendViewMouse(view, QEvent::MouseMove, QPoint(150, 120), Qt::NoButton, Qt::MiddleButton);
        sendViewMouse(view, QEvent::MouseMove, QPoint(180, 160), Qt::NoButton, Qt::MiddleButton);
        // The scene point under the press follows the cursor.
        QCOMPARE(view.mapToScene(QPoint(180, 160)), grabbed);
        sendViewMouse(view, QEvent::MouseButtonRelease, QPoint(180, 160), Qt::MiddleButton, Qt::NoButton);
        QVERIFY(!view.isPanning());
        // Releasing the middle button ends panning and restores the arrow cursor.
        QCOMPARE(view.viewport()->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(view.transform().m11(), 1.0); // panning never zooms

        // A left drag on the background draws a selection rectangle instead.
        sendViewMouse(view, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!view.isPanning());
        sendViewMouse(view, QEvent::MouseMove, QPoint(120, 90), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(view.rubberBandRect(), QRect(QPoint(20, 20), QPoint(120, 90)));
        sendViewMouse(view, QEvent::MouseButtonRelease, QPoint(120, 90), Qt::LeftButton, Qt::NoButton);
    }

    void droppedFiles()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("noeuds.csv"));
        const QString second = dir.filePath(QStringLiteral("relations.csv"));
        GraphView view;
        QSignalSpy dropped(&view, &GraphView::fileDropped);

        QMimeData files;
        // Only the first local file is reported: the web URL is skipped and the second file is
        // ignored. Neither file is ever created on disk.
        files.setUrls({QUrl(QStringLiteral("https://example.org/a.csv")), QUrl::fromLocalFile(first),
                       QUrl::fromLocalFile(second)});
        QCOMPARE(dragAndDrop(view, &files), qMakePair(true, true));
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.at(0).at(0).toString(), first);

        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("https://example.org/a.csv"))});
        // Drags with no local file URL, whether a web URL or plain text naming a path, are refused
        // at entry and at drop, and emit nothing.
        QCOMPARE(dragAndDrop(view, &web), qMakePair(false, false));
        QMimeData text;
        text.setText(first);
        QCOMPARE(dragAndDrop(view, &text), qMakePair(false, false));
        QCOMPARE(dropped.count(), 1);
    }
};

KALVIO_TEST(TestGraphView)
#include "tst_graphview.moc"
