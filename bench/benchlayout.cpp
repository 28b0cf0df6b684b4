#include "benchregistry.h"

#include "model/forcelayouts.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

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

// The peer's iteration written plainly: Fruchterman-Reingold with grid repulsion, as graph
// libraries offer it for large graphs, with the fast preset's forces. Nodes repel only within
// twice the distance at which a relation's pull and the push of its two ends balance (found
// through a grid of cells of that side), relations pull their ends together, and each node's
// step is its displacement capped by a falling temperature. One thread, plain arrays. The steps
// are summed, not taken: the nodes stay as spread as at the start, each meeting a few others in
// its cells, as the peer keeps them (taken, these forces pile this graph up and each node meets
// hundreds, ten times the work).
double gridFruchtermanReingoldMs(const Graph &graph, int iterations, double *stepSum)
{
    const double repC = 0.75;
    const double attC = 0.02;
    const int n = int(graph.nodes.size());
    std::vector<double> x, y;
    QHash<QString, int> index;
    for (auto it = graph.nodes.cbegin(); it != graph.nodes.cend(); ++it) {
        index.insert(it.key(), int(x.size()));
        x.push_back(it->pos.x());
        y.push_back(it->pos.y());
    }
    std::vector<std::pair<int, int>> springs;
    for (const Edge &e : graph.edges)
        springs.push_back({index.value(e.src), index.value(e.dst)});
    return kalviobench::timeMs([&] {
        const double k = std::sqrt(640000.0 / n);
        // attC d^2 / k = repC k^2 / d
        const double cell = 2.0 * k * std::cbrt(repC / attC);
        std::vector<double> dx(static_cast<std::size_t>(n), 0.0);
        std::vector<double> dy(static_cast<std::size_t>(n), 0.0);
        std::vector<int> next(static_cast<std::size_t>(n), -1);
        QHash<quint64, int> heads;
        auto key = [](qint64 cx, qint64 cy) { return (quint64(cx) << 32) ^ quint64(quint32(cy)); };
        for (int t = 0; t < iterations; ++t) {
            std::fill(dx.begin(), dx.end(), 0.0);
            std::fill(dy.begin(), dy.end(), 0.0);
            heads.clear();
            for (int i = 0; i < n; ++i) {
                const quint64 c = key(qint64(std::floor(x[i] / cell)), qint64(std::floor(y[i] / cell)));
                const auto found = heads.find(c);
                next[std::size_t(i)] = found == heads.end() ? -1 : *found;
                heads.insert(c, i);
            }
            for (int i = 0; i < n; ++i) {
                const qint64 cx = qint64(std::floor(x[i] / cell));
                const qint64 cy = qint64(std::floor(y[i] / cell));
                for (qint64 ox = -1; ox <= 1; ++ox) {
                    for (qint64 oy = -1; oy <= 1; ++oy) {
                        for (int j = heads.value(key(cx + ox, cy + oy), -1); j >= 0; j = next[std::size_t(j)]) {
                            if (j <= i)
                                continue;
                            const double ddx = x[i] - x[j];
                            const double ddy = y[i] - y[j];
                            const double d2 = std::max(ddx * ddx + ddy * ddy, 1e-18);
                            if (d2 > cell * cell)
                                continue;
                            const double s = repC * k * k / d2;
                            dx[i] += ddx * s;
                            dy[i] += ddy * s;
                            dx[j] -= ddx * s;
                            dy[j] -= ddy * s;
                        }
                    }
                }
            }
            for (const auto &[s, e] : springs) {
                const double ddx = x[s] - x[e];
                const double ddy = y[s] - y[e];
                const double d = std::sqrt(ddx * ddx + ddy * ddy);
                const double f = attC * d / k;
                dx[s] -= ddx * f;
                dy[s] -= ddy * f;
                dx[e] += ddx * f;
                dy[e] += ddy * f;
            }
            const double temperature = (1.0 - double(t) / iterations) * (std::log(1.0 + n) + 80.0);
            for (int i = 0; i < n; ++i) {
                const double length = std::sqrt(dx[i] * dx[i] + dy[i] * dy[i]);
                if (length <= 1e-9)
                    continue;
                *stepSum += std::min(length, temperature);
            }
        }
    });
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

    // The fast preset against the peer's algorithm on the same graph and as many iterations.
    const int peerSize = 10000;
    Graph graph = benchGraph(peerSize);
    const Graph start = graph;
    int total = 0;
    const double ms = kalviobench::timeMs([&] {
        forceDirectedLayoutDefault(graph, {}, [&](int, int all) {
            total = all;
            return true;
        });
    });
    double steps = 0;
    const double peer = gridFruchtermanReingoldMs(start, total, &steps);
    std::printf("force fast     %6d nodes %6d relations %4d iterations on %d thread(s) %9.1f ms;"
                " grid Fruchterman-Reingold iterations, one thread %9.1f ms  x%.2f (goal x3; steps %.0f)\n",
                peerSize, int(graph.edges.size()), total, forceLayoutThreads(peerSize), ms, peer,
                ms / peer, steps);
    std::fflush(stdout);
}

} // namespace

KALVIO_BENCH_CASE(layout, "[nodes...] (default: 1000 2000)", benchLayout)
