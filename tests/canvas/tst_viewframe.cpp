#include "common/testregistry.h"
#include "canvas/canvasfixtures.h"

#include "canvas/graphscene.h"
#include "canvas/graphview.h"
#include "canvas/groupshapeitem.h"
#include "canvas/nodeitem.h"
#include "canvas/overviewpainter.h"

#include <QScreen>
#include <QTest>
#include <QWheelEvent>

// A large scene's view draws through a frame: at rest the frame is the sharp picture, while
// moving it is shown moved and scaled until the sharp frame of the new place is ready. Any
// scene here is "large" by lowering the threshold.
namespace {

// The picture the scene draws directly at the view's current place: item by item through Qt,
// or, for an overview, the overview painted in one go over the viewport's background.
QImage directPicture(GraphView &view)
{
    auto *scene = qobject_cast<GraphScene *>(view.scene());
    if (scene && view.drawsThroughFrame() && view.transform().m11() < OverviewPainter::kLegibleScale) {
        // Opaque, as the frame is: blending rounds the same.
        QImage img(view.viewport()->size(), QImage::Format_RGB32);
        img.fill(view.viewport()->palette().color(view.viewport()->backgroundRole()));
        QPainter p(&img);
        p.setClipRegion(QRegion(img.rect()));
        p.setRenderHints(view.renderHints());
        p.setWorldTransform(view.viewportTransform());
        OverviewPainter::paint(&p, view.mapToScene(view.viewport()->rect().adjusted(-1, -1, 1, 1)).boundingRect(), scene);
        return img;
    }
    const int threshold = GraphView::frameDrawingItems();
    GraphView::setFrameDrawingItems(1 << 30);
    const QImage img = grabViewport(view);
    GraphView::setFrameDrawingItems(threshold);
    return img;
}

// The viewport's pixels as the window last painted them (not drawn again for the occasion).
QImage onScreen(GraphView &view)
{
    const QPoint at = view.viewport()->mapTo(view.window(), QPoint(0, 0));
    const QSize size = view.viewport()->size();
    return view.screen()
        ->grabWindow(view.window()->winId(), at.x(), at.y(), size.width(), size.height())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Pixels that differ by more than `tolerance` on some channel.
int differingPixels(const QImage &a, const QImage &b, int tolerance = 0)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            n += qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance
                 || qAbs(qBlue(p) - qBlue(q)) > tolerance || qAbs(qAlpha(p) - qAlpha(q)) > tolerance;
        }
    }
    return n;
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject
{
    int count = 0;
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

struct FramedScene
{
    Graph graph;
    GraphScene scene;
    GraphView view;

    FramedScene()
    {
        addNode(graph, makeNode(QStringLiteral("A"), QPointF(0, 0), NodeShape::Circle, Qt::red));
        addNode(graph, makeNode(QStringLiteral("B"), QPointF(160, 20), NodeShape::Square, Qt::green));
        addNode(graph, makeNode(QStringLiteral("C"), QPointF(40, 130), NodeShape::Hexagon, Qt::blue));
        Edge ab = makeEdge(QStringLiteral("ab"), QStringLiteral("A"), QStringLiteral("B"));
        ab.label = QStringLiteral("uses");
        addEdge(graph, ab);
        addEdge(graph, makeEdge(QStringLiteral("bc"), QStringLiteral("B"), QStringLiteral("C"),
                                EdgeDirection::None));
        scene.setGraph(&graph);
        scene.rebuildItems();
        view.setScene(&scene);
        view.resize(360, 260);
        // Room to pan.
        view.setSceneRect(QRectF(-1000, -1000, 2000, 2000));
        view.centerOn(QPointF(80, 60));
        view.show();
    }
};

} // namespace

class TestViewFrame : public QObject
{
    Q_OBJECT

private slots:
    void init() { GraphView::setFrameDrawingItems(1); }
    void cleanup() { GraphView::setFrameDrawingItems(5000); }

