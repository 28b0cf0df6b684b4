#include "benchgraph.h"
#include "benchregistry.h"

#include "components/componentrun.h"
#include "components/graphindex.h"
#include "components/nodeattributes.h"

#include <QWidget>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

enum class Writes { Nothing, OneAttribute, OneBrokenAttribute, NewRecords, NewRecordsOneBroken };

// What one run writes into `g`, on the node it runs over, as the components write.
void write(Graph &g, const QString &nodeId, Writes writes, int created)
{
    switch (writes) {
    case Writes::Nothing:
        break;
    case Writes::OneAttribute:
        appendAttribute(*nodeOf(&g, nodeId), QStringLiteral("asn"), QStringLiteral("AS64500"));
        break;
    case Writes::OneBrokenAttribute:
        // Half a surrogate pair, as a service's JSON can send it.
        appendAttribute(*nodeOf(&g, nodeId), QStringLiteral("asn"), QStringLiteral("AS64500 ") + QChar(0xD83D));
        break;
    case Writes::NewRecords:
    case Writes::NewRecordsOneBroken: {
        QList<ResultNode> results;
        for (int i = 0; i < created; ++i)
            results.append(ResultNode{QStringLiteral("10.255.%1.%2").arg(i / 256).arg(i % 256), {}, {}});
        if (writes == Writes::NewRecordsOneBroken)
            results.last().label += QChar(0xD83D);
        linkResultNodes(&g, nodeId, results, {QStringLiteral("IP"), QColor(Qt::red), QStringLiteral("résout")});
        break;
    }
    }
}

} // namespace

// The end of an enrichment run on a large graph, where what the run wrote is made whole as the
// project keeps it: the run's frame is timed from the end of its writes to its end.
static void benchRunEnd(const QStringList &args)
{
    const int nodeCount = qMax(1, args.value(0, QStringLiteral("100000")).toInt());
    const int edgeCount = qMax(0, args.value(1, QString::number(nodeCount)).toInt());
    const int rounds = qMax(1, args.value(2, QStringLiteral("5")).toInt());
    const int created = 1000;

    Graph base = syntheticGraph(nodeCount);
    // syntheticGraph makes twice as many relations as nodes: keep as many as asked.
    for (auto it = base.edges.begin(); it != base.edges.end();) {
        if (base.edges.size() > edgeCount)
            it = base.edges.erase(it);
        else
            ++it;
    }
    const QString runOver = base.nodes.constBegin().key();
    QWidget parent;

    std::printf("end of a component run, %d nodes and %lld relations, median of %d rounds\n", nodeCount,
                static_cast<long long>(base.edges.size()), rounds);
    const struct
    {
        Writes writes;
        const char *name;
    } cases[] = {{Writes::Nothing, "writes nothing"},
                 {Writes::OneAttribute, "writes one attribute"},
                 {Writes::OneBrokenAttribute, "writes one attribute holding half a pair"},
                 {Writes::NewRecords, "makes 1,000 nodes and 1,000 relations"},
                 {Writes::NewRecordsOneBroken, "the same, one label holding half a pair"}};
    for (const auto &c : cases) {
        std::vector<double> runs;
        for (int r = 0; r < rounds; ++r) {
            Graph g = base;
            // Detached outside the timing: a tab's graph shares its tables with nothing.
            g.nodes.detach();
            g.edges.detach();
            std::optional<ComponentRun> run;
            run.emplace(&parent, &g, QStringLiteral("Banc"));
            run->forEachNode({runOver}, [&](const Node &, int, int) {
                write(g, runOver, c.writes, created);
                run->log(QStringLiteral("[OK] banc"));
            });
            runs.push_back(kalviobench::timeMs([&] { run.reset(); }));
        }
        std::printf("%-45s %9.1f ms\n", c.name, kalviobench::median(runs));
        std::fflush(stdout);
    }
}

KALVIO_BENCH_CASE(runend, "[nodes] [relations] [rounds]", benchRunEnd)
