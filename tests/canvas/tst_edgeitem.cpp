/*
 * Tests EdgeItem, the canvas item drawn for one relation: the curve offset of parallel relations
 * and the shared curvature factor scaling it, the colour and width taken from the relation or its
 * attributes, arrow heads and dashes by direction, how the line follows and hides with its nodes,
 * label placement and tooltip, click picking and the context menu. Most tests build an EdgePair,
 * two nodes on the x axis in a GraphScene, then read the item's geometry or sample pixels of a
 * rendered scene. The curvature factor is static and so shared by every item; tests that change it
 * hold a FactorGuard that puts it back to 0.25.
 */
#include "common/testregistry.h"
#include "common/menuanswers.h"
#include "canvas/canvasfixtures.h"

#include "canvas/canvaslabel.h"
#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

// Lets EdgeDirection be stored in QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(EdgeDirection)

namespace {

// Node items of size 1 reach 37 units from their centre (half their 74-wide bounds), so two
// centres 2 × 37 + len apart give a line of length len.
constexpr double kReach = 37.0;

// Puts the shared curvature factor back to 0.25 when it goes out of scope, including when a failed
// check leaves the test early, so later tests start from that value.
struct FactorGuard
{
    ~FactorGuard() { EdgeItem::setCurvatureFactor(0.25); }
};

} // namespace

class TestEdgeItem : public QObject
{
    Q_OBJECT

private slots:
    // Expected offsets for a line length, a parallel index and a count; they fit a relation width
    // of 1.8 and the factor 0.25: for 1 of 2 at length 200, (1.5 × 1.8 + 0.45 × 200) × (0.35 × 1 +
    // 1) × 0.25 = 92.7 × 1.35 × 0.25 = 31.28625.
    void curveOffsets_data()
    {
        QTest::addColumn<double>("len");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("expected");
        QTest::newRow("1 of 2") << 200.0 << 1 << 2 << 31.28625;
        QTest::newRow("2 of 2") << 200.0 << 2 << 2 << 78.215625;
        QTest::newRow("1 of 3") << 200.0 << 1 << 3 << 39.3975;
        QTest::newRow("2 of 3") << 200.0 << 2 << 3 << 98.49375;
        // At length 60, 0.45 × 60 = 27 is under 50, so 50 is used: (2.7 + 50) × 1.35 × 0.25 =
        // 17.78625.
        QTest::newRow("short: floor of 50") << 60.0 << 1 << 2 << 17.78625;
        // A negative index gives the mirror of the positive one, not the formula's value with
        // index − 1 = −2.
        QTest::newRow("negative index") << 200.0 << -1 << 2 << -31.28625;
        QTest::newRow("index 0") << 200.0 << 0 << 2 << 0.0;
    }

