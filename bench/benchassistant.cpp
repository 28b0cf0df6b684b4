/*
 * Compares aiSelectionSubGraph and aiSubGraph with bareWalk on a synthetic graph, each timed as a
 * median of five runs. autoSeeds picks the seeds the bare walk uses for the selection case,
 * computed once outside the timing, while the depth-3 query starts from a single node. The node
 * and id counts printed beside each time let the two sides' result sizes be compared.
 */
#include "benchgraph.h"
#include "benchregistry.h"

#include "assistant/aigraphextract.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <queue>
#include <vector>

// The assistant's extracts on a large graph against a bare breadth-first walk that collects
// the same ids over an adjacency list built in its own timed span: the selection extract with
// nothing selected (15 automatic seeds, depth 2, 120 nodes) and a graph query of depth 3 and
// 500 nodes. Goal: each ratio at most 2.
namespace {

// Builds an undirected adjacency list inside the call, so its cost is timed, then walks
// breadth-first from the seeds, each queued once. Nodes at `depth` are collected but not expanded,
// and the walk stops once `maxNodes` ids are collected. Depth 2 collects the seeds, their
// neighbours and their neighbours' neighbours. Returns the number of ids, seeds included.
int bareWalk(const Graph &g, const QStringList &seeds, int depth, int maxNodes)
{
    QHash<QString, QVector<QString>> adjacency;
    adjacency.reserve(g.nodes.size());
    for (const Edge &e : g.edges) {
        adjacency[e.src].append(e.dst);
        // A self-loop is listed once.
        if (e.dst != e.src)
            adjacency[e.dst].append(e.src);
    }
    QSet<QString> visited;
    std::queue<std::pair<QString, int>> queue;
    for (const QString &s : seeds) {
        if (!visited.contains(s)) {
            visited.insert(s);
            queue.push({s, 0});
        }
    }
    while (!queue.empty() && visited.size() < maxNodes) {
        const auto [id, level] = queue.front();
        queue.pop();
        if (level >= depth)
            continue;
        for (const QString &n : adjacency.value(id)) {
            if (visited.contains(n))
                continue;
            visited.insert(n);
            if (visited.size() >= maxNodes)
                break;
            queue.push({n, level + 1});
        }
    }
    return int(visited.size());
}

// The 15 seeds the selection extract chooses, for the bare walk.
QStringList autoSeeds(const Graph &g)
{
    // The 15 nodes closest to the mean position by squared distance, ties broken by id; the graph
    // needs at least 15 nodes.
    QPointF centre;
    for (const Node &n : g.nodes)
        centre += n.pos;
    centre /= double(g.nodes.size());
    std::vector<std::pair<double, QString>> d;
    for (const Node &n : g.nodes) {
        const QPointF v = n.pos - centre;
        d.push_back({v.x() * v.x() + v.y() * v.y(), n.id});
    }
    std::partial_sort(d.begin(), d.begin() + 15, d.end());
    QStringList seeds;
    for (int i = 0; i < 15; ++i)
        seeds.append(d[size_t(i)].second);
    return seeds;
}

void run(const QStringList &args)
{
    const int nodes = args.isEmpty() ? 100000 : args.first().toInt();
    const int rounds = 5;
    const Graph g = syntheticGraph(nodes);
    std::printf("assistant: %d nodes, %lld relations, median of %d\n", nodes, qlonglong(g.edges.size()), rounds);

    const QStringList seeds = autoSeeds(g);
    std::vector<double> extract, bare;
    int extracted = 0, walked = 0;
    for (int r = 0; r < rounds; ++r) {
        extract.push_back(kalviobench::timeMs(
            [&] { extracted = int(aiSelectionSubGraph(g, {}).value(QLatin1String("nodes")).toArray().size()); }));
        bare.push_back(kalviobench::timeMs([&] { walked = bareWalk(g, seeds, 2, 120); }));
    }
    double a = kalviobench::median(extract), b = kalviobench::median(bare);
    std::printf("  selection extract, nothing selected: %.1f ms (%d nodes); bare walk %.1f ms (%d ids); ratio %.2f\n",
                a, extracted, b, walked, a / b);

    // The query starts from the first node in the node table's iteration order.
    const QStringList query{g.nodes.begin().key()};
    extract.clear();
    bare.clear();
    for (int r = 0; r < rounds; ++r) {
        extract.push_back(kalviobench::timeMs(
            [&] { extracted = int(aiSubGraph(g, query, 3, 500).value(QLatin1String("nodes")).toArray().size()); }));
        bare.push_back(kalviobench::timeMs([&] { walked = bareWalk(g, query, 3, 500); }));
    }
    a = kalviobench::median(extract);
    b = kalviobench::median(bare);
    std::printf("  graph query depth 3, 500 nodes: %.1f ms (%d nodes); bare walk %.1f ms (%d ids); ratio %.2f\n", a,
                extracted, b, walked, a / b);
}

} // namespace

KALVIO_BENCH_CASE(assistant, "[nodes]", run)
