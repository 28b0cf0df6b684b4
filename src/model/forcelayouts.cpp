#include "forcelayouts.h"

#include "graphlayouts.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cmath>
#include <vector>

namespace {

constexpr double kTiny = 1e-9;
constexpr double kTinySquared = 1e-18;
// Below this many nodes an iteration takes well under a millisecond: threads would cost more.
constexpr int kThreadedFrom = 600;
// Rows a worker takes at a time.
constexpr int kRowsPerTake = 32;

std::atomic<int> g_threads{0};

// The repulsion term of node j on node i: diff / d * (repC k^2 / d) with d floored at 1e-9,
// without the square root.
inline void addTerm(double xi, double yi, double xj, double yj, double strength, double &fx, double &fy)
{
    const double diffX = xi - xj;
    const double diffY = yi - yj;
    const double d2 = std::max(diffX * diffX + diffY * diffY, kTinySquared);
    const double s = strength / d2;
    fx += diffX * s;
    fy += diffY * s;
}

// Adds the pairwise repulsion to the displacements, each pair once. Each displacement receives its
// terms in the order of the other node's index, so two nodes in the same place with the same
// relations get bit-identical displacements and never drift apart by rounding. (The term of i on
// j is exactly the negated term of j on i, and subtracting is adding the negation: the rows below
// sum the very same values in the very same order.)
void addRepulsion(const std::vector<double> &x, const std::vector<double> &y,
                  std::vector<double> &dx, std::vector<double> &dy, double strength)
{
    const std::size_t n = x.size();
    const double *px = x.data();
    const double *py = y.data();
    double *ddx = dx.data();
    double *ddy = dy.data();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double xi = px[i];
        const double yi = py[i];
        double fx = ddx[i];
        double fy = ddy[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            const double diffX = xi - px[j];
            const double diffY = yi - py[j];
            const double d2 = std::max(diffX * diffX + diffY * diffY, kTinySquared);
            const double s = strength / d2;
            const double tx = diffX * s;
            const double ty = diffY * s;
            fx += tx;
            fy += ty;
            ddx[j] -= tx;
            ddy[j] -= ty;
        }
        ddx[i] = fx;
        ddy[i] = fy;
    }
}

#if defined(__GNUC__)
typedef double Pair2 __attribute__((vector_size(16)));
#endif

// The repulsion on rows [begin, end), each summed over every other node in index order: the same
// values, in the same order, as addRepulsion (whose displacements start at zero). Twice the pairs
// of addRepulsion, shared by the threads. Two rows go together, so that their divisions share one
// vector instruction.
void repulsionRows(const double *px, const double *py, std::size_t n, double strength, std::size_t begin,
                   std::size_t end, double *ddx, double *ddy)
{
    std::size_t i = begin;
#if defined(__GNUC__)
    const Pair2 tiny = {kTinySquared, kTinySquared};
    const Pair2 power = {strength, strength};
    for (; i + 1 < end; i += 2) {
        const Pair2 xi = {px[i], px[i + 1]};
        const Pair2 yi = {py[i], py[i + 1]};
        Pair2 fx = {0.0, 0.0};
        Pair2 fy = {0.0, 0.0};
        auto both = [&](std::size_t from, std::size_t to) {
            for (std::size_t j = from; j < to; ++j) {
                const Pair2 diffX = xi - px[j];
                const Pair2 diffY = yi - py[j];
                const Pair2 sum = diffX * diffX + diffY * diffY;
                const Pair2 d2 = sum < tiny ? tiny : sum;
                const Pair2 s = power / d2;
                fx += diffX * s;
                fy += diffY * s;
            }
        };
        both(0, i);
        // Row i skips itself and meets i + 1; row i + 1 meets i and skips itself.
        double fx0 = fx[0], fy0 = fy[0], fx1 = fx[1], fy1 = fy[1];
        addTerm(px[i + 1], py[i + 1], px[i], py[i], strength, fx1, fy1);
        addTerm(px[i], py[i], px[i + 1], py[i + 1], strength, fx0, fy0);
        fx = Pair2{fx0, fx1};
        fy = Pair2{fy0, fy1};
        both(i + 2, n);
        ddx[i] = fx[0];
        ddy[i] = fy[0];
        ddx[i + 1] = fx[1];
        ddy[i + 1] = fy[1];
    }
#endif
    for (; i < end; ++i) {
        double fx = 0.0;
        double fy = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            if (j != i)
                addTerm(px[i], py[i], px[j], py[j], strength, fx, fy);
        }
        ddx[i] = fx;
        ddy[i] = fy;
    }
}

// Spreads the rows of each iteration over a few threads; the calling thread takes its share.
class RepulsionTeam
{
public:
    explicit RepulsionTeam(int threads) : threads_(threads) { pool_.setMaxThreadCount(threads - 1); }
    ~RepulsionTeam() { pool_.waitForDone(); }

    void run(const std::vector<double> &x, const std::vector<double> &y, std::vector<double> &dx,
             std::vector<double> &dy, double strength)
    {
        const std::size_t n = x.size();
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (;;) {
                const std::size_t begin = next.fetch_add(kRowsPerTake);
                if (begin >= n)
                    return;
                repulsionRows(x.data(), y.data(), n, strength, begin, std::min(n, begin + kRowsPerTake),
                              dx.data(), dy.data());
            }
        };
        QSemaphore done;
        for (int t = 1; t < threads_; ++t) {
            pool_.start([&] {
                work();
                done.release();
            });
        }
        work();
        done.acquire(threads_ - 1);
    }

