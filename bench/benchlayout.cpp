#include "benchregistry.h"

#include "model/forcelayouts.h"

#include <cstdio>
#include <random>

namespace {

// n nodes scattered over a square, each the source of two relations to other random nodes.
Graph benchGraph(int n)
{
    Graph graph;
    std::mt19937 engine(7);
    std::uniform_real_distribution<double> coord(-2000.0, 2000.0);
    std::uniform_int_distribution<int> pick(0, n - 1);
    for (int i = 0; i < n; ++i) {
        Node node;
        node.id = QStringLiteral("n%1").arg(i, 5, 10, QLatin1Char('0'));
        node.label = node.id;
        node.pos = QPointF(coord(engine), coord(engine));
        graph.nodes.insert(node.id, node);
    }
    for (int i = 0; i < n; ++i) {
        for (int r = 0; r < 2; ++r) {
            int j = pick(engine);
            if (j == i)
                j = (j + 1) % n;
            Edge edge;
            edge.id = QStringLiteral("e%1-%2").arg(i).arg(r);
            edge.src = QStringLiteral("n%1").arg(i, 5, 10, QLatin1Char('0'));
            edge.dst = QStringLiteral("n%1").arg(j, 5, 10, QLatin1Char('0'));
            graph.edges.insert(edge.id, edge);
        }
    }
    return graph;
}

// Every force preset on each size, with the growth from one size to the next.
void benchLayout(const QStringList &args)
{
    QList<int> sizes;
    for (const QString &a : args)
        sizes.append(a.toInt());
    if (sizes.isEmpty())
        sizes = {1000, 2000};
    struct Preset
    {
        const char *name;
        bool (*run)(Graph &, const QStringList &, const LayoutProgress &);
    };
    const Preset presets[] = {{"fast", forceDirectedLayoutDefault},
                              {"compact", forceDirectedLayoutCompact},
                              {"spaced", forceDirectedLayoutSpaced}};
    for (const Preset &preset : presets) {
        double previous = 0;
        for (int n : sizes) {
            Graph graph = benchGraph(n);
            int iterations = 0;
            const double ms = kalviobench::timeMs([&] {
                preset.run(graph, {}, [&](int, int total) {
                    iterations = total;
                    return true;
                });
            });
            std::printf("force %-8s %6d nodes %6d relations %4d iterations %9.1f ms", preset.name,
                        n, int(graph.edges.size()), iterations, ms);
            if (previous > 0)
                std::printf("   x%.2f", ms / previous);
            std::printf("\n");
            std::fflush(stdout);
            previous = ms;
        }
    }

    // A large graph: one iteration of the fast preset is enough to time, on one thread and on
    // every thread the layout uses; both give the same positions.
    const int large = 20000;
    for (int threads : {1, 0}) {
        setForceLayoutThreads(threads);
        Graph graph = benchGraph(large);
        int total = 0;
        const double ms = kalviobench::timeMs([&] {
            forceDirectedLayoutDefault(graph, {}, [&](int, int all) {
                total = all;
                return false; // stop after the first iteration
            });
        });
        std::printf("force fast     %6d nodes %6d relations, one of %d iterations on %d thread(s) %9.1f ms"
                    " (whole run about %.0f s)\n",
                    large, int(graph.edges.size()), total, forceLayoutThreads(large), ms, ms * total / 1000.0);
        std::fflush(stdout);
    }
    setForceLayoutThreads(0);
}

} // namespace

KALVIO_BENCH_CASE(layout, "[nodes...] (default: 1000 2000)", benchLayout)
