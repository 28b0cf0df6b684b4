#include "forcelayouts.h"

#include "graphlayouts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kTiny = 1e-9;
constexpr double kTinySquared = 1e-18;

// Adds the pairwise repulsion to the displacements. Each displacement receives its terms in the
// order of the other node's index, so two nodes in the same place with the same relations get
// bit-identical displacements and never drift apart by rounding.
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
            // diff / d * (repC k^2 / d) with d floored at 1e-9, without the square root.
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
        for (int t = 0; t < rounds; ++t) {
            std::fill(dx.begin(), dx.end(), 0.0);
            std::fill(dy.begin(), dy.end(), 0.0);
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
