#include "common/testregistry.h"
#include "canvas/canvasfixtures.h"

#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/graphview.h"
#include "canvas/nodeitem.h"
#include "canvas/overviewpainter.h"
#include "model/mathconstants.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QColor colourAt(const QImage &img, const GraphView &view, const QPointF &scenePoint)
{
    return img.pixelColor(view.mapFromScene(scenePoint));
}

// Pixels near `colour` on a ring of the given radius (scene units) around a scene point.
int ringPixels(const QImage &img, const GraphView &view, const QPointF &centre, double radius,
               const QColor &colour)
{
    int found = 0;
    for (int k = 0; k < 72; ++k) {
        const double a = k * kPi / 36;
        const QPoint p = view.mapFromScene(centre + radius * QPointF(std::cos(a), std::sin(a)));
        if (img.rect().contains(p) && near(img.pixelColor(p), colour, 50))
            ++found;
    }
    return found;
}

// Scenes of at least `items` items are large for as long as it lives.
struct FrameThreshold
{
    explicit FrameThreshold(int items) : previous(GraphView::frameDrawingItems())
    {
        GraphView::setFrameDrawingItems(items);
    }
    ~FrameThreshold() { GraphView::setFrameDrawingItems(previous); }
    FrameThreshold(const FrameThreshold &) = delete;
    FrameThreshold &operator=(const FrameThreshold &) = delete;
    int previous;
};

struct Scene
{
    Graph graph;
    GraphScene scene;
    GraphView view;

    Scene()
    {
        view.setScene(&scene);
        view.resize(420, 320);
        scene.setGraph(&graph);
    }
    void build() { scene.rebuildItems(); }
};

// A small graph as an analyst leaves it: colours, a square, a hypothesis, an image, a relation
// without direction, and a simple filter that dimmed a node and a relation (their items at
// opacity 0.2, as "Filtres simples" greys out what does not match).
void buildAnalystGraph(Scene &s, const QTemporaryDir &dir)
{
    addNode(s.graph, makeNode(QStringLiteral("full"), QPointF(100, 50), NodeShape::Circle, QColor("#2ecc71")));
    addNode(s.graph, makeNode(QStringLiteral("dim"), QPointF(700, 50), NodeShape::Square, QColor(0, 0, 255)));
    Node hypothesis = makeNode(QStringLiteral("hyp"), QPointF(100, 550), NodeShape::Hexagon, QColor("#8e44ad"));
    hypothesis.hypothesis = true;
    addNode(s.graph, hypothesis);
    Node pictured = makeNode(QStringLiteral("img"), QPointF(700, 550));
    pictured.mediaPath = writeImage(dir.filePath(QStringLiteral("red.png")), Qt::red);
    addNode(s.graph, pictured);
    addNode(s.graph, makeNode(QStringLiteral("far"), QPointF(1100, 300)));
    const QColor ink("#2c3e50");
    Edge directed = makeEdge(QStringLiteral("directed"), QStringLiteral("full"), QStringLiteral("dim"));
    directed.color = ink;
    directed.label = QStringLiteral("relie");
    addEdge(s.graph, directed);
    Edge none = makeEdge(QStringLiteral("none"), QStringLiteral("full"), QStringLiteral("hyp"), EdgeDirection::None);
    none.color = ink;
    addEdge(s.graph, none);
    Edge dimmed = makeEdge(QStringLiteral("dimmed"), QStringLiteral("img"), QStringLiteral("far"));
    dimmed.color = ink;
    addEdge(s.graph, dimmed);
    s.build();
    s.scene.nodeItem(QStringLiteral("dim"))->setOpacity(0.2);
    s.scene.edgeItem(QStringLiteral("dimmed"))->setOpacity(0.2);
}

// The scene drawn at the place of `view` by a plain QGraphicsView with the same settings:
// every item painted by Qt, directly.
QImage plainPicture(Scene &s, const QPointF &centre)
{
    QGraphicsView every(&s.scene);
    every.setRenderHints(s.view.renderHints());
    every.setOptimizationFlags(QGraphicsView::DontSavePainterState | QGraphicsView::DontAdjustForAntialiasing);
    every.setFrameShape(s.view.frameShape());
    every.setHorizontalScrollBarPolicy(s.view.horizontalScrollBarPolicy());
    every.setVerticalScrollBarPolicy(s.view.verticalScrollBarPolicy());
    every.resize(s.view.size());
    every.setTransform(s.view.transform());
    every.show();
    if (!QTest::qWaitForWindowExposed(&every))
        return QImage();
    every.centerOn(centre);
    if (every.viewport()->size() != s.view.viewport()->size() || every.mapToScene(0, 0) != s.view.mapToScene(0, 0))
        return QImage();
    QImage reference(every.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::white);
    every.viewport()->render(&reference);
    return reference;
}

