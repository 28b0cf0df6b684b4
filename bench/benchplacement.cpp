#include "benchregistry.h"

#include "model/graphlayouts.h"
#include "model/nodeplacement.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace {

QString placementId(const char *prefix, int i)
{
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i, 6, 10, QLatin1Char('0'));
}

// n nodes on a square grid 120 apart (a laid-out graph with no room between neighbours to
// spare), each the source of two relations to random others.
Graph placementGraph(int n)
{
    Graph graph;
    const int side = int(std::ceil(std::sqrt(double(n))));
    for (int i = 0; i < n; ++i) {
        Node node;
        node.id = placementId("n", i);
        node.label = node.id;
        node.pos = QPointF(120.0 * (i % side), 120.0 * (i / side));
        graph.nodes.insert(node.id, node);
    }
    std::mt19937 engine(11);
    std::uniform_int_distribution<int> pick(0, n - 1);
    for (int i = 0; i < n; ++i) {
        for (int r = 0; r < 2; ++r) {
            Edge edge;
            edge.id = QStringLiteral("e%1-%2").arg(i).arg(r);
            edge.src = placementId("n", i);
            edge.dst = placementId("n", pick(engine));
            graph.edges.insert(edge.id, edge);
        }
    }
    return graph;
}

// Nodes made at the origin; relations "chain" them one to the next.
QStringList addUnplaced(Graph &graph, const char *prefix, int count, bool chain)
{
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        Node node;
        node.id = placementId(prefix, i);
        node.label = node.id;
        graph.nodes.insert(node.id, node);
        ids << node.id;
        if (chain && i > 0) {
            Edge edge;
            edge.id = QStringLiteral("%1-link").arg(node.id);
            edge.src = ids.at(i - 1);
            edge.dst = node.id;
            graph.edges.insert(edge.id, edge);
        }
    }
    return ids;
}

// The shared placement on a graph of each size: ten enrichment runs of 20 nodes on one node in
// the middle of the grid (each ring avoiding the earlier ones), ten nodes created one at a time
// without a position, and an import of 2,000 linked nodes beside the graph.
void benchPlacement(const QStringList &args)
{
    QList<int> sizes;
    for (const QString &a : args)
        sizes << a.toInt();
    if (sizes.isEmpty())
        sizes = {1000, 10000, 100000};
    std::printf("%-8s %14s %14s %14s\n", "nodes", "run of 20 ms", "one node ms", "import 2k ms");
    for (int n : sizes) {
        const Graph base = placementGraph(n);
        const QString middle = placementId("n", n / 2);
        Graph graph = base;
        std::vector<double> runs;
        for (int r = 0; r < 10; ++r) {
            const QStringList ids = addUnplaced(graph, QStringLiteral("r%1-").arg(r).toLatin1().constData(), 20, false);
            runs.push_back(kalviobench::timeMs([&] { placeAroundNode(graph, middle, ids); }));
        }
        graph = base;
        std::vector<double> singles;
        for (int s = 0; s < 10; ++s) {
            const QStringList ids = addUnplaced(graph, QStringLiteral("s%1-").arg(s).toLatin1().constData(), 1, false);
            singles.push_back(kalviobench::timeMs([&] { placeNewNodes(graph, ids); }));
        }
        graph = base;
        const QStringList imported = addUnplaced(graph, "i", 2000, true);
        const double import = kalviobench::timeMs([&] { placeNewNodes(graph, imported); });
        std::printf("%-8d %14.2f %14.2f %14.2f\n", n, kalviobench::median(runs), kalviobench::median(singles), import);
    }
}

} // namespace

KALVIO_BENCH_CASE(placement, "[nodes...] (default: 1000 10000 100000)", benchPlacement)