private:
    int threads_;
    QThreadPool pool_;
};

int presetIterations(int n, int divisor, int base, int cap)
{
    return std::min(n / divisor + base, cap);
}

bool runPreset(Graph &graph, const QStringList &targets, const LayoutProgress &progress,
               double repC, double attC, double gravity, double kMul, int divisor, int base,
               int cap)
{
    const QStringList ids = existingNodeIds(graph, targets);
    if (ids.isEmpty())
        return true;
    const QPointF centroid = nodesCentroid(graph, ids);
    if (!forceDirectedLayout(graph, repC, attC, gravity, kMul,
                             presetIterations(ids.size(), divisor, base, cap), ids, progress))
        return false;
    // Once more: with anchored nodes among the ids this moves the free ones towards the centroid.
    translateNodes(graph, centroid, ids);
    return true;
}

} // namespace

bool forceDirectedLayout(Graph &graph, double repC, double attC, double gravity, double kMul,
                         int iterations, const QStringList &targets,
                         const LayoutProgress &progress)
{
    return layoutAroundCentroid(graph, targets, [&](const QStringList &ids) {
        const int n = ids.size();
        const double k = std::sqrt(640000.0 / n) * std::max(kMul, 0.000001);
        const int rounds = std::max(iterations, 1);

        QHash<QString, int> index;
        index.reserve(n);
        std::vector<double> x(n), y(n), dx(n), dy(n);
        std::vector<char> fixed(n);
        for (int i = 0; i < n; ++i) {
            const Node &node = *graph.nodes.constFind(ids.at(i));
            index.insert(ids.at(i), i);
            x[i] = node.pos.x();
            y[i] = node.pos.y();
            fixed[i] = node.anchored;
        }
        const QVector<QPair<int, int>> springs = relationsWithin(graph, index);

        const double repulsion = repC * k * k;
        const double attraction = attC / k;
        const double hot = std::log(1.0 + n) + 80.0;
        const int threads = forceLayoutThreads(n);
        std::unique_ptr<RepulsionTeam> team;
        if (threads > 1)
            team = std::make_unique<RepulsionTeam>(threads);
        for (int t = 0; t < rounds; ++t) {
            std::fill(dx.begin(), dx.end(), 0.0);
            std::fill(dy.begin(), dy.end(), 0.0);
            if (team)
                team->run(x, y, dx, dy, repulsion);
            else
                addRepulsion(x, y, dx, dy, repulsion);

            for (const auto &[s, e] : springs) {
                const double diffX = x[s] - x[e];
                const double diffY = y[s] - y[e];
                const double length = std::sqrt(diffX * diffX + diffY * diffY);
                const double d = length < kTiny ? kTiny : length;
                const double d2 = length < kTiny ? kTinySquared : length * length;
                // diff / d * (attC d^2 / k)
                const double f = attraction * d2 / d;
                dx[s] -= diffX * f;
                dy[s] -= diffY * f;
                dx[e] += diffX * f;
                dy[e] += diffY * f;
            }

            double meanX = 0;
            double meanY = 0;
            for (int i = 0; i < n; ++i) {
                meanX += x[i];
                meanY += y[i];
            }
            meanX /= n;
            meanY /= n;

            const double temperature = (1.0 - double(t) / rounds) * hot;
            for (int i = 0; i < n; ++i) {
                const double gx = dx[i] + (meanX - x[i]) * gravity;
                const double gy = dy[i] + (meanY - y[i]) * gravity;
                const double length = std::sqrt(gx * gx + gy * gy);
                if (fixed[i] || length <= kTiny)
                    continue;
                // Always a step of exactly the temperature, whatever the force.
                x[i] += gx * temperature / length;
                y[i] += gy * temperature / length;
            }

            if (progress && !progress(t + 1, rounds))
                return false;
        }

        for (int i = 0; i < n; ++i) {
            if (!fixed[i])
                graph.nodes[ids.at(i)].pos = QPointF(x[i], y[i]);
        }
        return true;
    });
}

void setForceLayoutThreads(int threads)
{
    g_threads = std::max(threads, 0);
}

int forceLayoutThreads(int n)
{
    if (n < kThreadedFrom)
        return 1;
    const int wanted = g_threads.load();
    return std::max(1, wanted > 0 ? wanted : QThread::idealThreadCount());
}

bool forceDirectedLayoutDefault(Graph &graph, const QStringList &ids, const LayoutProgress &progress)
{
    return runPreset(graph, ids, progress, 0.75, 0.02, 0.005, 1.0, 20, 50, 200);
}

bool forceDirectedLayoutCompact(Graph &graph, const QStringList &ids, const LayoutProgress &progress)
{
    return runPreset(graph, ids, progress, 0.8, 0.05, 0.01, 0.9, 15, 80, 300);
}

bool forceDirectedLayoutSpaced(Graph &graph, const QStringList &ids, const LayoutProgress &progress)
{
    return runPreset(graph, ids, progress, 1.0, 0.015, 0.003, 1.3, 15, 80, 300);
}
