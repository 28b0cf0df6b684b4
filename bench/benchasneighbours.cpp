/*
 * Times the AS components on a large synthetic graph: the neighbour step adds neighbour attributes
 * and then creates neighbour nodes from node-0, and a second step creates CIDR nodes. Each step
 * runs with 1000 and then 5000 entries. makeAsGraph builds the base graph once, makeEntries and a
 * generated prefix list supply the inputs, and medianApplyMs runs each step on fresh copies.
 * printRatio reports the 5000-entry time over the 1000-entry time for each step.
 */
#include "benchregistry.h"

#include "components/network/componentastocidr.h"
#include "components/network/componentastodownstreams.h"
#include "model/graph.h"

#include <cstdio>
#include <functional>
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
        // Every tenth node is an AS labelled "Net i -- ASi"; the others get an address built from
        // i's bytes, so i = 258 gives 10.0.1.2.
        const bool as = i % 10 == 0;
        n.type = as ? QStringLiteral("AS") : QStringLiteral("IP");
        n.label = as ? QStringLiteral("Net %1 -- AS%1").arg(i) : QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255);
        g.nodes.insert(n.id, n);
    }
    g.edges.reserve(edges);
    for (int i = 0; i < edges; ++i) {
        Edge e;
        e.id = QStringLiteral("edge-%1").arg(i);
        // Endpoints come from multiplying i and reducing modulo the node count, spreading
        // relations over the graph; all carry the label the neighbour options use.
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
        // Odd i gives number i*10, an AS node already in the graph when below the node count: i =
        // 3 gives 30, named "Net 30" like node-30's label. Even i gives 1000000 + i, absent from a
        // graph of that size.
        const int number = i % 2 ? i * 10 : 1000000 + i;
        AsEntry e;
        e.number = QString::number(number);
        e.asn = QStringLiteral("AS") + e.number;
        e.name = QStringLiteral("Net %1").arg(number);
        entries.append(e);
    }
    return entries;
}

// Median time of `apply` on fresh copies of `base`, each with room for `extra` more records.
double medianApplyMs(const Graph &base, int extra, int rounds, const std::function<void(Graph &)> &apply)
{
    std::vector<double> runs;
    for (int r = 0; r < rounds; ++r) {
        // Each round copies the untouched base, so no run sees another's additions.
        Graph g = base;
        // The copy shares its tables until written: detach them outside the timing.
        g.nodes.reserve(base.nodes.size() + extra);
        g.edges.reserve(base.edges.size() + extra);
        runs.push_back(kalviobench::timeMs([&] { apply(g); }));
    }
    return kalviobench::median(runs);
}

void printRatio(const char *what, const double times[2])
{
    std::printf("%-12s 1000 %9.1f ms   5000 %9.1f ms   ratio %5.2f   (goal at most 2)\n", what, times[0], times[1],
                times[1] / times[0]);
}

} // namespace

static void benchAsNeighbours(const QStringList &args)
{
    const int nodes = args.value(0, QStringLiteral("100000")).toInt();
    const int edges = args.value(1, QStringLiteral("200000")).toInt();
    // At least one round, so every median has a value.
    const int rounds = qMax(1, args.value(2, QStringLiteral("5")).toInt());
    const Graph base = makeAsGraph(nodes, edges);
    AsToDownstreamsOptions options;
    options.nodeType = QStringLiteral("AS");
    options.edgeLabel = QStringLiteral("fournit du trafic à");
    options.nodeColor = defaultAsNodeColor();
    AsToCidrOptions cidrOptions;
    cidrOptions.nodeType = QStringLiteral("CIDR");
    cidrOptions.edgeLabel = QStringLiteral("a la plage d'IP");
    cidrOptions.nodeColor = QColor(QStringLiteral("#a0d8ef"));

    double neighbours[2] = {0, 0};
    double prefixes[2] = {0, 0};
    const int counts[2] = {1000, 5000};
    for (int c = 0; c < 2; ++c) {
        const QList<AsEntry> entries = makeEntries(counts[c]);
        neighbours[c] = medianApplyMs(base, counts[c], rounds, [&](Graph &g) {
            addNeighbourAttributes(&g, QStringLiteral("node-0"), entries, asDownstreamsKind());
            createNeighbourNodes(&g, QStringLiteral("node-0"), entries, options, asDownstreamsKind());
        });
        QStringList cidrs;
        for (int i = 0; i < counts[c]; ++i)
            cidrs.append(QStringLiteral("10.%1.%2.0/24").arg(i >> 8).arg(i & 255));
        prefixes[c] = medianApplyMs(base, counts[c], rounds, [&](Graph &g) {
            createCidrNodes(&g, QStringLiteral("node-0"), cidrs, cidrOptions);
        });
    }
    std::printf("AS components applied to %d nodes and %d relations, median of %d rounds\n", nodes, edges, rounds);
    printRatio("neighbours", neighbours);
    printRatio("prefixes", prefixes);
    std::fflush(stdout);
}

KALVIO_BENCH_CASE(asneighbours, "[nodes] [relations] [rounds]", benchAsNeighbours)