bool inked(const QColor &c)
{
    return c.lightness() < 200;
}

// Changes between ink and paper along the pixels of a scene segment.
int inkChanges(const QImage &img, const GraphView &view, const QLineF &segment)
{
    const QPoint a = view.mapFromScene(segment.p1());
    const QPoint b = view.mapFromScene(segment.p2());
    const int steps = qMax(qAbs(b.x() - a.x()), qAbs(b.y() - a.y()));
    int changes = 0;
    bool previous = inked(img.pixelColor(a));
    for (int i = 1; i <= steps; ++i) {
        const QPoint p(a.x() + (b.x() - a.x()) * i / steps, a.y() + (b.y() - a.y()) * i / steps);
        const bool now = inked(img.pixelColor(p));
        changes += now != previous;
        previous = now;
    }
    return changes;
}

// Inked pixels of the rows `offset` pixels above and below a horizontal relation's row, over the
// first or last `length` scene units of its route: where the wings of an arrow head lie.
int besideTheEnd(const QImage &img, const GraphView &view, const QLineF &route, bool atTarget, double length, int offset)
{
    const QPointF end = atTarget ? route.p2() : route.p1();
    const QPointF inwards = atTarget ? QPointF(-1, 0) : QPointF(1, 0);
    const int row = view.mapFromScene(route.center()).y();
    int count = 0;
    for (double d = 2; d <= length; d += 0.5) {
        const int x = view.mapFromScene(end + d * inwards).x();
        count += inked(img.pixelColor(x, row - offset)) + inked(img.pixelColor(x, row + offset));
    }
    return count;
}

} // namespace

// A scene drawn through its view: below a legible scale as an overview (batched, simplified,
// the selection halo kept), above it item by item; bulk moves; the view's zoom limits.
class TestSceneOverview : public QObject
{
    Q_OBJECT

private slots:
    // Close up, a large scene's view looks only for the items in the exposed area: what it
    // draws must be what drawing every item gives, for items that only reach into the view too
    // (a relation whose ends are both outside, a label hanging below a node above the view, a
    // curve).
    void closeUpDrawsWhatEveryItemDraws()
    {
        const FrameThreshold large(1);
        Scene s;
        addNode(s.graph, makeNode(QStringLiteral("in"), QPointF(0, 0)));
        addNode(s.graph, makeNode(QStringLiteral("above"), QPointF(60, -185)));
        addNode(s.graph, makeNode(QStringLiteral("left"), QPointF(-900, 40)));
        addNode(s.graph, makeNode(QStringLiteral("right"), QPointF(900, -20)));
        Edge across = makeEdge(QStringLiteral("across"), QStringLiteral("left"), QStringLiteral("right"));
        across.label = QStringLiteral("traverse");
        addEdge(s.graph, across);
        addEdge(s.graph, makeEdge(QStringLiteral("c1"), QStringLiteral("in"), QStringLiteral("right")));
        addEdge(s.graph, makeEdge(QStringLiteral("c2"), QStringLiteral("right"), QStringLiteral("in")));
        s.graph.nodes[QStringLiteral("above")].label = QStringLiteral("étiquette\nsur deux lignes");
        s.build();
        s.scene.nodeItem(QStringLiteral("in"))->setSelected(true);
        // No scroll bar coming and going while the two views draw.
        s.view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        s.view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        s.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        s.view.resetTransform();
        s.view.centerOn(0, 0);

        // A second view of the scene draws every item the direct way, with the same settings.
        QGraphicsView every(&s.scene);
        every.setRenderHints(s.view.renderHints());
        every.setOptimizationFlags(QGraphicsView::DontSavePainterState
                                   | QGraphicsView::DontAdjustForAntialiasing);
        every.setFrameShape(s.view.frameShape());
        every.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        every.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        every.resize(s.view.size());
        every.show();
        QVERIFY(QTest::qWaitForWindowExposed(&every));
        every.centerOn(0, 0);
        QCOMPARE(every.viewport()->size(), s.view.viewport()->size());
        QCOMPARE(every.mapToScene(0, 0), s.view.mapToScene(0, 0));

        const QImage closeUp = grabViewport(s.view);
        QVERIFY(!s.scene.isOverview());
        QImage reference(every.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::white);
        every.viewport()->render(&reference);
        // Both draw the label hanging in from above and the line crossing the view.
        auto inked = [&](const QImage &img, const QRectF &sceneRect) {
            const QRect area = s.view.mapFromScene(sceneRect).boundingRect() & img.rect();
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (img.pixelColor(x, y) != QColor(Qt::white))
                        return true;
            return false;
        };
        QVERIFY(inked(reference, QRectF(20, -156, 80, 14)));
        QVERIFY(inked(reference, QRectF(-200, 10, 10, 30)));
        QCOMPARE(closeUp, reference);
    }

