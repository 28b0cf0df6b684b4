#include "common/graphfixtures.h"
#include "common/placementchecks.h"
#include "common/testregistry.h"

#include "model/graphlayouts.h"
#include "model/mathconstants.h"
#include "model/nodeplacement.h"

#include <QTest>

#include <cmath>

namespace {


// "p1..p5" stands for p1 to p5; anything else for itself.
QStringList expand(const QString &pattern)
{
    QStringList ids;
    for (const QString &part : pattern.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int dots = part.indexOf(QLatin1String(".."));
        if (dots < 0) {
            ids << part;
            continue;
        }
        const QString first = part.left(dots);
        const QString last = part.mid(dots + 2);
        int digits = 0;
        while (digits < first.size() && !first.at(first.size() - 1 - digits).isLetter())
            ++digits;
        const QString stem = first.left(first.size() - digits);
        for (int i = first.right(digits).toInt(); i <= last.mid(stem.size()).toInt(); ++i)
            ids << stem + QString::number(i);
    }
    return ids;
}

double gapBetween(const Node &a, const Node &b)
{
    return std::hypot(a.pos.x() - b.pos.x(), a.pos.y() - b.pos.y()) - nodeRadius(a) - nodeRadius(b);
}

QString describe(const Node &n)
{
    return QStringLiteral("%1 (%2, %3)").arg(n.id).arg(n.pos.x(), 0, 'f', 1).arg(n.pos.y(), 0, 'f', 1);
}

// A square of nodes 60 apart round the origin, `half` of them on each side of it: no room for
// a node of size 1 anywhere among them.
QVector<PlacedSpot> crowdOf(int half, const NodeFootprint &footprint)
{
    QVector<PlacedSpot> crowd;
    for (int x = -half; x <= half; ++x) {
        for (int y = -half; y <= half; ++y)
            crowd.append(PlacedSpot{QPointF(60 * x, 60 * y), footprint});
    }
    return crowd;
}

// Bounds of the shapes of the listed nodes.
QRectF shapesOf(const Graph &g, const QStringList &ids)
{
    QRectF box;
    for (const QString &id : ids) {
        const Node n = g.nodes.value(id);
        const double r = nodeRadius(n);
        const QRectF shape(n.pos.x() - r, n.pos.y() - r, 2 * r, 2 * r);
        box = box.isNull() ? shape : box.united(shape);
    }
    return box;
}

} // namespace

