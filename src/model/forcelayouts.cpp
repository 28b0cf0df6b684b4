#include "forcelayouts.h"

#include "graphlayouts.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <utility>
#include <cmath>
#include <vector>

namespace {

constexpr double kTiny = 1e-9;
constexpr double kTinySquared = 1e-18;
// Below this many nodes an iteration takes well under a millisecond: threads would cost more.
constexpr int kThreadedFrom = 600;
// Nodes are cut into blocks of at least this many, and at most this many blocks: each pair of
// blocks is one task, and each node keeps one partial sum per block.
constexpr int kBlockSide = 128;
constexpr int kMaxBlocks = 32;

std::atomic<int> g_threads{0};

// The repulsion term of node j on node i: diff / d * (repC k^2 / d) with d floored at 1e-9,
// without the square root. The term of i on j is exactly its negation.
inline void repulsionTerm(double xi, double yi, double xj, double yj, double strength, double &tx,
                          double &ty)
{
    const double diffX = xi - xj;
    const double diffY = yi - yj;
    const double sum = diffX * diffX + diffY * diffY;
    const double s = strength / (sum < kTinySquared ? kTinySquared : sum);
    tx = diffX * s;
    ty = diffY * s;
}

// Row i against nodes [j0, j1): each term added to the row's sums (fx, fy) and taken from the
// sums of node j.
inline void scalarRow(const double *x, const double *y, double strength, int i, int j0, int j1,
                      double &fx, double &fy, double *colX, double *colY)
{
    for (int j = j0; j < j1; ++j) {
        double tx, ty;
        repulsionTerm(x[i], y[i], x[j], y[j], strength, tx, ty);
        fx += tx;
        fy += ty;
        colX[j] -= tx;
        colY[j] -= ty;
    }
}

// The nodes cut into blocks, and the partial sums of the repulsion: partial (J, i) is the
// repulsion of the nodes of block J on node i, summed in index order. Each pair of blocks is
// worked out once, by whichever thread takes it; every node then adds its partials in block
// order. Every node's sum thus has the same terms in the same order whatever the number of
// threads, and two nodes in the same place with the same relations get the very same sum (the
// term of a node on itself or on its twin is zero), so twins never part by rounding.
class Repulsion
{
public:
    explicit Repulsion(int n)
        : n_(n)
    {
        blocks_ = std::max(1, std::min(kMaxBlocks, (n + kBlockSide - 1) / kBlockSide));
        side_ = (n + blocks_ - 1) / blocks_;
        partX_.assign(std::size_t(blocks_) * std::size_t(n), 0.0);
        partY_.assign(std::size_t(blocks_) * std::size_t(n), 0.0);
        for (int a = 0; a < blocks_; ++a) {
            for (int b = a; b < blocks_; ++b)
                tasks_.push_back({a, b});
        }
    }

    int taskCount() const { return int(tasks_.size()); }

    // One pair of blocks.
    void runTask(int task, const double *x, const double *y, double strength)
    {
        const auto [a, b] = tasks_[std::size_t(task)];
        const int a0 = a * side_, a1 = std::min(n_, a0 + side_);
        const int b0 = b * side_, b1 = std::min(n_, b0 + side_);
        if (a == b)
            withinBlock(x, y, strength, a, a0, a1);
        else
            betweenBlocks(x, y, strength, a, a0, a1, b, b0, b1);
    }

    // Each node's partials added in block order, into dx and dy.
    void sum(double *dx, double *dy) const
    {
        std::fill(dx, dx + n_, 0.0);
        std::fill(dy, dy + n_, 0.0);
        for (int b = 0; b < blocks_; ++b) {
            const double *px = partX_.data() + std::size_t(b) * std::size_t(n_);
            const double *py = partY_.data() + std::size_t(b) * std::size_t(n_);
            for (int i = 0; i < n_; ++i) {
                dx[i] += px[i];
                dy[i] += py[i];
            }
        }
    }

private:
    double *partX(int block) { return partX_.data() + std::size_t(block) * std::size_t(n_); }
    double *partY(int block) { return partY_.data() + std::size_t(block) * std::size_t(n_); }

    // The pairs within block a: each pair once, its term added to one node and taken from the
    // other; each node still receives its terms in index order.
    void withinBlock(const double *x, const double *y, double strength, int a, int a0, int a1)
    {
        double *px = partX(a);
        double *py = partY(a);
        std::fill(px + a0, px + a1, 0.0);
        std::fill(py + a0, py + a1, 0.0);
        for (int i = a0; i < a1; ++i) {
            double fx = px[i];
            double fy = py[i];
            scalarRow(x, y, strength, i, i + 1, a1, fx, fy, px, py);
            px[i] = fx;
            py[i] = fy;
        }
    }