    void overviewBelowALegibleScale()
    {
        // A large scene (any scene, by the threshold) is drawn as an overview when zoomed out.
        const FrameThreshold large(1);
        Scene s;
        addNode(s.graph, makeNode(QStringLiteral("a"), QPointF(0, 0), NodeShape::Circle, QColor("#2ecc71")));
        addNode(s.graph, makeNode(QStringLiteral("b"), QPointF(2000, 0), NodeShape::Square, QColor("#3498db")));
        addNode(s.graph, makeNode(QStringLiteral("c"), QPointF(1000, 800), NodeShape::Hexagon, QColor("#8e44ad")));
        addEdge(s.graph, makeEdge(QStringLiteral("ab"), QStringLiteral("a"), QStringLiteral("b")));
        s.build();
        s.scene.nodeItem(QStringLiteral("c"))->setSelected(true);

        s.view.setTransform(QTransform::fromScale(0.1, 0.1));
        s.view.centerOn(1000, 400);
        QImage img = grabViewport(s.view);
        QVERIFY(s.scene.isOverview());
        QCOMPARE(s.view.viewportUpdateMode(), QGraphicsView::FullViewportUpdate);
        // Nodes in their colours, the relation red along its middle.
        QVERIFY(near(colourAt(img, s.view, QPointF(0, 0)), QColor("#2ecc71")));
        QVERIFY(near(colourAt(img, s.view, QPointF(2000, 0)), QColor("#3498db")));
        QVERIFY(near(colourAt(img, s.view, QPointF(1000, 800)), QColor("#8e44ad")));
        QVERIFY(near(colourAt(img, s.view, QPointF(1000, 0)), Qt::red, 60));
        // The selected node is ringed in amber a few pixels out, the others are not.
        const double ring = 25 + 3.0 / 0.1;
        QVERIFY(ringPixels(img, s.view, QPointF(1000, 800), ring, QColor(255, 180, 0)) > 30);
        QCOMPARE(ringPixels(img, s.view, QPointF(0, 0), ring, QColor(255, 180, 0)), 0);

        // What the filters hide stays hidden, relations to it included.
        s.graph.nodes[QStringLiteral("b")].visible = false;
        s.scene.refreshVisibility();
        img = grabViewport(s.view);
        QVERIFY(near(colourAt(img, s.view, QPointF(2000, 0)), Qt::white, 10));
        QVERIFY(near(colourAt(img, s.view, QPointF(1000, 0)), Qt::white, 10));

        // Above the scale, item by item again: the label shows under its node.
        s.view.setTransform(QTransform());
        s.view.centerOn(0, 40);
        s.view.renderSharpFrame();
        img = grabViewport(s.view);
        QVERIFY(!s.scene.isOverview());
        QCOMPARE(s.view.viewportUpdateMode(), QGraphicsView::MinimalViewportUpdate);
        QVERIFY(near(colourAt(img, s.view, QPointF(0, 5)), QColor("#2ecc71")));
        int ink = 0;
        for (int dx = -10; dx <= 10; ++dx)
            for (int dy = 32; dy <= 42; ++dy)
                ink += colourAt(img, s.view, QPointF(dx, dy)).lightness() < 120;
        QVERIFY(ink > 5);
    }

