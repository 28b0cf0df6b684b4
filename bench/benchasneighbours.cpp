#include "benchregistry.h"

#include "components/network/componentastodownstreams.h"
#include "model/graph.h"

#include <cstdio>
#include <vector>

namespace {

// `nodes` nodes, a tenth of them AS nodes labelled as the provider names them, and `edges`
// directed relations from the processed node's neighbourhood and between random nodes.
Graph makeAsGraph(int nodes, int edges)
{
    Graph g;
    g.nodes.reserve(nodes);
    for (int i = 0; i < nodes; ++i) {
        Node n;
        n.id = QStringLiteral("node-%1").arg(i);
        const bool as = i % 10 == 0;
        n.type = as ? QStringLiteral("AS") : QStringLiteral("IP");
        n.label = as ? QStringLiteral("Net %1 -- AS%1").arg(i) : QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255);
        g.nodes.insert(n.id, n);
    }
    g.edges.reserve(edges);
    for (int i = 0; i < edges; ++i) {
        Edge e;
        e.id = QStringLiteral("edge-%1").arg(i);
        e.src = QStringLiteral("node-%1").arg((i * 7919) % nodes);
        e.dst = QStringLiteral("node-%1").arg((i * 104729 + 1) % nodes);
        e.label = QStringLiteral("fournit du trafic à");
        g.edges.insert(e.id, e);
    }
    return g;
}

// `count` entries, half of them naming AS nodes the graph already has.
QList<AsEntry> makeEntries(int count)
{
    QList<AsEntry> entries;
    for (int i = 0; i < count; ++i) {
        const int number = i % 2 ? i * 10 : 1000000 + i;
        AsEntry e;
        e.number = QString::number(number);
        e.asn = QStringLiteral("AS") + e.number;
        e.name = QStringLiteral("Net %1").arg(number);
        entries.append(e);
    }
    return entries;
}

} // namespace

static void benchAsNeighbours(const QStringList &args)
{
    const int nodes = args.value(0, QStringLiteral("100000")).toInt();
    const int edges = args.value(1, QStringLiteral("200000")).toInt();
    const int rounds = qMax(1, args.value(2, QStringLiteral("5")).toInt());
    const Graph base = makeAsGraph(nodes, edges);
    AsToDownstreamsOptions options;
    options.nodeType = QStringLiteral("AS");
    options.edgeLabel = QStringLiteral("fournit du trafic à");
    options.nodeColor = defaultAsNodeColor();

    double times[2] = {0, 0};
    const int counts[2] = {1000, 5000};
    for (int c = 0; c < 2; ++c) {
        const QList<AsEntry> entries = makeEntries(counts[c]);
        std::vector<double> runs;
        for (int r = 0; r < rounds; ++r) {
            Graph g = base;
            // The copy shares its tables until written: detach them outside the timing.
            g.nodes.reserve(nodes + counts[c]);
            g.edges.reserve(edges + counts[c]);
            runs.push_back(kalviobench::timeMs([&] {
                addNeighbourAttributes(&g, QStringLiteral("node-0"), entries, asDownstreamsKind());
                createNeighbourNodes(&g, QStringLiteral("node-0"), entries, options, asDownstreamsKind());
            }));
        }
        times[c] = kalviobench::median(runs);
    }
    std::printf("AS neighbours applied to %d nodes and %d relations, median of %d rounds\n", nodes, edges, rounds);
    std::printf("1000 entries                       %9.1f ms\n", times[0]);
    std::printf("5000 entries                       %9.1f ms\n", times[1]);
    std::printf("ratio 5000 / 1000                  %9.2f   (goal at most 2)\n", times[1] / times[0]);
    std::fflush(stdout);
}

KALVIO_BENCH_CASE(asneighbours, "[nodes] [relations] [rounds]", benchAsNeighbours)
