/*
 * Tests for the graph layout helpers and for every named layout. Small graphs are built from
 * compact strings ("id:type", "a>b"), and larger ones come from seeded random graphs. Two
 * name-keyed tables, one of layouts and one of force presets, drive the data-driven slots.
 * Exact-position rows give each layout's raw output, and the test adds the shift that returns the
 * laid-out set to its former centroid. Other slots check shared properties on random graphs, then
 * the force layout's iteration counts, cancellation, a single step worked by hand and identical
 * results across thread counts, which is a process-wide setting that one slot changes and puts
 * back to 0.
 */
#include "common/graphfixtures.h"
#include "common/placementchecks.h"
#include "common/testregistry.h"

#include "model/forcelayouts.h"
#include "model/graphlayouts.h"
#include "model/mathconstants.h"
#include "model/structurelayouts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

#include <cmath>
#include <functional>
#include <vector>
#include <map>
#include <random>

namespace {

using Layout = std::function<void(Graph &, const QStringList &)>;

// Every layout under its test name. The force presets are wrapped in lambdas so they fit the
// two-argument Layout type and run without a progress callback.
const std::map<QString, Layout> &layouts()
{
    // Built once, on the first call. std::map keeps the keys sorted, so data rows built from it
    // come out in alphabetical order and not in the order written here.
    static const std::map<QString, Layout> all = {
        {"grid", gridLayout},
        {"circle", circleLayout},
        {"zigzag", zigzagLayout},
        {"random", randomLayout},
        {"radial", radialLayout},
        {"components", componentsLayout},
        {"clusters", clusterByTypeLayout},
        {"force-fast", [](Graph &g, const QStringList &ids) { forceDirectedLayoutDefault(g, ids); }},
        {"force-compact", [](Graph &g, const QStringList &ids) { forceDirectedLayoutCompact(g, ids); }},
        {"force-spaced", [](Graph &g, const QStringList &ids) { forceDirectedLayoutSpaced(g, ids); }},
    };
    return all;
}

using Preset = std::function<bool(Graph &, const QStringList &, const LayoutProgress &)>;

// Presets report true when they run to the end and false when the progress callback returns false,
// as forceIterations and forceCancelLeavesPositions expect.
const std::map<QString, Preset> &presets()
{
    static const std::map<QString, Preset> all = {
        {"fast", forceDirectedLayoutDefault},
        {"compact", forceDirectedLayoutCompact},
        {"spaced", forceDirectedLayoutSpaced},
        {"core", [](Graph &g, const QStringList &ids, const LayoutProgress &p) {
             // The same repulsion (0.75), attraction (0.02), pull to the mean (0.005) and kMul
             // (1.0) that forceRepulsionSumsEveryPair works out by hand, but over 40 iterations.
             return forceDirectedLayout(g, 0.75, 0.02, 0.005, 1.0, 40, ids, p);
         }},
    };
    return all;
}

// Node entries are "id" or "id:type" (the type kept as written, spaces included).
void addNode(Graph &graph, const QString &entry, const QPointF &pos, bool anchored = false)
{
    Node node;
    // Only the first colon splits, so "a:b:c" gives id "a" and type "b:c". An entry without a
    // colon leaves the type as Node's default.
    const int colon = entry.indexOf(QLatin1Char(':'));
    node.id = colon < 0 ? entry : entry.left(colon);
    if (colon >= 0)
        node.type = entry.mid(colon + 1);
    node.pos = pos;
    node.anchored = anchored;
    // A repeated id replaces the earlier node, position and anchoring included.
    graph.nodes.insert(node.id, node);
}

// Relations are "a>b"; each gets the id "e<n>" in the given order.
void addRelations(Graph &graph, const QStringList &relations)
{
    for (const QString &r : relations) {
        // Needs a '>' in every relation, since ends.at(1) is read unchecked. Anything after a
        // second '>' is ignored.
        const QStringList ends = r.split(QLatin1Char('>'));
        Edge edge;
        // Numbered from the current edge count, padded to three digits: the first relation is
        // e000, the eleventh e010. A later call on the same graph continues the numbering, so
        // repeated relations such as "a>c" twice still get distinct edges.
        edge.id = QStringLiteral("e%1").arg(graph.edges.size(), 3, 10, QLatin1Char('0'));
        edge.src = ends.at(0);
        edge.dst = ends.at(1);
        graph.edges.insert(edge.id, edge);
    }
}

// Distinct, uneven starting places, so that centroids are not trivially the origin.
QPointF startPos(int i)
{
    // i = 0 gives (-50, 3), i = 1 gives (-13, 14), i = 2 gives (24, 47). The quadratic y keeps the
    // points off one line, so centroid and spacing checks see real work.
    return QPointF(37.0 * i - 50.0, 11.0 * i * i + 3.0);
}

Graph makeGraph(const QStringList &entries, const QStringList &relations,
                const QStringList &anchored = {})
{
    Graph graph;
    for (int i = 0; i < entries.size(); ++i) {
        // The same id that addNode derives, so "b:IP" is matched against "b" in the anchored list.
        const QString id = entries.at(i).section(QLatin1Char(':'), 0, 0);
        addNode(graph, entries.at(i), startPos(i), anchored.contains(id));
    }
    addRelations(graph, relations);
    return graph;
}

// n nodes at random places, each the source of `perNode` relations to random other nodes.
Graph randomGraph(int n, int perNode, unsigned seed)
{
    Graph graph;
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> coord(-800.0, 800.0);
    // Node indices, drawn with the same engine after all coordinates, so a given seed always gives
    // the same graph.
    std::uniform_int_distribution<int> pick(0, n - 1);
    auto id = [](int i) { return QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0')); };
    for (int i = 0; i < n; ++i)
        addNode(graph, id(i), QPointF(coord(engine), coord(engine)));
    QStringList relations;
    // With a single node, the only other index would be the node itself, so no relations are
    // drawn. With perNode = 0, no relations at all.
    for (int i = 0; i < n && n > 1; ++i) {
        for (int r = 0; r < perNode; ++r) {
            int j = pick(engine);
            // A self pick moves to the next index, wrapping at n, so no relation is a self loop.
            // Repeated pairs are still possible.
            if (j == i)
                j = (j + 1) % n;
            relations << id(i) + ">" + id(j);
        }
    }
    // Relations are drawn for n0000 first, so edge ids follow node order.
    addRelations(graph, relations);
    return graph;
}

// Compares each axis on its own, a square box and not a circle. The default 1e-6 is far tighter
// than QPointF's fuzzy equality on large coordinates.
bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-6)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

QString show(const QPointF &p)
{
    // Six decimals so that failure messages show differences well below the tolerance used by
    // near().
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 6).arg(p.y(), 0, 'f', 6);
}