    void smallGraphZoomedOutIsDrawnItemByItem()
    {
        // A small graph fitted below the legible scale, a filter applied: drawn item by item as
        // a plain view draws it, labels, arrow heads, image and dimming included.
        QTemporaryDir dir;
        Scene s;
        buildAnalystGraph(s, dir);
        s.view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        s.view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        s.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        s.view.setTransform(QTransform::fromScale(0.34, 0.34));
        s.view.centerOn(600, 300);
        const QImage zoomedOut = grabViewport(s.view);
        QVERIFY(!s.scene.isOverview());
        const QImage plain = plainPicture(s, QPointF(600, 300));
        QVERIFY(!plain.isNull());
        QCOMPARE(zoomedOut, plain);
        // The label under a node, and the dimmed node a pale blue.
        int ink = 0;
        for (double x = -20; x <= 20; x += 1)
            for (double y = 30; y <= 46; y += 1)
                ink += inked(colourAt(zoomedOut, s.view, QPointF(100 + x, 50 + y)));
        QVERIFY(ink > 3);
        QVERIFY(near(colourAt(zoomedOut, s.view, QPointF(700, 50)), QColor(204, 204, 255), 25));
    }

    void overviewKeepsWhatTheAnalystSet()
    {
        // The same graph drawn as the overview of a large scene, against its direct paint item by
        // item at the same place: the dimming, the direction, the dashes, the hypothesis and the
        // image are still there.
        QTemporaryDir dir;
        Scene s;
        buildAnalystGraph(s, dir);
        s.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        s.view.setTransform(QTransform::fromScale(0.35, 0.35));
        s.view.centerOn(600, 300);
        QImage direct;
        {
            const FrameThreshold small(1 << 30);
            direct = grabViewport(s.view);
            QVERIFY(!s.scene.isOverview());
        }
        const FrameThreshold large(1);
        s.view.renderSharpFrame();
        const QImage overview = grabViewport(s.view);
        QVERIFY(s.scene.isOverview());

        for (const QImage &img : {direct, overview}) {
            // Node colours, the dimmed one pale, the image in its place of the fill.
            QVERIFY(near(colourAt(img, s.view, QPointF(100, 50)), QColor("#2ecc71"), 30));
            QVERIFY(near(colourAt(img, s.view, QPointF(700, 50)), QColor(204, 204, 255), 30));
            QVERIFY(near(colourAt(img, s.view, QPointF(700, 550)), Qt::red, 40));
            // The hypothesis' light blue halo just outside its node.
            QVERIFY(ringPixels(img, s.view, QPointF(100, 550), 27, QColor(208, 227, 255)) > 10);
            // The dimmed relation pale but drawn: its darkest pixel near its middle.
            const QPointF middle = s.scene.edgeItem(QStringLiteral("dimmed"))->line().center();
            int darkest = 255;
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy)
                    darkest = qMin(darkest, img.pixelColor(s.view.mapFromScene(middle) + QPoint(dx, dy)).lightness());
            QVERIFY2(darkest > 150 && darkest < 245, qPrintable(QString::number(darkest)));
        }
        // Dashes along the relation without direction, none along the directed one.
        const QLineF none = s.scene.edgeItem(QStringLiteral("none"))->line();
        const QLineF directed = s.scene.edgeItem(QStringLiteral("directed"))->line();
        QVERIFY(inkChanges(overview, s.view, QLineF(none.pointAt(0.1), none.pointAt(0.9))) >= 6);
        QCOMPARE(inkChanges(overview, s.view, QLineF(directed.pointAt(0.1), directed.pointAt(0.9))), 0);
        // An arrow head at the target of the directed relation, none at its source.
        QVERIFY(besideTheEnd(direct, s.view, directed, true, 12, 2) > 0);
        QVERIFY(besideTheEnd(overview, s.view, directed, true, 12, 2) > 0);
        QCOMPARE(besideTheEnd(overview, s.view, directed, false, 12, 2), 0);
    }

    void overviewPaintsOtherItemsByTheirZ()
    {
        // A background image under the graph, a drawn shape over a node, both drawn by the
        // overview as the view would draw them.
        const FrameThreshold large(1);
        Scene s;
        addNode(s.graph, makeNode(QStringLiteral("a"), QPointF(0, 0), NodeShape::Square, QColor("#2ecc71")));
        s.build();
        auto *under = s.scene.addRect(QRectF(-400, -400, 800, 800), Qt::NoPen, QColor("#f1c40f"));
        under->setZValue(-10000);
        auto *over = s.scene.addRect(QRectF(300, 300, 400, 400), Qt::NoPen, QColor("#34495e"));
        over->setZValue(5);
        s.view.setTransform(QTransform::fromScale(0.2, 0.2));
        s.view.centerOn(0, 0);
        const QImage img = grabViewport(s.view);
        QVERIFY(s.scene.isOverview());
        QVERIFY(near(colourAt(img, s.view, QPointF(-300, -300)), QColor("#f1c40f")));
        QVERIFY(near(colourAt(img, s.view, QPointF(0, 0)), QColor("#2ecc71")));
        QVERIFY(near(colourAt(img, s.view, QPointF(500, 500)), QColor("#34495e")));
    }

    void longDashedRelationLooksTheSameCut()
    {
        // A dashed relation far longer than the view is drawn cut to the view, its dashes in
        // step with the whole line's.
        Scene s;
        addNode(s.graph, makeNode(QStringLiteral("a"), QPointF(-20000, 0)));
        addNode(s.graph, makeNode(QStringLiteral("b"), QPointF(20000, 120)));
        Edge e = makeEdge(QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("b"), EdgeDirection::None);
        e.color = QColor("#2c3e50");
        addEdge(s.graph, e);
        s.build();
        // Shown, so that the viewport has the size the view was given.
        s.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        s.view.centerOn(1237, 63);
        const QImage drawn = grabViewport(s.view);

        QImage whole(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(drawn.pixelColor(0, 0));
        QPainter p(&whole);
        p.setRenderHints(s.view.renderHints());
        p.setTransform(s.view.viewportTransform());
        QPen pen(e.color, 1.8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        pen.setDashPattern({6, 4});
        p.setPen(pen);
        p.drawLine(s.scene.edgeItem(QStringLiteral("e"))->line());
        p.end();

        int differing = 0;
        int ink = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                ink += drawn.pixelColor(x, y).lightness() < 200;
                differing += !near(drawn.pixelColor(x, y), whole.pixelColor(x, y), 12);
            }
        }
        QVERIFY(ink > 100);
        QVERIFY2(differing <= 4, qPrintable(QString::number(differing)));
    }

    void positionsAppliedInOnePass()
    {
        Graph g;
        addNode(g, makeNode(QStringLiteral("a"), QPointF(0, 0)));
        addNode(g, makeNode(QStringLiteral("b"), QPointF(300, 0)));
        Node fixed = makeNode(QStringLiteral("c"), QPointF(0, 300));
        fixed.anchored = true;
        addNode(g, fixed);
        for (const char *id : {"ab", "bc", "ab2"}) {
            Edge e = makeEdge(QString::fromLatin1(id), QString(QLatin1Char(id[0])), QString(QLatin1Char(id[1])));
            e.label = QStringLiteral("uses");
            addEdge(g, e);
        }
        GraphScene scene;
        scene.setGraph(&g);
        scene.rebuildItems();
        NodeItem *a = scene.nodeItem(QStringLiteral("a"));
        QSignalSpy written(a, &NodeItem::positionCommitted);

        g.nodes[QStringLiteral("a")].pos = QPointF(-120, 80);
        g.nodes[QStringLiteral("b")].pos = QPointF(400, -50);
        scene.applyGraphPositions();
        QCOMPARE(scene.nodeItem(QStringLiteral("a")), a);
        QCOMPARE(a->pos(), QPointF(-120, 80));
        QCOMPARE(a->node().pos, QPointF(-120, 80));
        QCOMPARE(scene.nodeItem(QStringLiteral("c"))->pos(), QPointF(0, 300));
        QCOMPARE(written.count(), 0);

        // The relations run as a rebuild from the moved graph would draw them.
        GraphScene rebuilt;
        rebuilt.setGraph(&g);
        rebuilt.rebuildItems();
        for (const char *id : {"ab", "bc", "ab2"}) {
            const QString edgeId = QString::fromLatin1(id);
            QCOMPARE(scene.edgeItem(edgeId)->line(), rebuilt.edgeItem(edgeId)->line());
            QCOMPARE(scene.edgeItem(edgeId)->path(), rebuilt.edgeItem(edgeId)->path());
            // Labels move with their relations, painted or not.
            QCOMPARE(scene.edgeItem(edgeId)->label().pos(), rebuilt.edgeItem(edgeId)->label().pos());
        }
    }
};

KALVIO_TEST(TestSceneOverview)
#include "tst_sceneoverview.moc"