    // The pairs between block a and a later block b: block b's terms on the nodes of a go to
    // their partial b, and the same terms, negated, to the partial a of the nodes of b.
    void betweenBlocks(const double *x, const double *y, double strength, int a, int a0, int a1,
                       int b, int b0, int b1);

    int n_ = 0;
    int blocks_ = 1;
    int side_ = 1;
    std::vector<std::pair<int, int>> tasks_;
    std::vector<double> partX_;
    std::vector<double> partY_;
};

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define KALVIO_WIDE_CLONES __attribute__((target_clones("avx", "default")))
#else
#define KALVIO_WIDE_CLONES
#endif

#if defined(__GNUC__)
typedef double Quad __attribute__((vector_size(32)));

// Four rows of block a against block b, one vector lane per row: each lane does the scalar
// operations of repulsionTerm, and each node of b takes its four terms in row order, so the
// sums are those of the scalar rows, bit for bit. With AVX the four lanes are one instruction.
KALVIO_WIDE_CLONES
void fourRows(const double *x, const double *y, double strength, int i, int b0, int b1, double *rowX,
              double *rowY, double *colX, double *colY)
{
    const Quad xi = {x[i], x[i + 1], x[i + 2], x[i + 3]};
    const Quad yi = {y[i], y[i + 1], y[i + 2], y[i + 3]};
    const Quad tiny = {kTinySquared, kTinySquared, kTinySquared, kTinySquared};
    const Quad power = {strength, strength, strength, strength};
    Quad fx = {0.0, 0.0, 0.0, 0.0};
    Quad fy = {0.0, 0.0, 0.0, 0.0};
    for (int j = b0; j < b1; ++j) {
        const Quad diffX = xi - x[j];
        const Quad diffY = yi - y[j];
        const Quad sum = diffX * diffX + diffY * diffY;
        const Quad s = power / (sum < tiny ? tiny : sum);
        const Quad tx = diffX * s;
        const Quad ty = diffY * s;
        fx += tx;
        fy += ty;
        colX[j] = colX[j] - tx[0] - tx[1] - tx[2] - tx[3];
        colY[j] = colY[j] - ty[0] - ty[1] - ty[2] - ty[3];
    }
    for (int k = 0; k < 4; ++k) {
        rowX[i + k] = fx[k];
        rowY[i + k] = fy[k];
    }
}
#endif

void Repulsion::betweenBlocks(const double *x, const double *y, double strength, int a, int a0,
                              int a1, int b, int b0, int b1)
{
    double *rowX = partX(b);
    double *rowY = partY(b);
    double *colX = partX(a);
    double *colY = partY(a);
    std::fill(colX + b0, colX + b1, 0.0);
    std::fill(colY + b0, colY + b1, 0.0);
    int i = a0;
#if defined(__GNUC__)
    for (; i + 3 < a1; i += 4)
        fourRows(x, y, strength, i, b0, b1, rowX, rowY, colX, colY);
#endif
    for (; i < a1; ++i) {
        double fx = 0.0;
        double fy = 0.0;
        scalarRow(x, y, strength, i, b0, b1, fx, fy, colX, colY);
        rowX[i] = fx;
        rowY[i] = fy;
    }
}

// Spreads the pairs of blocks of each iteration over a few threads; the calling thread takes
// its share.
class RepulsionTeam
{
public:
    explicit RepulsionTeam(int threads) : threads_(threads) { pool_.setMaxThreadCount(std::max(threads - 1, 1)); }
    ~RepulsionTeam() { pool_.waitForDone(); }

    void run(Repulsion &repulsion, const std::vector<double> &x, const std::vector<double> &y,
             std::vector<double> &dx, std::vector<double> &dy, double strength)
    {
        std::atomic<int> next{0};
        const int tasks = repulsion.taskCount();
        auto work = [&] {
            for (int task = next.fetch_add(1); task < tasks; task = next.fetch_add(1))
                repulsion.runTask(task, x.data(), y.data(), strength);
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
        repulsion.sum(dx.data(), dy.data());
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
    // Back to the centroid once more: with anchored nodes among the ids this moves the free ones
    // towards it.
    return layoutAroundCentroid(graph, targets, [&](const QStringList &ids) {
        return forceDirectedLayout(graph, repC, attC, gravity, kMul,
                                   presetIterations(ids.size(), divisor, base, cap), ids, progress);
    });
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
        Repulsion pairs(n);
        RepulsionTeam team(forceLayoutThreads(n));
        for (int t = 0; t < rounds; ++t) {
            team.run(pairs, x, y, dx, dy, repulsion);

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