    void frameAtRestIsTheSharpPicture_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("selected");
        QTest::newRow("zoom 1") << 1.0 << false;
        QTest::newRow("zoom 2, a node selected") << 2.0 << true;
        QTest::newRow("overview") << 0.3 << true;
    }

    void frameAtRestIsTheSharpPicture()
    {
        QFETCH(double, scale);
        QFETCH(bool, selected);
        FramedScene s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        s.view.scale(scale, scale);
        s.scene.nodeItem(QStringLiteral("A"))->setSelected(selected);
        QVERIFY(s.view.drawsThroughFrame());
        const QImage direct = directPicture(s.view);
        // The first paint draws the frame, the next ones show it.
        QCOMPARE(differingPixels(grabViewport(s.view), direct), 0);
        QVERIFY(s.view.frameIsSharp());
        QCOMPARE(differingPixels(grabViewport(s.view), direct), 0);
    }

    void movingShowsTheFrameThenTheSharpOne()
    {
        FramedScene s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        grabViewport(s.view);

        // A pan: the frame moves with the view at once.
        QTest::mousePress(s.view.viewport(), Qt::MiddleButton, {}, QPoint(100, 100));
        QMouseEvent move(QEvent::MouseMove, QPointF(140, 125), s.view.viewport()->mapToGlobal(QPointF(140, 125)),
                         Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(s.view.viewport(), &move);
        QTest::mouseRelease(s.view.viewport(), Qt::MiddleButton, {}, QPoint(140, 125));
        QVERIFY(!s.view.frameIsSharp());
        const QImage moved = grabViewport(s.view);
        for (const char *id : {"A", "B", "C"}) {
            const NodeItem *item = s.scene.nodeItem(QString::fromLatin1(id));
            QVERIFY(near(moved.pixelColor(s.view.mapFromScene(item->pos())), item->node().color, 10));
        }
        QTRY_VERIFY(s.view.frameIsSharp());
        QTRY_COMPARE(differingPixels(grabViewport(s.view), directPicture(s.view)), 0);

        // A wheel notch: the frame is scaled, then the sharp one follows.
        const QPoint at(180, 130);
        QWheelEvent wheel(at, s.view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(s.view.viewport(), &wheel);
        QVERIFY(!s.view.frameIsSharp());
        const QImage scaled = grabViewport(s.view);
        const NodeItem *b = s.scene.nodeItem(QStringLiteral("B"));
        QVERIFY(near(scaled.pixelColor(s.view.mapFromScene(b->pos())), Qt::green, 10));
        QTRY_VERIFY(s.view.frameIsSharp());
        QTRY_COMPARE(differingPixels(grabViewport(s.view), directPicture(s.view)), 0);
    }

    void nodesMovedInOnePassShow_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("framed");
        QTest::newRow("zoom 1") << 1.0 << true;
        QTest::newRow("overview") << 0.3 << true;
        QTest::newRow("overview of a small graph, drawn directly") << 0.3 << false;
    }

    void nodesMovedInOnePassShow()
    {
        // A layout moves the nodes without rebuilding the items. Qt repaints only the items it
        // painted itself, and an overview paints them all for it: the view must repaint.
        QFETCH(double, scale);
        QFETCH(bool, framed);
        if (!framed)
            GraphView::setFrameDrawingItems(1 << 30);
        FramedScene s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        s.view.scale(scale, scale);
        if (framed)
            QTRY_VERIFY(s.view.frameIsSharp());
        QTest::qWait(50);
        PaintCounter paints(s.view.viewport());
        s.graph.nodes[QStringLiteral("A")].pos = QPointF(140, 120);
        s.graph.nodes[QStringLiteral("C")].pos = QPointF(-30, -20);
        s.scene.applyGraphPositions();
        QTRY_VERIFY(paints.count > 0);
        QTRY_COMPARE(differingPixels(grabViewport(s.view), directPicture(s.view)), 0);
    }

    void changesAtRestLeaveNoTrace_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a node dragged") << QStringLiteral("dragged");
        QTest::newRow("dimmed and hidden by a filter") << QStringLiteral("filtered");
        QTest::newRow("a label shortened") << QStringLiteral("relabelled");
        QTest::newRow("a relation deleted") << QStringLiteral("deleted");
        QTest::newRow("a node selected") << QStringLiteral("selected");
        QTest::newRow("a shape added") << QStringLiteral("shape added");
        QTest::newRow("a shape removed") << QStringLiteral("shape removed");
        QTest::newRow("a shape deleted from its menu") << QStringLiteral("shape deleted later");
        QTest::newRow("a shape moved") << QStringLiteral("shape moved");
        QTest::newRow("a shape made smaller") << QStringLiteral("shape resized");
        QTest::newRow("a shape raised") << QStringLiteral("shape raised");
    }

    void changesAtRestLeaveNoTrace()
    {
        // The frame draws the graph's items itself, so Qt keeps no painted area for them: after
        // a change at rest the window must still show the scene as it is, the place an item
        // left and the part it no longer covers drawn anew as well as what changed in place.
        QFETCH(QString, change);
        FramedScene s;
        NodeItem *a = s.scene.nodeItem(QStringLiteral("A"));
        Node labelled = a->node();
        labelled.label = QStringLiteral("un libellé assez long");
        a->setNode(labelled);
        // Items the graph does not own are drawn beside the graph's, found apart from them.
        const auto newShape = [&s] {
            auto *shape = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 90, 70));
            shape->setFillColor(Qt::yellow);
            shape->setPos(60, 40);
            shape->setZValue(-5);
            s.scene.addItem(shape);
            return shape;
        };
        GroupShapeItem *shape = nullptr;
        if (change.startsWith(QLatin1String("shape ")) && change != QLatin1String("shape added"))
            shape = newShape();
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        QTRY_VERIFY(s.view.frameIsSharp());
        grabViewport(s.view);

        if (change == QLatin1String("shape added")) {
            newShape();
        } else if (change == QLatin1String("shape removed")) {
            s.scene.removeItem(shape);
            delete shape;
            // Another in its place, so the scene holds as many items as before.
            s.scene.addEllipse(QRectF(-40, -40, 60, 60), QPen(Qt::black), QBrush(Qt::cyan))->setZValue(-5);
        } else if (change == QLatin1String("shape deleted later")) {
            shape->deleteLater();
        } else if (change == QLatin1String("shape moved")) {
            shape->setPos(shape->pos() + QPointF(70, 50));
        } else if (change == QLatin1String("shape resized")) {
            shape->setRect(QRectF(0, 0, 30, 20));
        } else if (change == QLatin1String("shape raised")) {
            shape->setZValue(5);
            shape->update();
        } else if (change == QLatin1String("dragged")) {
            a->setPos(a->pos() + QPointF(60, 90));
        } else if (change == QLatin1String("filtered")) {
            s.scene.nodeItem(QStringLiteral("B"))->setOpacity(0.3);
            s.scene.nodeItem(QStringLiteral("C"))->setVisible(false);
            s.scene.edgeItem(QStringLiteral("bc"))->setVisible(false);
        } else if (change == QLatin1String("relabelled")) {
            labelled.label = QStringLiteral("A");
            a->setNode(labelled);
        } else if (change == QLatin1String("deleted")) {
            EdgeItem *ab = s.scene.edgeItem(QStringLiteral("ab"));
            s.scene.removeItem(ab);
            delete ab;
        } else {
            a->setSelected(true);
        }
        // What the window shows once it has handled the change: nothing drawn anew on purpose.
        // Areas drawn again under a clip may differ from a whole picture by a shade.
        QTRY_COMPARE(differingPixels(onScreen(s.view), directPicture(s.view), 8), 0);
    }

    void changesWhileMovingShowAtOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("hidden") << QStringLiteral("hidden");
        QTest::newRow("recoloured") << QStringLiteral("recoloured");
        QTest::newRow("selected") << QStringLiteral("selected");
    }

    void changesWhileMovingShowAtOnce()
    {
        QFETCH(QString, change);
        FramedScene s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        grabViewport(s.view);
        QTest::mousePress(s.view.viewport(), Qt::MiddleButton, {}, QPoint(100, 100));
        QMouseEvent move(QEvent::MouseMove, QPointF(120, 110), s.view.viewport()->mapToGlobal(QPointF(120, 110)),
                         Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(s.view.viewport(), &move);
        QVERIFY(s.view.isPanning());
        grabViewport(s.view);

        NodeItem *a = s.scene.nodeItem(QStringLiteral("A"));
        if (change == QLatin1String("hidden")) {
            s.graph.nodes[QStringLiteral("A")].visible = false;
            s.scene.applyTimeAndTypeFilter();
        } else if (change == QLatin1String("recoloured")) {
            Node n = a->node();
            n.color = QColor(Qt::magenta);
            a->setNode(n);
        } else {
            a->setSelected(true);
        }
        // The scene tells its views when control is back in the event loop.
        QCoreApplication::processEvents();
        QVERIFY(s.view.isPanning());
        const QImage shown = grabViewport(s.view);
        QCOMPARE(differingPixels(shown, directPicture(s.view)), 0);
        const QColor atA = shown.pixelColor(s.view.mapFromScene(a->pos()));
        if (change == QLatin1String("hidden"))
            QVERIFY(near(atA, Qt::white, 10));
        else if (change == QLatin1String("recoloured"))
            QVERIFY(near(atA, Qt::magenta, 10));
        else
            QVERIFY(!near(atA, Qt::red, 10));
        QTest::mouseRelease(s.view.viewport(), Qt::MiddleButton, {}, QPoint(120, 110));
    }
};

KALVIO_TEST(TestViewFrame)
#include "tst_viewframe.moc"
