#include "common/testregistry.h"
#include "canvas/canvasfixtures.h"

#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/itemgrid.h"
#include "canvas/nodeitem.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>
#include <list>

namespace {

// Entries found for an area, and how many times each was met.
QHash<const GridEntry *, int> found(const ItemGrid &grid, const QRectF &area,
                                    double maxSide = std::numeric_limits<double>::infinity())
{
    QHash<const GridEntry *, int> seen;
    grid.visit(area, [&](const GridEntry &e) { ++seen[&e]; }, maxSide);
    return seen;
}

bool meets(const QRectF &a, const QRectF &b)
{
    return a.right() >= b.left() && a.left() <= b.right() && a.bottom() >= b.top() && a.top() <= b.bottom();
}

// The node and relation items a brute-force look at every item finds meeting `area`.
QSet<QGraphicsItem *> meetingArea(GraphScene &scene, const QRectF &area)
{
    QSet<QGraphicsItem *> out;
    const QList<QGraphicsItem *> all = scene.items();
    for (QGraphicsItem *item : all) {
        if ((item->type() == NodeItem::Type || item->type() == EdgeItem::Type) && meets(item->sceneBoundingRect(), area))
            out.insert(item);
    }
    return out;
}

QSet<QGraphicsItem *> indexed(GraphScene &scene, const QRectF &area)
{
    QVector<NodeItem *> nodes;
    QVector<EdgeItem *> edges;
    scene.graphItemsIn(area, &nodes, &edges);
    QSet<QGraphicsItem *> out;
    for (NodeItem *n : std::as_const(nodes))
        out.insert(n);
    for (EdgeItem *e : std::as_const(edges))
        out.insert(e);
    return out;
}

// Every item that meets the area is found; nothing found lies farther than the index margin.
void checkIndex(GraphScene &scene, const QString &step)
{
    const QList<QRectF> areas = {QRectF(-60, -60, 120, 120), QRectF(150, -40, 400, 90), QRectF(-5000, -5000, 10000, 10000),
                                 QRectF(700, 700, 50, 50), QRectF(-1000, 250, 2000, 30)};
    for (const QRectF &area : areas) {
        const QSet<QGraphicsItem *> expected = meetingArea(scene, area);
        const QSet<QGraphicsItem *> got = indexed(scene, area);
        for (QGraphicsItem *item : expected)
            QVERIFY2(got.contains(item), qPrintable(step + QStringLiteral(": an item meeting the area is not found")));
        const double m = GraphScene::kIndexMargin;
        for (QGraphicsItem *item : got)
            QVERIFY2(meets(item->sceneBoundingRect().adjusted(-m, -m, m, m), area),
                     qPrintable(step + QStringLiteral(": an item far from the area is found")));
    }
}

} // namespace

// The spatial index: the grid itself against a look at every entry, and the scene's index kept
// exact as items move, change, enter and leave.
class TestItemGrid : public QObject
{
    Q_OBJECT

private slots:
    void gridFindsWhatMeetsAnArea()
    {
        // Random extents of every size, on cell borders, far away or not numbers at all, then
        // random moves and removals; every search finds each entry meeting it exactly once.
        QRandomGenerator rng(7);
        ItemGrid grid;
        grid.startFilling();
        std::list<GridEntry> entries;
        auto within = [&rng](double low, double high) { return low + rng.bounded(high - low); };
        auto randomRect = [&rng, &within]() -> QRectF {
            switch (rng.bounded(8)) {
            case 0: return QRectF(rng.bounded(20) * 256.0, rng.bounded(20) * 256.0, 256.0, 256.0); // cell-aligned
            case 1: return QRectF(within(-2e5, 2e5), within(-2e5, 2e5), rng.bounded(1e5), rng.bounded(1e5));
            case 2: return QRectF(1e12, -1e12, 10, 10); // beyond the cells
            case 3: return QRectF(std::numeric_limits<double>::quiet_NaN(), 0, 10, 10);
            case 4: return QRectF(within(-3000.0, 3000.0), within(-3000.0, 3000.0), 0, 0);
            default:
                return QRectF(within(-3000.0, 3000.0), within(-3000.0, 3000.0), rng.bounded(600.0),
                              rng.bounded(600.0));
            }
        };
        for (int i = 0; i < 3000; ++i) {
            entries.emplace_back();
            grid.insert(entries.back(), nullptr, randomRect());
        }
        QCOMPARE(grid.size(), 3000);
        int left = 3000;
        for (GridEntry &e : entries) {
            const int what = int(rng.bounded(4));
            if (what == 0) {
                grid.remove(e);
                --left;
                QVERIFY(!grid.contains(e));
            } else if (what == 1) {
                grid.move(e, randomRect());
            }
        }
        QCOMPARE(grid.size(), left);

        QList<QRectF> areas = {QRectF(-1e13, -1e13, 2e13, 2e13), QRectF(0, 0, 256, 256), QRectF(511.5, 0, 1, 1)};
        for (int i = 0; i < 200; ++i)
            areas.append(randomRect());
        for (const QRectF &area : std::as_const(areas)) {
            const QHash<const GridEntry *, int> seen = found(grid, area);
            for (const GridEntry &e : entries) {
                const bool expected = grid.contains(e) && meets(e.rect, area);
                QCOMPARE(seen.value(&e), expected ? 1 : 0);
            }
            // A search for the small ones only: each of them is found, once; a larger one may be.
            const double maxSide = 300.0;
            const QHash<const GridEntry *, int> small = found(grid, area, maxSide);
            for (const GridEntry &e : entries) {
                const bool meeting = grid.contains(e) && meets(e.rect, area);
                const bool isSmall = e.rect.width() <= maxSide && e.rect.height() <= maxSide;
                QVERIFY(small.value(&e) <= (meeting ? 1 : 0));
                if (meeting && isSmall)
                    QCOMPARE(small.value(&e), 1);
            }
        }
    }