class TestNodePlacement : public QObject
{
    Q_OBJECT

private slots:
    // Each row builds placed nodes ("id@x,y" or "id@x,y*size"), relations ("a>b", new nodes
    // included), then runs steps in order: "new:ids" places nodes made at the origin among the
    // others, "around:source:ids" rings them round a node as an enrichment run does.
    void rule_data()
    {
        QTest::addColumn<QStringList>("placed");
        QTest::addColumn<QStringList>("relations");
        QTest::addColumn<QStringList>("steps");
        // "x@a:d": x ends at most d from a.
        QTest::addColumn<QStringList>("near");
        // The new nodes of the last step stand right of the placed nodes that have relations.
        QTest::addColumn<bool>("beside");
        // Largest distance between two new nodes (0: not checked).
        QTest::addColumn<double>("spread");
        // Appended to the labels of the new nodes (their ids otherwise).
        QTest::addColumn<QString>("labels");

        QStringList ring;
        QStringList spokes;
        for (int i = 0; i < 8; ++i) {
            const double a = 2 * kPi * i / 8;
            ring << QStringLiteral("r%1@%2,%3").arg(i).arg(160 * std::cos(a)).arg(160 * std::sin(a));
            spokes << QStringLiteral("hub>r%1").arg(i);
        }
        QStringList report;
        QStringList reportLinks;
        for (int i = 0; i < 40; ++i) {
            const double a = 2 * kPi * i / 40;
            report << QStringLiteral("o%1@%2,%3").arg(i).arg(700 * std::cos(a)).arg(700 * std::sin(a));
            reportLinks << QStringLiteral("o%1>o%2").arg(i).arg((i + 1) % 40);
        }
        QStringList chain;
        for (int i = 1; i < 300; ++i)
            chain << QStringLiteral("m%1>m%2").arg(i).arg(i + 1);

        QTest::newRow("nothing placed yet") << QStringList{} << QStringList{} << QStringList{"new:n1..n30"}
                                            << QStringList{} << false << 0.0 << QString();
        QTest::newRow("linked to a hub ringed by earlier nodes")
            << (QStringList{"hub@0,0"} + ring) << (spokes + QStringList{"hub>x1", "x2>hub"})
            << QStringList{"new:x1,x2"} << QStringList{"x1@hub:450", "x2@hub:450"} << false << 0.0 << QString();
        QTest::newRow("chained runs on one node")
            << QStringList{"s@300,-200"} << QStringList{}
            << QStringList{"around:s:u1..u5", "around:s:c1..c8", "around:s:d1..d3"}
            << QStringList{"c1@s:700", "d1@s:900"} << false << 0.0 << QString();
        QTest::newRow("run on a node whose ring is taken")
            << (QStringList{"hub@0,0"} + ring) << spokes << QStringList{"around:hub:a1..a8"}
            << QStringList{"a1@hub:600"} << false << 0.0 << QString();
        QTest::newRow("run next to a large node")
            << QStringList{"s@0,0", "big@0,-200*6"} << QStringList{"s>big"} << QStringList{"around:s:a1..a4"}
            << QStringList{} << false << 0.0 << QString();
        QTest::newRow("linked to two far apart nodes")
            << QStringList{"a@0,0", "b@3000,0", "c@1500,900"} << QStringList{"a>c", "b>c", "x>a", "b>y"}
            << QStringList{"new:x,y"} << QStringList{"x@a:400", "y@b:400"} << false << 0.0 << QString();
        QTest::newRow("a large import beside the graph")
            << report << (reportLinks + chain + QStringList{"m1>o0"}) << QStringList{"new:m1..m300"}
            << QStringList{} << true << 0.0 << QString();
        QTest::newRow("unlinked nodes one at a time gather")
            << report << reportLinks
            << QStringList{"new:p1", "new:p2", "new:p3", "new:p4", "new:p5", "new:p6", "new:p7", "new:p8",
                           "new:p9", "new:p10", "new:p11", "new:p12", "new:p13", "new:p14", "new:p15",
                           "new:p16", "new:p17", "new:p18", "new:p19", "new:p20"}
            << QStringList{} << true << 1200.0 << QString();
        const QString host = QStringLiteral(".malicieux-exem198.51.100.1");
        QTest::newRow("long labels round a node")
            << QStringList{"s@0,0"} << QStringList{} << QStringList{"around:s:u1..u8", "around:s:v1..v3"}
            << QStringList{"u1@s:600", "v1@s:900"} << false << 0.0 << host;
        // Two hundred counterparts of one address: rings inside one another, not one wide ring.
        QTest::newRow("many long labels round a node")
            << QStringList{"s@0,0", "t@900,0"} << QStringList{} << QStringList{"around:s:w1..w200"}
            << QStringList{} << false << 7000.0 << host;
        QTest::newRow("long labels beside the graph")
            << report << reportLinks << QStringList{"new:h1..h30"} << QStringList{} << true << 0.0 << host;
        QTest::newRow("isolated placed nodes in the way")
            << (report + QStringList{"lone1@800,0", "lone2@900,0", "lone3@850,80"}) << reportLinks
            << QStringList{"new:q1..q3"} << QStringList{} << true << 0.0 << QString();
    }
    void rule()
    {
        QFETCH(QStringList, placed);
        QFETCH(QStringList, relations);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, near);
        QFETCH(bool, beside);
        QFETCH(double, spread);
        QFETCH(QString, labels);

        Graph g;
        QStringList placedIds;
        for (const QString &entry : placed) {
            const QString id = entry.section(QLatin1Char('@'), 0, 0);
            const QString where = entry.section(QLatin1Char('@'), 1);
            const QStringList xy = where.section(QLatin1Char('*'), 0, 0).split(QLatin1Char(','));
            Node n = makeNode(id, QPointF(xy.at(0).toDouble(), xy.at(1).toDouble()));
            if (where.contains(QLatin1Char('*')))
                n.size = where.section(QLatin1Char('*'), 1).toDouble();
            addNode(g, n);
            placedIds << id;
        }
        QStringList linkedPlaced;
        for (const QString &r : relations) {
            const QString src = r.section(QLatin1Char('>'), 0, 0);
            const QString dst = r.section(QLatin1Char('>'), 1);
            addEdge(g, makeEdge(r, src, dst));
            for (const QString &end : {src, dst}) {
                if (placedIds.contains(end) && !linkedPlaced.contains(end))
                    linkedPlaced << end;
            }
        }
        const QRectF linkedBox = shapesOf(g, linkedPlaced);
        const Graph before = g;

        QStringList made;
        QStringList last;
        for (const QString &step : steps) {
            const QString mode = step.section(QLatin1Char(':'), 0, 0);
            last = expand(step.section(QLatin1Char(':'), -1));
            for (const QString &id : std::as_const(last)) {
                Node n = makeNode(id);
                n.label += labels;
                addNode(g, n);
            }
            if (mode == QLatin1String("new"))
                placeNewNodes(g, last);
            else
                placeAroundNode(g, step.section(QLatin1Char(':'), 1, 1), last);
            made += last;
        }