    void curveOffsets()
    {
        QFETCH(double, len);
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(double, expected);
        // Centres len + 2 × kReach apart leave exactly len between the node bounds, as the next
        // check confirms.
        EdgePair p(len + 2 * kReach, {makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B"))});
        EdgeItem *e = p.edge("e");
        QVERIFY(e);
        QCOMPARE(e->line().length(), len);
        e->setParallel(index, count);
        QVERIFY(qAbs(e->curveOffset() - expected) < 1e-9);
    }

    void manyParallelRelationsStayNearTheirNodes()
    {
        // A hundred relations between two nodes (one per transaction): the fan keeps its order
        // and its first curves, and stays within four times the distance of the nodes.
        const double len = 200.0;
        EdgePair p(len + 2 * kReach, {makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B"))});
        EdgeItem *e = p.edge("e");
        double previous = 0;
        // Offsets grow with each index up to the hundredth and stay within four times the length.
        for (int index = 1; index <= 100; ++index) {
            e->setParallel(index, 100);
            const double offset = e->curveOffset();
            QVERIFY2(offset > previous, qPrintable(QStringLiteral("index %1").arg(index)));
            QVERIFY(offset < 4 * len);
            previous = offset;
        }
        // The other side of the fan mirrors it within the same bound.
        e->setParallel(-100, 100);
        QVERIFY(e->curveOffset() < 0 && e->curveOffset() > -4 * len);
        // Below the knee the offset is not squeezed: index × (1.5 × width + max(0.45 × length,
        // 50)) × (0.35 × (count − 1) + 1) × (0.25 × (index − 1) + 1) × the curvature factor.
        e->setParallel(2, 3);
        QVERIFY(qAbs(e->curveOffset() - 98.49375) < 1e-9);
        // With factor 3 instead of 0.25 the 1-of-2 offset is 3 / 0.25 = 12 times larger.
        EdgeItem::setCurvatureFactor(3.0);
        FactorGuard guard;
        e->setParallel(1, 2);
        QVERIFY(qAbs(e->curveOffset() - 31.28625 * 12) < 1e-9);
    }

    void curvatureFactor_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("kept");
        // The kept factor lies in [0.2, 3.0]; out-of-range values take the nearer bound and NaN
        // takes the floor.
        QTest::newRow("below the floor") << 0.025 << 0.2;
        QTest::newRow("above the ceiling") << 5.0 << 3.0;
        QTest::newRow("inside") << 0.5 << 0.5;
        QTest::newRow("not a number") << std::nan("") << 0.2;
    }

    void curvatureFactor()
    {
        QFETCH(double, factor);
        QFETCH(double, kept);
        FactorGuard guard;
        EdgeItem::setCurvatureFactor(factor);
        QCOMPARE(EdgeItem::curvatureFactor(), kept);
    }

    void curvatureFactorIsSharedAndReroutes()
    {
        FactorGuard guard;
        // Two scenes with two parallel A→B relations each; centres 274 apart give a line of 200.
        EdgePair p(274, {makeEdge(QStringLiteral("e1"), QStringLiteral("A"), QStringLiteral("B")),
                     makeEdge(QStringLiteral("e2"), QStringLiteral("A"), QStringLiteral("B"))});
        EdgePair other(274, {makeEdge(QStringLiteral("x1"), QStringLiteral("A"), QStringLiteral("B")),
                         makeEdge(QStringLiteral("x2"), QStringLiteral("A"), QStringLiteral("B"))});
        // The two relations may get their indices in either order, so the one with index 1 is
        // picked.
        EdgeItem *e = p.edge("e1")->parallelIndex() == 1 ? p.edge("e1") : p.edge("e2");
        const double before = e->curveOffset();
        const QRectF oldBounds = e->boundingRect();
        EdgeItem::setCurvatureFactor(0.5);
        // The offset doubles at once as the factor goes from 0.25 to 0.5, without a new
        // setParallel call.
        QCOMPARE(e->curveOffset(), 2 * before);
        // The other scene's items change too; the absolute value covers whichever index or side x1
        // got.
        QVERIFY(qAbs(other.edge("x1")->curveOffset()) > 2 * before - 1e-9);
        e->invalidatePath();
        // The bounds grow once the path has been rebuilt.
        QVERIFY(e->boundingRect().height() > oldBounds.height());
    }

    void colourAndWidth_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("colorAttr");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("widthAttr");
        QTest::addColumn<QColor>("drawnColor");
        QTest::addColumn<double>("drawnWidth");
        // Rows: own colour, colour attribute, own width, width attribute, then what the item
        // draws; own values win over attributes, giving blue and 3 despite #00ff00 and 20.
        QTest::newRow("own values") << QColor(Qt::blue) << "#00ff00" << 3.0 << "20" << QColor(Qt::blue) << 3.0;
        // Without an own colour the attribute's colour is used after its spaces are trimmed.
        QTest::newRow("attribute colour, trimmed") << QColor() << "  #00ff00 " << 1.8 << "" << QColor(Qt::green) << 1.8;
        // Red when there is no usable colour, as also with an unparsable name.
        QTest::newRow("no colour at all") << QColor() << "" << 1.8 << "" << QColor(Qt::red) << 1.8;
        QTest::newRow("bad colour") << QColor() << "pas une couleur" << 1.8 << "" << QColor(Qt::red) << 1.8;
        // An own width of 0 lets the width attribute count, held within 0.5 to 12.
        QTest::newRow("attribute width, clamped") << QColor() << "" << 0.0 << "20" << QColor(Qt::red) << 12.0;
        QTest::newRow("attribute width, raised") << QColor() << "" << 0.0 << "0.1" << QColor(Qt::red) << 0.5;
        // An unparsable width attribute gives 1.8.
        QTest::newRow("bad attribute width") << QColor() << "" << 0.0 << "large" << QColor(Qt::red) << 1.8;
        // Own widths are held within the same 0.5 to 12.
        QTest::newRow("wide") << QColor() << "" << 30.0 << "" << QColor(Qt::red) << 12.0;
        QTest::newRow("thin") << QColor() << "" << 0.2 << "" << QColor(Qt::red) << 0.5;
    }

    void colourAndWidth()
    {
        QFETCH(QColor, color);
        QFETCH(QString, colorAttr);
        QFETCH(double, width);
        QFETCH(QString, widthAttr);
        QFETCH(QColor, drawnColor);
        QFETCH(double, drawnWidth);
        Edge e = makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B"));
        e.color = color;
        e.width = width;
        if (!colorAttr.isEmpty())
            e.attrMap.insert(QStringLiteral("color"), colorAttr);
        if (!widthAttr.isEmpty())
            e.attrMap.insert(QStringLiteral("width"), widthAttr);
        // The item is built from two node items that belong to no scene.
        NodeItem a(makeNode(QStringLiteral("A"))), b(makeNode(QStringLiteral("B"), QPointF(200, 0)));
        EdgeItem item(&a, &b, e);
        QCOMPARE(item.edgeColor(), drawnColor);
        QCOMPARE(item.edgeWidth(), drawnWidth);
    }

    void arrowHeads_data()
    {
        QTest::addColumn<EdgeDirection>("direction");
        QTest::addColumn<bool>("atTarget");
        QTest::addColumn<bool>("atSource");
        QTest::addColumn<bool>("dashed");
        QTest::newRow("directed") << EdgeDirection::Directed << true << false << false;
        QTest::newRow("inverse") << EdgeDirection::DirectedInverse << false << true << false;
        QTest::newRow("undirected") << EdgeDirection::Undirected << true << true << false;
        QTest::newRow("none") << EdgeDirection::None << false << false << true;
    }

    void arrowHeads()
    {
        QFETCH(EdgeDirection, direction);
        QFETCH(bool, atTarget);
        QFETCH(bool, atSource);
        QFETCH(bool, dashed);
        Edge e = makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B"), direction);
        e.color = QColor(0, 0, 255);
        e.width = 2.0; // covers whole pixel rows on each side of y = 0
        EdgePair p(300, {e});
        const QRectF view(-50, -50, 400, 100);
        const QImage img = renderScene(p.scene, view);
        // The line runs from x 37 to 263; a head's wings reach back about 12 units from its tip.
        auto blue = [&](double x, double y) { return near(pixelAt(img, view, QPointF(x, y)), QColor(0, 0, 255), 90); };
        // Pixels 3 units above and below the line, 9 short of the end at 263, fall within a head's
        // wings only when a head is drawn there.
        QCOMPARE(blue(254, 3) && blue(254, -3), atTarget);
        QCOMPARE(blue(46, 3) && blue(46, -3), atSource);
        // A dashed line leaves many unpainted pixels along y = 0; a solid one almost none.
        int gaps = 0;
        for (int x = 70; x < 230; ++x)
            gaps += blue(x, 0) ? 0 : 1;
        QCOMPARE(gaps > 20, dashed);
    }

    void parallelRelationsBendApart()
    {
        EdgePair p(274, {makeEdge(QStringLiteral("ab"), QStringLiteral("A"), QStringLiteral("B")),
                     makeEdge(QStringLiteral("ba"), QStringLiteral("B"), QStringLiteral("A"))});
        EdgeItem *ab = p.edge("ab");
        EdgeItem *ba = p.edge("ba");
        // Opposite relations each get index 1, yet bend to opposite sides of the axis, by more
        // than 20 units.
        QCOMPARE(ab->parallelIndex(), 1);
        QCOMPARE(ba->parallelIndex(), 1);
        QVERIFY(ab->controlPoint().y() * ba->controlPoint().y() < 0);
        QVERIFY(qAbs(ab->controlPoint().y()) > 20);
        // A relation alone is straight.
        EdgePair single(274, {makeEdge(QStringLiteral("s"), QStringLiteral("A"), QStringLiteral("B"))});
        // A lone relation has its control point at the line's middle and a path of two elements, a
        // straight segment.
        QCOMPARE(single.edge("s")->controlPoint(), single.edge("s")->line().center());
        QCOMPARE(single.edge("s")->path().elementCount(), 2);
    }

    void followsItsNodes()
    {
        EdgePair p(274, {makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B"))});
        EdgeItem *e = p.edge("e");
        // Centres 274 apart: the line starts and stops 37 from each centre.
        QCOMPARE(e->line(), QLineF(37, 0, 237, 0));
        // Moving B re-routes the line with no call on the item.
        p.scene.nodeItem(QStringLiteral("B"))->setPos(0, 274);
        QCOMPARE(e->line(), QLineF(0, 37, 0, 237));

        // A hidden end: nothing drawn, the extent and the line stay.
        const QRectF area(-20, 20, 40, 240);
        // Before hiding, the middle of the line at (0, 137) is painted.
        QVERIFY(pixelAt(renderScene(p.scene, area), area, QPointF(0, 137)) != QColor(Qt::white));
        const QRectF bounds = e->boundingRect();
        p.scene.nodeItem(QStringLiteral("B"))->setVisible(false);
        QCOMPARE(e->boundingRect(), bounds);
        QCOMPARE(pixelAt(renderScene(p.scene, area), area, QPointF(0, 137)), QColor(Qt::white));
        // Moving a hidden end leaves the line where it was.
        p.scene.nodeItem(QStringLiteral("B"))->setPos(500, 500);
        QCOMPARE(e->line(), QLineF(0, 37, 0, 237));
    }

    void loopHasNoPath()
    {
        Graph g;
        addNode(g, makeNode(QStringLiteral("A")));
        addEdge(g, makeEdge(QStringLiteral("loop"), QStringLiteral("A"), QStringLiteral("A")));
        GraphScene scene;
        scene.setGraph(&g);
        scene.rebuildItems();
        EdgeItem *e = scene.edgeItem(QStringLiteral("loop"));
        QVERIFY(e);
        QVERIFY(e->path().isEmpty());
        QVERIFY(e->shape().isEmpty());
        // A's relation list holds two entries for the single loop.
        QCOMPARE(scene.nodeItem(QStringLiteral("A"))->edges().size(), 2);
        renderScene(scene, QRectF(-50, -50, 100, 100)); // draws nothing, without trouble
    }

    void labelAndTooltip()
    {
        Edge e = makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B"));
        e.label = QStringLiteral("résout");
        e.description = QStringLiteral("vu le 3 mars");
        EdgePair p(274, {e});
        EdgeItem *item = p.edge("e");
        // While the label is shown the description is not a tooltip.
        QVERIFY(item->toolTip().isEmpty());
        QVERIFY(item->label().isVisible());
        QCOMPARE(item->label().toPlainText(), QStringLiteral("résout"));
        // In place before any paint (not at the scene's origin, where a close-up would draw it).
        QCOMPARE(item->label().pos(), QPointF(137, 8));
        // A render must not move the label.
        renderScene(p.scene, QRectF(-50, -100, 400, 200));
        // 8 units beside the middle of the line, on the side of its normal (+y for A to B).
        QCOMPARE(item->label().pos(), QPointF(137, 8));
        // Drawn and wiped with the relation.
        QVERIFY(item->labelShown());
        QVERIFY(item->boundingRect().contains(item->label().rect()));

        e.showLabel = false;
        // Hiding the label makes the description the tooltip.
        item->setEdge(e);
        QVERIFY(!item->label().isVisible());
        QCOMPARE(item->toolTip(), QStringLiteral("vu le 3 mars"));
        e.showLabel = true;
        e.label.clear();
        // An empty label stays hidden even with showLabel set.
        item->setEdge(e);
        QVERIFY(!item->label().isVisible());
    }

    void curvedLabelSitsOutside()
    {
        Edge e1 = makeEdge(QStringLiteral("e1"), QStringLiteral("A"), QStringLiteral("B"));
        e1.label = QStringLiteral("un");
        Edge e2 = makeEdge(QStringLiteral("e2"), QStringLiteral("A"), QStringLiteral("B"));
        EdgePair p(274, {e1, e2});
        EdgeItem *item = p.edge("e1");
        // e1 curves because it shares A and B with e2.
        const QPointF beforePaint = item->label().pos();
        renderScene(p.scene, QRectF(-50, -150, 400, 300));
        QCOMPARE(item->label().pos(), beforePaint);
        const QPointF c = item->controlPoint();
        // The quadratic Bézier's point at t = 0.5: 0.25 × p1 + 0.5 × c + 0.25 × p2.
        const QPointF anchor = 0.25 * item->line().p1() + 0.5 * c + 0.25 * item->line().p2();
        const QPointF pos = item->label().pos();
        QCOMPARE(pos.x(), anchor.x());
        // The label sits 8 units from that point vertically, at the same x.
        QCOMPARE(qAbs(pos.y() - anchor.y()), 8.0);
        // Farther from the straight line than the curve itself.
        QVERIFY(qAbs(pos.y()) > qAbs(anchor.y()));
    }

    void pickingNearTheLine()
    {
        EdgePair p(300, {makeEdge(QStringLiteral("e1"), QStringLiteral("A"), QStringLiteral("B"))});
        // A second relation C→D, 200 below, is added after the scene was built, so the items are
        // rebuilt.
        addNode(p.graph, makeNode(QStringLiteral("C"), QPointF(0, 200)));
        addNode(p.graph, makeNode(QStringLiteral("D"), QPointF(300, 200)));
        addEdge(p.graph, makeEdge(QStringLiteral("e2"), QStringLiteral("C"), QStringLiteral("D")));
        p.scene.rebuildItems();
        EdgeItem *e1 = p.edge("e1");
        EdgeItem *e2 = p.edge("e2");

        // A click 4 units off the line still picks e1.
        clickScene(p.scene, QPointF(150, 4));
        QVERIFY(e1->isSelected());
        QVERIFY(!e2->isSelected());

        // A plain click elsewhere replaces the selection; Ctrl adds to it.
        clickScene(p.scene, QPointF(150, 197));
        QVERIFY(e2->isSelected());
        QVERIFY(!e1->isSelected());
        clickScene(p.scene, QPointF(150, -3), Qt::ControlModifier);
        QVERIFY(e1->isSelected());
        QVERIFY(e2->isSelected());
        // The distance from the click to e1's straight path is 3.
        QCOMPARE(e1->distanceToPath(QPointF(150, -3)), 3.0);

        // Two lines 6 apart: the click goes to the nearer one, whichever item took the press.
        for (const QPointF &click : {QPointF(150, 2.5), QPointF(150, 3.5)}) {
            EdgePair q(300, {makeEdge(QStringLiteral("low"), QStringLiteral("A"), QStringLiteral("B"))});
            addNode(q.graph, makeNode(QStringLiteral("C"), QPointF(0, 6)));
            addNode(q.graph, makeNode(QStringLiteral("D"), QPointF(300, 6)));
            addEdge(q.graph, makeEdge(QStringLiteral("high"), QStringLiteral("C"), QStringLiteral("D")));
            q.scene.rebuildItems();
            clickScene(q.scene, click);
            const bool nearerLow = click.y() < 3;
            QCOMPARE(q.edge("low")->isSelected(), nearerLow);
            QCOMPARE(q.edge("high")->isSelected(), !nearerLow);
        }
    }

    void contextMenu()
    {
        EdgePair p(300, {makeEdge(QStringLiteral("e1"), QStringLiteral("A"), QStringLiteral("B"))});
        // deleteRequested on the item and the scene's background menu signal are both watched.
        QSignalSpy deleted(p.edge("e1"), &EdgeItem::deleteRequested);
        QSignalSpy background(&p.scene, &GraphScene::backgroundContextMenuRequested);
        MenuAnswers menu;
        const QStringList entries = {QStringLiteral("Ouvrir la fiche…"),
                                     QStringLiteral("Lister les attributs…"),
                                     QStringLiteral("Supprimer…")};
        // Choosing either of the first two entries accepts the event, and each time the menu must
        // list all three entries in order.
        for (const QString &entry : entries.mid(0, 2)) {
            menu.choice = entry;
            QVERIFY(sendSceneContextMenu(p.scene, QPointF(150, 0), QPoint(10, 10)));
            QCOMPARE(menu.topLevel, entries);
        }
        // Neither of those entries asks for a deletion.
        QCOMPARE(deleted.count(), 0);
        menu.choice.clear(); // dismissed: the event is left unaccepted
        QVERIFY(!sendSceneContextMenu(p.scene, QPointF(150, 0), QPoint(10, 10)));
        menu.choice = QStringLiteral("Supprimer…");
        QVERIFY(sendSceneContextMenu(p.scene, QPointF(150, 0), QPoint(10, 10)));
        // Supprimer… emits deleteRequested once, carrying the relation's id.
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.at(0).at(0).toString(), QStringLiteral("e1"));
        // The menu opened on the relation, so the scene's background menu never fired.
        QCOMPARE(background.count(), 0);
    }
};

KALVIO_TEST(TestEdgeItem)
#include "tst_edgeitem.moc"