    void gridOrderFollowsEntry_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("a few, sorted") << 50;
        QTest::newRow("many, placed by order") << 6000;
    }

    void gridOrderFollowsEntry()
    {
        // Found entries come back in the order they entered, moved ones keeping their place.
        QFETCH(int, count);
        ItemGrid grid;
        grid.startFilling();
        std::vector<GridEntry> entries(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            grid.insert(entries[size_t(i)], nullptr, QRectF((count - i) % 97 * 30.0, i % 13 * 30.0, 20, 20));
        grid.move(entries[0], QRectF(5, 5, 20, 20));
        std::vector<const GridEntry *> list;
        grid.visit(QRectF(-100, -100, 1e4, 1e4), [&](const GridEntry &e) { list.push_back(&e); });
        QCOMPARE(int(list.size()), count);
        grid.sortByOrder(list);
        for (int i = 0; i < count; ++i)
            QCOMPARE(list[size_t(i)], &entries[size_t(i)]);
    }

    void sceneIndexFollowsTheItems()
    {
        Graph g;
        addNode(g, makeNode(QStringLiteral("a"), QPointF(0, 0)));
        addNode(g, makeNode(QStringLiteral("b"), QPointF(300, 0)));
        addNode(g, makeNode(QStringLiteral("c"), QPointF(0, 300)));
        Edge ab = makeEdge(QStringLiteral("ab"), QStringLiteral("a"), QStringLiteral("b"));
        ab.label = QStringLiteral("résout");
        addEdge(g, ab);
        addEdge(g, makeEdge(QStringLiteral("ab2"), QStringLiteral("a"), QStringLiteral("b")));
        addEdge(g, makeEdge(QStringLiteral("bc"), QStringLiteral("b"), QStringLiteral("c")));
        GraphScene scene;
        scene.setGraph(&g);
        scene.rebuildItems();
        checkIndex(scene, QStringLiteral("after the rebuild"));
        QCOMPARE(scene.graphItemCount(), 6);

        // Dragged: the node and its relations move.
        scene.nodeItem(QStringLiteral("a"))->setPos(720, 710);
        checkIndex(scene, QStringLiteral("after a move"));

        // Edited: larger, with a long label.
        Node b = g.nodes.value(QStringLiteral("b"));
        b.size = 4;
        b.label = QStringLiteral("un libellé bien plus long que le nœud lui-même");
        scene.nodeItem(QStringLiteral("b"))->setNode(b);
        checkIndex(scene, QStringLiteral("after an edit"));

        // Items that enter, move and leave the scene one by one, as edits add and remove them:
        // a node and a relation of its own, moved, taken out and put back, then deleted in place.
        auto *d = new NodeItem(makeNode(QStringLiteral("d"), QPointF(-400, 260)));
        d->setPos(-400, 260);
        scene.addItem(d);
        auto *da = new EdgeItem(d, scene.nodeItem(QStringLiteral("a")), makeEdge(QStringLiteral("da"), QStringLiteral("d"), QStringLiteral("a")));
        scene.addItem(da);
        QVERIFY(indexed(scene, QRectF(-410, 250, 20, 20)).contains(d));
        QCOMPARE(scene.graphItemCount(), 8);
        checkIndex(scene, QStringLiteral("after items were added"));
        d->setPos(-600, -20);
        checkIndex(scene, QStringLiteral("after an added item moved"));
        scene.removeItem(da);
        QCOMPARE(scene.graphItemCount(), 7);
        checkIndex(scene, QStringLiteral("after a relation was taken out"));
        scene.addItem(da);
        delete da;
        delete d;
        QCOMPARE(scene.graphItemCount(), 6);
        checkIndex(scene, QStringLiteral("after items were deleted in place"));

        // Laid out: every node moved in one pass.
        g.nodes[QStringLiteral("a")].pos = QPointF(-300, -300);
        g.nodes[QStringLiteral("b")].pos = QPointF(900, 40);
        scene.applyGraphPositions();
        checkIndex(scene, QStringLiteral("after a layout"));

        // Parallel relations bent further.
        const double before = EdgeItem::curvatureFactor();
        EdgeItem::setCurvatureFactor(3.0);
        for (EdgeItem *e : scene.edgeItems())
            e->invalidatePath();
        checkIndex(scene, QStringLiteral("after a change of the bend"));
        EdgeItem::setCurvatureFactor(before);
    }
};

KALVIO_TEST(TestItemGrid)
#include "tst_itemgrid.moc"