        for (const QString &id : std::as_const(placedIds))
            QCOMPARE(g.nodes[id].pos, before.nodes[id].pos);
        // No new node on another: a standard node's size between every new shape and any other,
        // and no label over another label or shape.
        for (const QString &id : std::as_const(made))
            QVERIFY2(whatCrowds(g, id).isEmpty(), qPrintable(whatCrowds(g, id)));
        for (const QString &entry : near) {
            const Node n = g.nodes.value(entry.section(QLatin1Char('@'), 0, 0));
            const Node to = g.nodes.value(entry.section(QLatin1Char('@'), 1).section(QLatin1Char(':'), 0, 0));
            const double limit = entry.section(QLatin1Char(':'), -1).toDouble();
            QVERIFY2(std::hypot(n.pos.x() - to.pos.x(), n.pos.y() - to.pos.y()) <= limit,
                     qPrintable(describe(n) + " far from " + describe(to)));
        }
        if (beside) {
            for (const QString &id : std::as_const(last))
                QVERIFY2(g.nodes[id].pos.x() - nodeRadius(g.nodes[id]) > linkedBox.right(), qPrintable(describe(g.nodes[id])));
        }
        if (spread > 0) {
            const QRectF box = shapesOf(g, made);
            QVERIFY2(std::hypot(box.width(), box.height()) <= spread,
                     qPrintable(QStringLiteral("%1 x %2").arg(box.width()).arg(box.height())));
        }
    }

    // Anchored nodes are never moved, and the spot they hold is avoided.
    void anchoredNodesStay()
    {
        Graph g;
        addNode(g, makeNode(QStringLiteral("s"), QPointF(100, 100)));
        Node pinned = makeNode(QStringLiteral("pin"), QPointF(100, -60));
        pinned.anchored = true;
        addNode(g, pinned);
        for (const QString &id : {QStringLiteral("a"), QStringLiteral("b")})
            addNode(g, makeNode(id));
        addEdge(g, makeEdge(QStringLiteral("e1"), QStringLiteral("s"), QStringLiteral("a")));
        addEdge(g, makeEdge(QStringLiteral("e2"), QStringLiteral("s"), QStringLiteral("b")));
        placeNewNodes(g, {QStringLiteral("pin"), QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(g.nodes[QStringLiteral("pin")].pos, QPointF(100, -60));
        for (const QString &id : {QStringLiteral("a"), QStringLiteral("b")})
            QVERIFY(gapBetween(g.nodes[id], g.nodes[QStringLiteral("pin")]) >= kPlacementGap - 1e-6);
    }

    // A free spot no farther than a distance: the nearest one, or none when all that near are
    // taken.
    void freeSpotWithin()
    {
        const NodeFootprint dot{25, 0, 0};
        const OccupiedSpots spots(crowdOf(6, dot));
        QVERIFY(!spots.freeWithin(QPointF(0, 0), dot, 300).has_value());
        const std::optional<QPointF> far = spots.freeWithin(QPointF(0, 0), dot, 1000);
        QVERIFY(far.has_value());
        QVERIFY(spots.isFree(*far, dot));
        QVERIFY(std::hypot(far->x(), far->y()) > 300);
        QCOMPARE(spots.freeWithin(QPointF(2000, 0), dot, 10), std::optional<QPointF>(QPointF(2000, 0)));
    }

    // Spots kept across placements: each search from the same place takes the next free spot,
    // and a spot given back is found again.
    void spotsFollowTakesAndReleases()
    {
        const NodeFootprint dot{25, 0, 0};
        OccupiedSpots spots(crowdOf(4, dot));
        QList<QPointF> found;
        for (int i = 0; i < 5; ++i) {
            const QPointF p = spots.nearestFree(QPointF(0, 0), dot);
            QVERIFY(spots.isFree(p, dot));
            QVERIFY(!found.contains(p));
            found << p;
            spots.take(p, dot);
        }
        // The first of them, given back, is the nearest again; the middle of the crowd, once
        // cleared, too.
        QVERIFY(spots.release(found.first(), dot));
        QVERIFY(!spots.release(found.first(), dot));
        QCOMPARE(spots.nearestFree(QPointF(0, 0), dot), found.first());
        for (int x = -1; x <= 1; ++x) {
            for (int y = -1; y <= 1; ++y)
                QVERIFY(spots.release(QPointF(60 * x, 60 * y), dot));
        }
        QCOMPARE(spots.nearestFree(QPointF(0, 0), dot), QPointF(0, 0));
        // A label keeps its neighbours off: beside a labelled node there is room for a bare one
        // where there is none for one of the same width of label.
        OccupiedSpots lone(QVector<PlacedSpot>{PlacedSpot{QPointF(0, 0), nodeFootprint(1.0, QStringLiteral("x"), true)}});
        const NodeFootprint wide = nodeFootprint(1.0, QStringLiteral("update2.malicieux-exem198.51.100.1"), true);
        QVERIFY(lone.isFree(QPointF(110, 0), dot));
        QVERIFY(!lone.isFree(QPointF(110, 0), wide));
        QVERIFY(lone.isFree(QPointF(110 + wide.labelWidth / 2, 0), wide));
    }

    // Only the nodes an import added without a position are new.
    void newNodesWithoutPosition()
    {
        Graph g;
        addNode(g, makeNode(QStringLiteral("old")));
        addNode(g, makeNode(QStringLiteral("b")));
        addNode(g, makeNode(QStringLiteral("a")));
        addNode(g, makeNode(QStringLiteral("placed"), QPointF(0, 3)));
        QCOMPARE(::newNodesWithoutPosition(g, {QStringLiteral("old")}), (QStringList{"a", "b"}));
    }
};

KALVIO_TEST(TestNodePlacement)
#include "tst_nodeplacement.moc"