double distance(const QPointF &a, const QPointF &b)
{
    // std::hypot avoids overflow in the squares, which matters for the far node rows at 1e300 and
    // beyond.
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// One data row per force preset (and the core with fixed parameters).
void presetRows()
{
    // Rows come out as compact, core, fast and spaced, in map order.
    QTest::addColumn<QString>("preset");
    for (const auto &entry : presets())
        QTest::newRow(qPrintable(entry.first)) << entry.first;
}

} // namespace

class TestLayouts : public QObject
{
    Q_OBJECT

private slots:
    // Rows for the rule the test expects: the listed ids that exist, without repeats, in the order
    // given. An empty list means the whole graph, and a list naming every node falls back to graph
    // order.
    void existingNodeIds_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty: whole graph") << QStringList{} << QStringList{"a", "b", "c"};
        QTest::newRow("subset keeps its order") << QStringList{"c", "a"} << QStringList{"c", "a"};
        QTest::newRow("unknown and repeated dropped")
            << QStringList{"c", "x", "a", "c"} << QStringList{"c", "a"};
        QTest::newRow("every node: graph order")
            << QStringList{"c", "b", "a"} << QStringList{"a", "b", "c"};
        QTest::newRow("every node among repeats")
            << QStringList{"b", "c", "b", "a"} << QStringList{"a", "b", "c"};
        // Three entries against three nodes, but only one distinct known node. Graph order must
        // follow from covering every node, not from a matching count.
        QTest::newRow("as many entries as nodes, not all nodes")
            << QStringList{"a", "a", "x"} << QStringList{"a"};
        QTest::newRow("nothing known") << QStringList{"x"} << QStringList{};
    }
    void existingNodeIds()
    {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, expected);
        // Inserted out of order: graph order must not depend on the hash.
        const Graph graph = makeGraph({"c", "a", "b"}, {});
        QCOMPARE(::existingNodeIds(graph, ids), expected);
    }

    void centroidAndTranslation()
    {
        Graph graph;
        addNode(graph, "a", QPointF(0, 0));
        addNode(graph, "b", QPointF(10, 20));
        addNode(graph, "pin", QPointF(20, 40), true);

        // All three nodes: ((0 + 10 + 20) / 3, (0 + 20 + 40) / 3) = (10, 20). The anchored node
        // counts.
        QCOMPARE(nodesCentroid(graph, {}), QPointF(10, 20));
        QCOMPARE(nodesCentroid(graph, {"a", "x", "b"}), QPointF(5, 10));
        // The repeated b counts once: (5, 10), not the (6.67, 13.33) a weighted mean would give.
        QCOMPARE(nodesCentroid(graph, {"b", "a", "b"}), QPointF(5, 10));
        // No known node gives the origin, not a division by zero.
        QCOMPARE(nodesCentroid(graph, {"x"}), QPointF(0, 0));
        QCOMPARE(nodesCentroid(Graph{}, {}), QPointF(0, 0));

        // The anchored node counts in the centroid but does not move.
        translateNodes(graph, QPointF(40, 50), {"a", "pin", "a"});
        // The set {a, pin} has centroid (10, 20), so every free member shifts by (40, 50) - (10,
        // 20) = (30, 30). a goes from (0, 0) to (30, 30).
        QCOMPARE(graph.nodes["a"].pos, QPointF(30, 30));
        QCOMPARE(graph.nodes["pin"].pos, QPointF(20, 40));
        QCOMPARE(graph.nodes["b"].pos, QPointF(10, 20));

        // The whole graph now has centroid ((30 + 10 + 20) / 3, (30 + 20 + 40) / 3) = (20, 30), so
        // the shift is (-20, -30). Because the pin stays put, the result's centroid is not the
        // target.
        translateNodes(graph, QPointF(0, 0), {});
        QCOMPARE(graph.nodes["pin"].pos, QPointF(20, 40));
        QCOMPARE(graph.nodes["a"].pos, QPointF(30 - 20, 30 - 30));
        QCOMPARE(graph.nodes["b"].pos, QPointF(10 - 20, 20 - 30));
    }

    // The expectations fit 40 + 8 × mean label length in UTF-16 units, clamped to [80, 250], with
    // 100 for an empty graph. For example, lengths 20 and 10 give 40 + 8 × 15 = 160.
    void labelSpacing_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<double>("expected");
        const QString ten = QStringLiteral("0123456789");
        QTest::newRow("empty graph") << QStringList{} << QStringList{} << 100.0;
        QTest::newRow("short labels clamp to 80") << QStringList{"ab", ""} << QStringList{} << 80.0;
        QTest::newRow("mean of 15") << QStringList{ten + ten, ten} << QStringList{} << 160.0;
        QTest::newRow("long label clamps to 250") << QStringList{ten + ten + ten} << QStringList{} << 250.0;
        QTest::newRow("single listed id") << QStringList{ten + ten, ten} << QStringList{"n0"} << 200.0;
        // n0 has 20 units and zz is unknown and counts as 0, so the mean is 10 and the result 40 +
        // 80 = 120.
        QTest::newRow("unknown ids count in the mean")
            << QStringList{ten + ten, ten} << QStringList{"n0", "zz"} << 120.0;
        // "é" is one UTF-16 unit, so 21 units give 40 + 168 = 208.
        QTest::newRow("UTF-16 units") << QStringList{QString::fromUtf8("é") + ten + ten} << QStringList{} << 208.0;
    }
    void labelSpacing()
    {
        QFETCH(QStringList, labels);
        QFETCH(QStringList, ids);
        QFETCH(double, expected);
        Graph graph;
        for (int i = 0; i < labels.size(); ++i) {
            addNode(graph, QStringLiteral("n%1").arg(i), QPointF());
            // Labels are set after insertion, through the graph's own copy of the node.
            graph.nodes[QStringLiteral("n%1").arg(i)].label = labels.at(i);
        }
        QCOMPARE(::labelSpacing(graph, ids), expected);
    }

    void columnGeometry()
    {
        Graph graph;
        for (const char *id : {"a", "b", "c", "d", "e"})
            addNode(graph, id, QPointF());
        const QStringList ids{"a", "b", "c", "d", "e"};
        // With three columns, ids go round-robin: a and d in column 0, b and e in 1, c in 2.
        QCOMPARE(columnWidths(graph, ids, 3), (QList<double>{40, 40, 40}));
        QCOMPARE(columnWidths(graph, {}, 3), (QList<double>{0, 0, 0}));
        // Zero columns gives an empty list, with nothing divided by zero.
        QCOMPARE(columnWidths(graph, ids, 0), QList<double>{});

        // Sizes are clamped to [0.5, 6]; an unknown id still takes its column slot.
        graph.nodes["b"].size = 10;
        graph.nodes["e"].size = 4;
        graph.nodes["c"].size = 0.1;
        // b's size of 10 is clamped to 6, and b shares column 1 with e (size 4), so that column
        // widens to 162. c's 0.1 is raised to 0.5 and its column stays at 40.
        QCOMPARE(columnWidths(graph, {"a", "b", "c", "d", "e"}, 3), (QList<double>{40, 162, 40}));
        // Two columns: x and e fall in column 0, and the unknown x adds no width, so e's size 4
        // gives 112.
        QCOMPARE(columnWidths(graph, {"x", "a", "e"}, 2), (QList<double>{112, 40}));

        const QString label = QStringLiteral("une étiquette assez longue pour élargir");
        graph.nodes["d"].label = label;
        const double advance = QFontMetricsF(QGuiApplication::font()).horizontalAdvance(label);
        QVERIFY(advance > 150);
        // A label wider than the size-based width sets column 0 (a and d) to its pixel advance
        // plus 12.
        QCOMPARE(columnWidths(graph, ids, 3).at(0), advance + 12);

        // Each column takes its width plus a gap of 16, and the run of slots is centred on zero.
        // {40, 40, 40} gives slots of 56 totalling 168, so the first starts at -84 and each next
        // one starts 56 later.
        QCOMPARE(columnOffsets({40, 40, 40}), (QList<double>{-84, -28, 28}));
        // One column of 100: its slot is 116 wide, so it starts at -58.
        QCOMPARE(columnOffsets({100}), QList<double>{-58});
        QCOMPARE(columnOffsets({40, 100}), (QList<double>{-86, -30}));
        QCOMPARE(columnOffsets({}), QList<double>{});
    }

    void topologicalOrder_data()
    {
        QTest::addColumn<QStringList>("relations");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("expected");
        const QStringList abc{"a", "b", "c"};
        QTest::newRow("chain") << QStringList{"a>b", "b>c"} << abc << QStringList{"a", "b", "c"};
        QTest::newRow("reverse chain") << QStringList{"c>b", "b>a"} << abc << QStringList{"c", "b", "a"};
        QTest::newRow("diamond") << QStringList{"a>c", "a>b", "b>d", "c>d"}
                                 << QStringList{"a", "b", "c", "d"} << QStringList{"a", "c", "b", "d"};
        QTest::newRow("repeated relation") << QStringList{"a>c", "a>c", "b>c"} << abc
                                           << QStringList{"a", "b", "c"};
        // Every node has one incoming relation, so the cycle is broken at the first node in graph
        // order, a.
        QTest::newRow("cycle") << QStringList{"c>a", "a>b", "b>c"} << abc << QStringList{"a", "b", "c"};
        QTest::newRow("cycle behind a source")
            << QStringList{"a>c", "c>b", "b>c"} << QStringList{"a", "b", "c", "d"}
            << QStringList{"a", "d", "b", "c"};
        QTest::newRow("cycle picks fewest incoming")
            << QStringList{"a>b", "b>a", "c>a", "b>c"} << abc << QStringList{"b", "c", "a"};
        QTest::newRow("self loop") << QStringList{"a>a", "a>b"} << QStringList{"a", "b"}
                                   << QStringList{"a", "b"};
        QTest::newRow("outside relations ignored")
            << QStringList{"z>a", "b>z", "a>z"} << QStringList{"a", "b"} << QStringList{"a", "b"};
        QTest::newRow("empty") << QStringList{"a>b"} << QStringList{} << QStringList{};
    }
    void topologicalOrder()
    {
        QFETCH(QStringList, relations);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, expected);
        const Graph graph = makeGraph({"a", "b", "c", "d", "z"}, relations);
        // The set is unordered, so the expected order can only come from graph and relation order.
        QCOMPARE(::topologicalOrder(graph, QSet<QString>(ids.begin(), ids.end())), expected);
    }

    // Positions before the translation back to the former centroid; the test applies that
    // translation itself (anchored nodes count in the centroid at their own place).
    void exactPositions_data()
    {
        // One row per case. raw holds each node's position before re-centring, in node order, and
        // anchored or untouched slots are left empty.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QStringList>("relations");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QStringList>("anchored");
        QTest::addColumn<QList<QPointF>>("raw");

        const double s3 = std::sqrt(3.0);
        const QStringList five{"a", "b", "c", "d", "e"};
        // Three columns of width 40: centres are columnOffsets + 20 = -64, -8 and 48, and rows are
        // 90 apart.
        QTest::newRow("grid of 5")
            << "grid" << five << QStringList{} << QStringList{} << QStringList{}
            << QList<QPointF>{{-64, 0}, {-8, 0}, {48, 0}, {-64, 90}, {-8, 90}};
        QTest::newRow("grid keeps the anchored cell")
            << "grid" << five << QStringList{} << QStringList{} << QStringList{"b"}
            << QList<QPointF>{{-64, 0}, {}, {48, 0}, {-64, 90}, {-8, 90}};
        // Two columns: offsets -56 and 0, centres -36 and 20. d is listed first, so it takes -36.
        QTest::newRow("grid of the selection, in selection order")
            << "grid" << five << QStringList{} << QStringList{"d", "a"} << QStringList{}
            << QList<QPointF>{{20, 0}, {}, {}, {-36, 0}, {}};
        // The radius is 200 + 10√4 = 220, and the angles run from 0 in steps of 90°.
        QTest::newRow("circle of 4")
            << "circle" << QStringList{"a", "b", "c", "d"} << QStringList{} << QStringList{}
            << QStringList{} << QList<QPointF>{{220, 0}, {0, 220}, {-220, 0}, {0, -220}};
        QTest::newRow("circle keeps the anchored angle")
            << "circle" << QStringList{"a", "b", "c", "d"} << QStringList{} << QStringList{}
            << QStringList{"c"} << QList<QPointF>{{220, 0}, {0, 220}, {}, {0, -220}};
        QTest::newRow("zigzag chain")
            << "zigzag" << QStringList{"a", "b", "c"} << QStringList{"a>b", "b>c"}
            << QStringList{} << QStringList{}
            << QList<QPointF>{{-100, 0}, {100, 100}, {-100, 200}};
        // Rows follow the relations z>y>x, so z takes row 0 at y = 0 and x takes row 2.
        QTest::newRow("zigzag follows relations, not names")
            << "zigzag" << QStringList{"x", "y", "z"} << QStringList{"z>y", "y>x"}
            << QStringList{} << QStringList{}
            << QList<QPointF>{{-100, 200}, {100, 100}, {-100, 0}};
        // b is anchored, so c moves up to row 1 and takes b's row and side.
        QTest::newRow("zigzag: anchored takes no row")
            << "zigzag" << QStringList{"a", "b", "c"} << QStringList{"a>b", "b>c"}
            << QStringList{} << QStringList{"b"} << QList<QPointF>{{-100, 0}, {}, {100, 100}};
        QTest::newRow("zigzag cycle")
            << "zigzag" << QStringList{"a", "b", "c"} << QStringList{"c>a", "a>b", "b>c"}
            << QStringList{} << QStringList{}
            << QList<QPointF>{{-100, 0}, {100, 100}, {-100, 200}};
        // Tied to the layout's own seed and draw order. Any change in either shifts these exact
        // values.
        QTest::newRow("random, seeded")
            << "random" << QStringList{"a", "b", "c"} << QStringList{} << QStringList{}
            << QStringList{}
            << QList<QPointF>{{-316.5652121066315, 296.542984287846},
                              {96.85016158005658, 279.69099761266125},
                              {-400.02507945615923, -54.16724245156655}};
        // The anchored a draws nothing, so b and c get the values a and b got in the unanchored
        // row.
        QTest::newRow("random: anchored draws nothing")
            << "random" << QStringList{"a", "b", "c"} << QStringList{} << QStringList{}
            << QStringList{"a"}
            << QList<QPointF>{{}, {-316.5652121066315, 296.542984287846},
                              {96.85016158005658, 279.69099761266125}};
        QTest::newRow("radial without relations")
            << "radial" << QStringList{"a", "b", "c", "d"} << QStringList{} << QStringList{}
            << QStringList{} << QList<QPointF>{{80, 0}, {200, 0}, {-100, 100 * s3}, {-100, -100 * s3}};
        QTest::newRow("radial star")
            << "radial" << QStringList{"a", "b", "c", "hub"} << QStringList{"hub>a", "b>hub", "hub>c"}
            << QStringList{} << QStringList{}
            << QList<QPointF>{{200, 0}, {-100, 100 * s3}, {-100, -100 * s3}, {80, 0}};
        QTest::newRow("radial: the other chain on an outer ring")
            << "radial" << QStringList{"a", "b", "c", "x", "y"} << QStringList{"a>b", "b>c", "x>y"}
            << QStringList{} << QStringList{}
            << QList<QPointF>{{200, 0}, {80, 0}, {-200, 0}, {320, 0}, {-320, 0}};
        QTest::newRow("radial: anchored keeps its slot")
            << "radial" << QStringList{"a", "b", "c", "d"} << QStringList{} << QStringList{}
            << QStringList{"c"} << QList<QPointF>{{80, 0}, {200, 0}, {}, {-100, -100 * s3}};

        QStringList nine;
        QList<QPointF> cells;
        for (int i = 0; i < 9; ++i) {
            nine << QStringLiteral("n%1").arg(i);
            // Nine lone nodes, three per row, 600 apart with a 90 offset in x: n4 is at (690,
            // 600).
            cells << QPointF(600.0 * (i % 3) + 90, 600.0 * (i / 3));
        }
        QTest::newRow("components: 9 lone nodes on 3 columns")
            << "components" << nine << QStringList{} << QStringList{} << QStringList{} << cells;
        const double r2 = 80 + 10 * std::sqrt(2.0);
        QTest::newRow("components side by side")
            << "components" << QStringList{"a", "b", "c"} << QStringList{"b>a"} << QStringList{}
            << QStringList{} << QList<QPointF>{{r2, 0}, {-r2, 0}, {690, 0}};
        // The relations pass through b, which is not a target, so a and c stand as separate
        // components.
        QTest::newRow("components: relation through a non-target")
            << "components" << QStringList{"a", "b", "c"} << QStringList{"a>b", "b>c"}
            << QStringList{"a", "c"} << QStringList{} << QList<QPointF>{{90, 0}, {}, {690, 0}};

        const double c2 = 90 + 15 * std::sqrt(2.0);
        // Types are compared after trimming and are case-sensitive: a and b share "IP", while c's
        // "ip", d's empty type and e's "_" each get their own cluster.
        QTest::newRow("clusters by trimmed, case-sensitive type")
            << "clusters" << QStringList{"a:IP", "b: IP ", "c:ip", "d", "e:_"} << QStringList{}
            << QStringList{} << QStringList{}
            << QList<QPointF>{{c2, 0}, {-c2, 0}, {105, 700}, {700 + c2, 0}, {700 - c2, 0}};
        QTest::newRow("clusters: anchored keeps its slot")
            << "clusters" << QStringList{"a:IP", "b:IP", "c:IP"} << QStringList{} << QStringList{}
            << QStringList{"a"}
            << QList<QPointF>{{}, {-0.5 * (90 + 15 * s3), 0.5 * s3 * (90 + 15 * s3)},
                              {-0.5 * (90 + 15 * s3), -0.5 * s3 * (90 + 15 * s3)}};
    }
    void exactPositions()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, nodes);
        QFETCH(QStringList, relations);
        QFETCH(QStringList, targets);
        QFETCH(QStringList, anchored);
        QFETCH(QList<QPointF>, raw);

        Graph graph = makeGraph(nodes, relations, anchored);
        const Graph before = graph;
        // at() throws on an unknown name, so a misspelt row fails loudly and is not skipped.
        layouts().at(layout)(graph, targets);

        // The laid-out set: the targets, or every node.
        QStringList ids;
        for (const QString &entry : nodes) {
            const QString id = entry.section(QLatin1Char(':'), 0, 0);
            if (targets.isEmpty() || targets.contains(id))
                ids << id;
        }
        QPointF rawSum;
        for (int i = 0; i < nodes.size(); ++i) {
            const QString id = nodes.at(i).section(QLatin1Char(':'), 0, 0);
            if (ids.contains(id))
                rawSum += anchored.contains(id) ? before.nodes[id].pos : raw.at(i);
        }
        // Worked case, grid of 5: start positions x = -50, -13, 24, 61, 98 and y = 3, 14, 47, 102,
        // 179 give centroid (24, 69). The raw sum (-96, 180) gives mean (-19.2, 36), so shift =
        // (43.2, 33) and a is expected at (-20.8, 33).
        const QPointF shift = nodesCentroid(before, ids) - rawSum / ids.size();
        for (int i = 0; i < nodes.size(); ++i) {
            const QString id = nodes.at(i).section(QLatin1Char(':'), 0, 0);
            const QPointF expected =
                ids.contains(id) && !anchored.contains(id) ? raw.at(i) + shift : before.nodes[id].pos;
            QVERIFY2(near(graph.nodes[id].pos, expected),
                     qPrintable(id + ": " + show(graph.nodes[id].pos) + " instead of " + show(expected)));
        }
    }

    void everyLayout_data()
    {
        QTest::addColumn<QString>("layout");
        for (const auto &entry : layouts())
            QTest::newRow(qPrintable(entry.first)) << entry.first;
    }
    void everyLayout()
    {
        QFETCH(QString, layout);
        const Layout &run = layouts().at(layout);

        // The set comes back to its centroid, positions stay finite, outsiders do not move.
        Graph graph = randomGraph(30, 2, 11);
        const QPointF centroid = nodesCentroid(graph, {});
        run(graph, {});
        // Every layout returns the set to its former centroid within 1e-6.
        QVERIFY(near(nodesCentroid(graph, {}), centroid, 1e-6));
        for (const Node &node : graph.nodes)
            QVERIFY(std::isfinite(node.pos.x()) && std::isfinite(node.pos.y()));

        Graph part = randomGraph(30, 2, 12);
        const Graph partBefore = part;
        const QStringList targets{"n0003", "n0010", "n0017", "n0020", "n0029"};
        const QPointF partCentroid = nodesCentroid(part, targets);
        run(part, targets);
        QVERIFY(near(nodesCentroid(part, targets), partCentroid, 1e-6));
        int moved = 0;
        for (const Node &node : part.nodes) {
            if (!targets.contains(node.id))
                QCOMPARE(node.pos, partBefore.nodes[node.id].pos);
            else if (!near(node.pos, partBefore.nodes[node.id].pos))
                ++moved;
        }
        // At least one target must move, so a layout that does nothing fails.
        QVERIFY(moved > 0);

        // Anchored targets never move.
        Graph pinned = randomGraph(12, 2, 13);
        pinned.nodes["n0004"].anchored = true;
        pinned.nodes["n0007"].anchored = true;
        const Graph pinnedBefore = pinned;
        run(pinned, {});
        QCOMPARE(pinned.nodes["n0004"].pos, pinnedBefore.nodes["n0004"].pos);
        QCOMPARE(pinned.nodes["n0007"].pos, pinnedBefore.nodes["n0007"].pos);

        // A single free node stays; an empty graph or unknown targets change nothing.
        Graph single = randomGraph(5, 1, 14);
        const Graph singleBefore = single;
        // A one-node target set, an unknown target and an empty graph must each leave positions as
        // they were.
        run(single, {"n0002"});
        QCOMPARE(nodePositions(single), nodePositions(singleBefore));
        run(single, {"nobody"});
        QCOMPARE(nodePositions(single), nodePositions(singleBefore));
        Graph empty;
        run(empty, {});
        QVERIFY(empty.nodes.isEmpty());

        // Same graph, same result, whatever order the graph was filled in.
        Graph forward = randomGraph(20, 2, 15);
        Graph backward;
        QList<Node> nodes = forward.nodes.values();
        // The same nodes and edges inserted in reverse, so any dependence on hash or insertion
        // order would show up as different positions.
        std::reverse(nodes.begin(), nodes.end());
        for (const Node &node : nodes)
            backward.nodes.insert(node.id, node);
        QList<Edge> edges = forward.edges.values();
        std::reverse(edges.begin(), edges.end());
        for (const Edge &edge : edges)
            backward.edges.insert(edge.id, edge);
        run(forward, {});
        run(backward, {});
        QCOMPARE(nodePositions(forward), nodePositions(backward));
    }

    // A node where no scene can draw it apart stays where it is, out of the centre: the sound
    // nodes are laid out around their own centroid, apart, never onto one place.
    void farNodeStaysOut_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<double>("far");
        for (const auto &entry : layouts())
            QTest::addRow("%s, x = 1e20", qPrintable(entry.first)) << entry.first << 1e20;
        for (const char *layout : {"circle", "grid"}) {
            for (double far : {1e300, 1e308})
                QTest::addRow("%s, x = %g", layout, far) << QString::fromLatin1(layout) << far;
        }
    }
    void farNodeStaysOut()
    {
        QFETCH(QString, layout);
        QFETCH(double, far);
        Graph graph = randomGraph(8, 1, 21);
        // Taken before the far node is added, so sound holds only the eight ordinary nodes.
        const QStringList sound = graphNodeIds(graph);
        const QPointF centroid = nodesCentroid(graph, {});
        addNode(graph, QStringLiteral("far"), QPointF(far, 40));
        // Its relation to n0001 would pull on a sound node if the far node took part.
        addRelations(graph, {QStringLiteral("far>n0001")});
        layouts().at(layout)(graph, {});
        // Exact comparison: the far node must not move at all.
        QCOMPARE(graph.nodes[QStringLiteral("far")].pos, QPointF(far, 40));
        QVERIFY2(near(nodesCentroid(graph, sound), centroid, 1e-6), qPrintable(show(nodesCentroid(graph, sound))));
        for (qsizetype i = 0; i < sound.size(); ++i) {
            for (qsizetype j = i + 1; j < sound.size(); ++j)
                QVERIFY(distance(graph.nodes[sound.at(i)].pos, graph.nodes[sound.at(j)].pos) > 1.0);
        }
    }

    void forceIterations_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("nodes");
        QTest::addColumn<int>("iterations");
        // The expected counts grow with node count and differ by preset: 1000 nodes take 100
        // iterations for fast but 146 for compact and spaced.
        QTest::newRow("fast, 10") << "fast" << 10 << 50;
        QTest::newRow("fast, 1000") << "fast" << 1000 << 100;
        QTest::newRow("fast, 4000") << "fast" << 4000 << 200;
        QTest::newRow("compact, 1000") << "compact" << 1000 << 146;
        QTest::newRow("compact, 4000") << "compact" << 4000 << 300;
        QTest::newRow("spaced, 1000") << "spaced" << 1000 << 146;
    }
    void forceIterations()
    {
        QFETCH(QString, preset);
        QFETCH(int, nodes);
        QFETCH(int, iterations);
        // No relations: only the node count matters for the iteration count.
        Graph graph = randomGraph(nodes, 0, 21);
        int total = -1;
        // Stopped at once: the count is seen without paying for the whole run.
        const bool finished = presets().at(preset)(graph, {}, [&](int done, int all) {
            total = all;
            // Returns false on its first call, which stops the run after one report and gives the
            // total.
            return done < 1;
        });
        QVERIFY(!finished);
        QCOMPARE(total, iterations);
    }

    void forceCancelLeavesPositions_data() { presetRows(); }
    void forceCancelLeavesPositions()
    {
        QFETCH(QString, preset);
        Graph graph = randomGraph(40, 2, 31);
        graph.nodes["n0005"].anchored = true;
        const Graph before = graph;
        QList<int> calls;
        const bool finished = presets().at(preset)(graph, {}, [&](int done, int) {
            calls << done;
            // Stops on the third report. The expected calls 1, 2, 3 show the callback is asked
            // after each iteration, numbered from 1.
            return done < 3;
        });
        QVERIFY(!finished);
        QCOMPARE(calls, (QList<int>{1, 2, 3}));
        // A stopped run leaves every position as it was, anchored node included.
        QCOMPARE(nodePositions(graph), nodePositions(before));

        // Left to run, the same call reports every iteration and finishes.
        int last = 0;
        int total = 0;
        bool inOrder = true;
        QVERIFY(presets().at(preset)(graph, {}, [&](int done, int all) {
            // Reports must arrive as 1, 2, 3, … with no gaps, ending at the announced total.
            inOrder = inOrder && done == last + 1;
            last = done;
            total = all;
            return true;
        }));
        QVERIFY(inOrder);
        QCOMPARE(last, total);
        // Runs on the same graph object, which the cancelled run left unchanged.
        QVERIFY(nodePositions(graph) != nodePositions(before));
    }

    void forceDrawsRelatedNodesTogether_data() { presetRows(); }
    void forceDrawsRelatedNodesTogether()
    {
        QFETCH(QString, preset);
        // A ring of 24 nodes, with chords, scattered at random.
        Graph graph = randomGraph(24, 0, 41);
        QStringList relations;
        for (int i = 0; i < 24; ++i) {
            // Each node points to the next, round a ring of 24. Every fourth node also points to
            // the opposite node, so 0>12 and 12>0 both appear: 30 edges in all.
            relations << QStringLiteral("n%1>n%2").arg(i, 4, 10, QLatin1Char('0')).arg((i + 1) % 24, 4, 10, QLatin1Char('0'));
            if (i % 4 == 0)
                relations << QStringLiteral("n%1>n%2").arg(i, 4, 10, QLatin1Char('0')).arg((i + 12) % 24, 4, 10, QLatin1Char('0'));
        }
        addRelations(graph, relations);
        // An empty callback is accepted and the run must finish.
        QVERIFY(presets().at(preset)(graph, {}, {}));

        QSet<QPair<QString, QString>> related;
        double edgeSum = 0;
        for (const Edge &edge : graph.edges) {
            // Stored in both directions, so a pair counts as related whatever order the loop meets
            // it in.
            related.insert({edge.src, edge.dst});
            related.insert({edge.dst, edge.src});
            edgeSum += distance(graph.nodes[edge.src].pos, graph.nodes[edge.dst].pos);
        }
        double otherSum = 0;
        int others = 0;
        double closest = 1e100;
        const QList<Node> nodes = graph.nodes.values();
        for (int i = 0; i < nodes.size(); ++i) {
            for (int j = i + 1; j < nodes.size(); ++j) {
                const double d = distance(nodes[i].pos, nodes[j].pos);
                closest = std::min(closest, d);
                if (!related.contains({nodes[i].id, nodes[j].id})) {
                    otherSum += d;
                    ++others;
                }
            }
        }
        const double meanEdge = edgeSum / graph.edges.size();
        const double meanOther = otherSum / others;
        // Related pairs must end up, on average, less than 0.6 times as far apart as unrelated
        // pairs.
        QVERIFY2(meanEdge < 0.6 * meanOther,
                 qPrintable(QStringLiteral("%1 vs %2").arg(meanEdge).arg(meanOther)));
        QVERIFY(closest > 1.0);
    }

    void forceSteps()
    {
        // One iteration: every free node with a force moves exactly T = ln(1 + n) + 80; the middle
        // node feels no net force and stays. The set is symmetric, so the translation is nil.
        Graph graph;
        addNode(graph, "a", QPointF(-10, 0));
        addNode(graph, "b", QPointF(0, 0));
        addNode(graph, "c", QPointF(10, 0));
        // n = 3, so T = ln 4 + 80 ≈ 81.386. Each moving node travels that full length along its
        // net force.
        const double t = std::log(4.0) + 80.0;
        Graph once = graph;
        // One iteration with the same factors as the "core" preset.
        QVERIFY(forceDirectedLayout(once, 0.75, 0.02, 0.005, 1.0, 1, {}));
        QVERIFY(near(once.nodes["a"].pos, QPointF(-10 - t, 0), 1e-9));
        QVERIFY(near(once.nodes["b"].pos, QPointF(0, 0), 1e-9));
        QVERIFY(near(once.nodes["c"].pos, QPointF(10 + t, 0), 1e-9));

        // Zero or negative iterations run one; a kMul of zero counts as 0.000001.
        for (int iterations : {0, -5}) {
            Graph g = graph;
            int total = 0;
            forceDirectedLayout(g, 0.75, 0.02, 0.005, 1.0, iterations, {}, [&](int, int all) {
                total = all;
                return true;
            });
            QCOMPARE(total, 1);
            // A run asked for 0 or -5 iterations must match the single-iteration result exactly.
            QCOMPARE(nodePositions(g), nodePositions(once));
        }
        Graph zero = randomGraph(8, 2, 51);
        Graph tiny = zero;
        // kMul 0 must give the very same positions as 0.000001, not a zero k and the divisions by
        // it.
        forceDirectedLayout(zero, 1, 0.05, 0.01, 0.0, 20, {});
        forceDirectedLayout(tiny, 1, 0.05, 0.01, 0.000001, 20, {});
        QCOMPARE(nodePositions(zero), nodePositions(tiny));

        // Every node in one place: no force anywhere, nothing moves, nothing turns into NaN.
        Graph stacked = randomGraph(6, 2, 52);
        for (Node &node : stacked.nodes)
            node.pos = QPointF(5, 5);
        QVERIFY(forceDirectedLayoutDefault(stacked, {}));
        for (const Node &node : stacked.nodes)
            QCOMPARE(node.pos, QPointF(5, 5));
    }

    void forceTwinsStayTogether_data()
    {
        QTest::addColumn<int>("nodes");
        QTest::addColumn<QString>("later");
        // n0020x sits close to n0005x in graph order. The 700-node row puts the twins far apart.
        QTest::newRow("close in graph order") << 30 << "n0020x";
        // Far apart among many nodes: their sums are made of different pieces of work.
        QTest::newRow("far in graph order") << 700 << "n0600x";
    }

    void forceTwinsStayTogether()
    {
        // Twins share a place and their relations (met in the same order): they must not part,
        // not even by rounding, with other nodes between them in graph order.
        QFETCH(int, nodes);
        QFETCH(QString, later);
        Graph graph = randomGraph(nodes, 1, 61);
        addNode(graph, "n0005x", QPointF(30, -40));
        addNode(graph, later, QPointF(30, -40));
        // Both twins get the same relations in the same order, so their sums are built from the
        // same terms.
        addRelations(graph, {"n0005x>n0001", later + ">n0001", "n0006>n0005x", "n0006>" + later});
        QVERIFY(forceDirectedLayout(graph, 0.8, 0.05, 0.01, 0.9, 12, {}));
        const QPointF a = graph.nodes["n0005x"].pos;
        const QPointF b = graph.nodes[later].pos;
        // Exact equality, since QPointF's == is fuzzy and would hide a rounding split.
        QVERIFY(a.x() == b.x() && a.y() == b.y());
        // The twins must move, so the equality is not just both staying at the start.
        QVERIFY(a != QPointF(30, -40));
    }

    void forceRepulsionSumsEveryPair()
    {
        // One step worked out plainly, pair by pair, from the definitions: the layout's shared
        // and batched sums give the same positions up to rounding.
        Graph graph = randomGraph(700, 2, 81);
        const QStringList ids = graphNodeIds(graph);
        const int n = ids.size();
        // k² = 640000 / n, 800 × 800 shared among the nodes. For n = 700, k ≈ 30.24.
        const double k = std::sqrt(640000.0 / n);
        QHash<QString, int> at;
        std::vector<QPointF> pos;
        std::vector<QPointF> shift(static_cast<std::size_t>(n));
        for (const QString &id : ids) {
            at.insert(id, int(pos.size()));
            pos.push_back(graph.nodes.value(id).pos);
        }
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const QPointF d = pos[i] - pos[j];
                // The 1e-9 floor keeps coincident nodes from dividing by zero. The diagonal pair i
                // == j is skipped below.
                const double length = std::max(std::hypot(d.x(), d.y()), 1e-9);
                if (i != j)
                    shift[i] += d / length * (0.75 * k * k / length);
            }
        }
        for (const Edge &e : std::as_const(graph.edges)) {
            const int s = at.value(e.src), t = at.value(e.dst);
            const QPointF d = pos[s] - pos[t];
            const double length = std::max(std::hypot(d.x(), d.y()), 1e-9);
            // Attraction: 0.02 length² / k pulls both ends together, equal and opposite.
            shift[s] -= d / length * (0.02 * length * length / k);
            shift[t] += d / length * (0.02 * length * length / k);
        }
        QPointF mean;
        for (const QPointF &p : pos)
            mean += p / n;
        // ln 701 + 80 ≈ 86.55, the fixed step length each node takes along its force.
        const double step = std::log(1.0 + n) + 80.0;
        std::vector<QPointF> expected = pos;
        QPointF before, after;
        for (int i = 0; i < n; ++i) {
            // Pull toward the mean of all positions, with factor 0.005.
            const QPointF v = shift[i] + (mean - pos[i]) * 0.005;
            // Normalises v. No two random nodes coincide here, so v is not zero.
            expected[i] += v / std::hypot(v.x(), v.y()) * step;
            before += pos[i] / n;
            after += expected[i] / n;
        }
        QVERIFY(forceDirectedLayout(graph, 0.75, 0.02, 0.005, 1.0, 1, {}));
        for (int i = 0; i < n; ++i) {
            // Back to the former centroid, as every layout.
            const QPointF want = expected[i] + before - after;
            // Within 1e-6, not exactly: the layout's batched sums add the same terms in a
            // different order.
            QVERIFY2(distance(graph.nodes.value(ids.at(i)).pos, want) < 1e-6, qPrintable(ids.at(i)));
        }
    }

    void forceThreadsGiveTheSamePositions()
    {
        // Enough nodes to share each iteration among threads (an odd number, so one row goes
        // alone), twins and anchored nodes among them: one thread and four give the very same
        // positions, bit for bit.
        Graph graph = randomGraph(701, 2, 71);
        int k = 0;
        for (Node &node : graph.nodes) {
            // Every 97th node met is anchored, and every 50th is placed at one shared point,
            // making coincident nodes. The 970th is both.
            if (++k % 97 == 0)
                node.anchored = true;
            if (k % 50 == 0)
                node.pos = QPointF(12.5, -7.25);
        }
        // Tested before any setting is made: 599 nodes use a single thread.
        QCOMPARE(forceLayoutThreads(599), 1);
        Graph one = graph;
        Graph many = graph;
        setForceLayoutThreads(1);
        // Once the count is set to 1, even 701 nodes use a single thread.
        QCOMPARE(forceLayoutThreads(701), 1);
        QVERIFY(forceDirectedLayout(one, 0.75, 0.02, 0.005, 1.0, 6, {}));
        setForceLayoutThreads(4);
        QCOMPARE(forceLayoutThreads(701), 4);
        QVERIFY(forceDirectedLayout(many, 0.75, 0.02, 0.005, 1.0, 6, {}));
        // Reset before the checks below, since a failing QVERIFY returns early and would otherwise
        // leave four threads set for later slots.
        setForceLayoutThreads(0);
        // Guards against a run that moves nothing, which would pass the comparison trivially.
        QVERIFY(nodePositions(one) != nodePositions(graph));
        for (const Node &node : std::as_const(one.nodes)) {
            const QPointF other = many.nodes.value(node.id).pos;
            // Exact comparison: QPointF's own is fuzzy.
            QVERIFY2(node.pos.x() == other.x() && node.pos.y() == other.y(), qPrintable(node.id));
        }
    }

    void forceAnchoredStillPushes()
    {
        Graph graph;
        addNode(graph, "pin", QPointF(0, 0), true);
        addNode(graph, "free", QPointF(1, 0));
        // The pin does not move but still repels: the free node, 1 away, is driven beyond 100.
        QVERIFY(forceDirectedLayoutDefault(graph, {}));
        QCOMPARE(graph.nodes["pin"].pos, QPointF(0, 0));
        QVERIFY(distance(graph.nodes["free"].pos, QPointF(0, 0)) > 100);
        // Both nodes lie on the x axis, so the push has no y part.
        QVERIFY(std::abs(graph.nodes["free"].pos.y()) < 1e-6);
    }

    // New nodes of one enrichment step ring their source, the first straight above it; an
    // anchored one stays; a gone source places nothing.
    void aroundNode()
    {
        Graph g;
        addNode(g, makeNode(QStringLiteral("s"), QPointF(500, 300)));
        QStringList ids;
        for (int i = 0; i < 6; ++i) {
            ids.append(QStringLiteral("n%1").arg(i));
            addNode(g, makeNode(ids.last()));
        }
        g.nodes[QStringLiteral("n5")].anchored = true;
        placeAroundNode(g, QStringLiteral("s"), ids);
        const QPointF first = g.nodes.value(QStringLiteral("n0")).pos;
        // First placed node straight above the source, with screen y growing downward, more than
        // 159 up.
        QVERIFY(qAbs(first.x() - 500) < 1e-6 && first.y() < 300 - 159);
        for (int i = 0; i < 5; ++i) {
            const QPointF p = g.nodes.value(ids.at(i)).pos;
            const double r = std::hypot(p.x() - 500, p.y() - 300);
            // All five free nodes lie at least 160 from the source.
            QVERIFY(r >= 160 - 1e-6);
            for (int j = 0; j < i; ++j) {
                const QPointF q = g.nodes.value(ids.at(j)).pos;
                // More than 100 apart from each placed node before them.
                QVERIFY(std::hypot(p.x() - q.x(), p.y() - q.y()) > 100);
            }
        }
        // The anchored n5 keeps the position it was created with.
        QCOMPARE(g.nodes.value(QStringLiteral("n5")).pos, QPointF(0, 0));

        const Graph before = g;
        // A source id not in the graph places nothing: every listed node keeps its place.
        placeAroundNode(g, QStringLiteral("gone"), ids);
        for (const QString &id : ids)
            QCOMPARE(g.nodes.value(id).pos, before.nodes.value(id).pos);
    }

    // The circle's radius is 200 + 10 sqrt(n) whatever the nodes' sizes and labels.
    void circleRadiusFollowsCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("label");
        // The radius should be 220 for 4 nodes, about 267.8 for 46 and about 263.2 for 40,
        // whatever the sizes and labels.
        QTest::newRow("4 nodes") << 4 << 1.0 << QString();
        QTest::newRow("46 nodes") << 46 << 1.0 << QString();
        QTest::newRow("12 nodes of size 5") << 12 << 5.0 << QString();
        QTest::newRow("40 long labels") << 40 << 1.0 << QStringLiteral("update.malicieux-exem198.51.100.1");
    }
    void circleRadiusFollowsCount()
    {
        QFETCH(int, count);
        QFETCH(double, size);
        QFETCH(QString, label);
        Graph g;
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            // Two-digit padding keeps ids n00 … n45 in numeric order when sorted as strings.
            ids << QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0'));
            addNode(g, ids.last(), startPos(i));
            g.nodes[ids.last()].size = size;
            g.nodes[ids.last()].label = label;
        }
        // The circle's centre is the set's former centroid, since the layout returns the set
        // there.
        const QPointF centre = nodesCentroid(g, {});
        circleLayout(g, {});
        const double radius = 200 + 10 * std::sqrt(double(count));
        for (const QString &id : std::as_const(ids)) {
            const QPointF p = g.nodes[id].pos;
            QVERIFY2(std::abs(distance(p, centre) - radius) < 1e-6, qPrintable(show(p)));
        }
    }
};

KALVIO_TEST(TestLayouts)
#include "tst_layouts.moc"
