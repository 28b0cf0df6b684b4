/*
 * Shared helpers and the simple layouts (grid, circle, zigzag, random) that place graph nodes.
 * Every layout goes through layoutAroundCentroid, which keeps the existing, drawable target ids,
 * records their centroid and positions, lets a placement callback write positions around the
 * origin, then shifts the set back to the old centroid and restores every old position if any
 * result is not finite. Anchored nodes are never moved by the placement helpers or the shift, yet
 * they still count in the centroid. Ids are sorted, relations are sorted and the random layout
 * uses a fixed seed, so the same graph is laid out the same way on each run.
 */
#include "graphlayouts.h"

#include "finitegeometry.h"
#include "mathconstants.h"
#include "nodeplacement.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQueue>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>

// Sorted so the whole graph is always laid out in the same order, whatever the hash order.
QStringList graphNodeIds(const Graph &graph)
{
    QStringList ids = graph.nodes.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Keeps the first copy of each id that names a node, in the given order: ["b", "x", "b", "a"] with
// no node x gives ["b", "a"], unless a and b are all the nodes.
QStringList existingNodeIds(const Graph &graph, const QStringList &ids)
{
    QStringList kept;
    kept.reserve(ids.size());
    QSet<QString> seen;
    seen.reserve(ids.size());
    for (const QString &id : ids) {
        if (graph.nodes.contains(id) && !seen.contains(id)) {
            seen.insert(id);
            kept.append(id);
        }
    }
    // Naming every node (or none) means "the whole graph", which is laid out in graph order
    // rather than in the order of a selection.
    if (ids.isEmpty() || kept.size() == graph.nodes.size())
        return graphNodeIds(graph);
    return kept;
}

QPointF nodesCentroid(const Graph &graph, const QStringList &ids)
{
    double sx = 0;
    double sy = 0;
    int count = 0;
    auto add = [&](const Node &node) {
        sx += node.pos.x();
        sy += node.pos.y();
        ++count;
    };
    // Empty ids stand for every node of the graph.
    if (ids.isEmpty()) {
        for (const Node &node : graph.nodes)
            add(node);
    } else {
        // A node listed twice is still one node: it weighs once.
        QSet<QString> seen;
        seen.reserve(ids.size());
        for (const QString &id : ids) {
            const auto it = graph.nodes.constFind(id);
            if (it != graph.nodes.constEnd() && !seen.contains(id)) {
                seen.insert(id);
                add(*it);
            }
        }
    }
    // No matching node gives the origin rather than a division by zero.
    return count == 0 ? QPointF(0, 0) : QPointF(sx / count, sy / count);
}

void translateNodes(Graph &graph, const QPointF &target, const QStringList &ids)
{
    // The centroid includes anchored nodes, but only free nodes move, so with anchors present the
    // free ones carry the whole shift.
    const QPointF shift = target - nodesCentroid(graph, ids);
    if (ids.isEmpty()) {
        for (Node &node : graph.nodes) {
            if (!node.anchored)
                node.pos += shift;
        }
        return;
    }
    // Listed twice, a node still moves once.
    QSet<QString> moved;
    moved.reserve(ids.size());
    for (const QString &id : ids) {
        const auto it = graph.nodes.find(id);
        if (it == graph.nodes.end() || it->anchored || moved.contains(id))
            continue;
        moved.insert(id);
        it->pos += shift;
    }
}

double labelSpacing(const Graph &graph, const QStringList &ids)
{
    const QStringList listed = ids.isEmpty() ? graphNodeIds(graph) : ids;
    if (listed.isEmpty())
        return 100.0;
    double sum = 0;
    for (const QString &id : listed) {
        const auto it = graph.nodes.constFind(id);
        if (it != graph.nodes.constEnd())
            sum += it->label.size();
    }
    // Mean label length in characters; with 10 it gives 8 * 10 + 40 = 120, with 30 it gives 280,
    // clamped to 250, and empty labels give 40, raised to 80.
    const double mean = listed.size() > 1 ? sum / listed.size() : sum;
    return std::clamp(8.0 * mean + 40.0, 80.0, 250.0);
}

QList<double> columnWidths(const Graph &graph, const QStringList &ids, int columns)
{
    // Column c holds ids c, c + columns, and so on; its width is its widest cell, the larger of
    // label advance and node width (25 per size unit, size clamped to 0.5..6), plus 12, and at
    // least 40.
    QList<double> widths(std::max(columns, 0), 0.0);
    if (ids.isEmpty() || columns < 1)
        return widths;
    const QFontMetricsF metrics(QGuiApplication::font());
    for (int i = 0; i < ids.size(); ++i) {
        const auto it = graph.nodes.constFind(ids.at(i));
        if (it == graph.nodes.constEnd())
            continue;
        const double nodeWidth = 25.0 * std::clamp(it->size, 0.5, 6.0);
        const double cell = std::max(metrics.horizontalAdvance(it->label), nodeWidth) + 12.0;
        double &width = widths[i % columns];
        width = std::max(width, cell);
    }
    for (double &width : widths)
        width = std::max(width, 40.0);
    return widths;
}

// Centres the row of columns on x = 0 with a gap of 16 after each column: widths [40, 60] give a
// total of 56 + 76 = 132 and offsets -66 and -10.
QList<double> columnOffsets(const QList<double> &widths)
{
    constexpr double gap = 16.0;
    double total = 0;
    for (double w : widths)
        total += w + gap;
    QList<double> offsets;
    offsets.reserve(widths.size());
    double before = 0;
    for (double w : widths) {
        offsets.append(before - total / 2.0);
        before += w + gap;
    }
    return offsets;
}

// Relations with an end outside index are dropped; sorting by relation id gives the spring list a
// fixed order, so force sums come out the same each run.
QVector<QPair<int, int>> relationsWithin(const Graph &graph, const QHash<QString, int> &index)
{
    QVector<const Edge *> inside;
    for (const Edge &edge : graph.edges) {
        if (index.contains(edge.src) && index.contains(edge.dst))
            inside.append(&edge);
    }
    std::sort(inside.begin(), inside.end(),
              [](const Edge *a, const Edge *b) { return a->id < b->id; });
    QVector<QPair<int, int>> pairs;
    pairs.reserve(inside.size());
    for (const Edge *edge : inside)
        pairs.append({index.value(edge->src), index.value(edge->dst)});
    return pairs;
}

// Orders ids so relations point forward where possible: Kahn's algorithm over the relations within
// the set, starting from sorted ids, then breaking cycles by taking the pending node with the
// lowest current in-degree, lowest index first. With a→b, b→a and b→c, the queue starts empty, a
// is taken first, b falls to zero and follows, then c.
QStringList topologicalOrder(const Graph &graph, const QSet<QString> &ids)
{
    QStringList order(ids.cbegin(), ids.cend());
    std::sort(order.begin(), order.end());
    const int n = order.size();
    QHash<QString, int> index;
    index.reserve(n);
    for (int i = 0; i < n; ++i)
        index.insert(order.at(i), i);

    std::vector<int> indegree(n, 0);
    std::vector<std::vector<int>> successors(n);
    for (const auto &[s, t] : relationsWithin(graph, index)) {
        successors[s].push_back(t);
        ++indegree[t];
    }

    // Unvisited ids by (current in-degree, place): the front is the next pick once the queue
    // has run dry, the first found winning a tie.
    std::set<std::pair<int, int>> pending;
    for (int i = 0; i < n; ++i)
        pending.insert({indegree[i], i});
    std::vector<char> visited(n, 0);
    QQueue<int> queue;
    for (int i = 0; i < n; ++i) {
        if (indegree[i] == 0)
            queue.enqueue(i);
    }

    QStringList result;
    result.reserve(n);
    bool draining = true;
    auto visit = [&](int v) {
        result.append(order.at(v));
        visited[v] = 1;
        // The set is keyed by in-degree, so an entry is erased under its old degree before the
        // count drops and inserted again under the new one.
        pending.erase({indegree[v], v});
        for (int s : successors[v]) {
            // A successor already at zero is skipped so no count goes below zero.
            if (indegree[s] == 0)
                continue;
            if (!visited[s])
                pending.erase({indegree[s], s});
            --indegree[s];
            if (!visited[s]) {
                pending.insert({indegree[s], s});
                if (indegree[s] == 0 && draining)
                    queue.enqueue(s);
            }
        }
    };
    while (!queue.isEmpty()) {
        const int v = queue.dequeue();
        if (!visited[v])
            visit(v);
    }
    // What is left lies on cycles or behind them.
    draining = false;
    while (!pending.empty())
        visit(pending.begin()->second);
    return result;
}

// Unknown and anchored ids are left alone, so layouts can pass every id.
void placeFreeNode(Graph &graph, const QString &id, const QPointF &pos)
{
    const auto it = graph.nodes.find(id);
    if (it != graph.nodes.end() && !it->anchored)
        it->pos = pos;
}

void placeOnCircle(Graph &graph, const QStringList &ids, const QPointF &centre, double radius)
{
    const int m = ids.size();
    for (int j = 0; j < m; ++j) {
        // Evenly spaced from the positive x axis in list order; the loop runs only when m is at
        // least 1.
        const double angle = 2.0 * kPi * j / m;
        placeFreeNode(graph, ids.at(j),
                      centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)));
    }
}

bool layoutAroundCentroid(Graph &graph, const QStringList &targets,
                          const std::function<bool(const QStringList &ids)> &place)
{
    QStringList ids = existingNodeIds(graph, targets);
    // A node where no scene can draw it apart (x = 1e20) stays there, out of the centre and of
    // the placement: it would take the centre with it, and every node laid out around that centre
    // would land on one place (two at 1e308 overflow it).
    ids.removeIf([&graph](const QString &id) { return !drawableApart(graph.nodes.constFind(id)->pos); });
    if (ids.isEmpty())
        return true;
    // The old positions are stored in the same order as ids, so the restore loop pairs them by
    // index.
    const QPointF centroid = nodesCentroid(graph, ids);
    QVector<QPointF> former;
    former.reserve(ids.size());
    for (const QString &id : ids)
        former.append(graph.nodes.constFind(id)->pos);
    // A stopped placement skips the shift and the finite check and passes false on.
    if (!place(ids))
        return false;
    translateNodes(graph, centroid, ids);
    for (const QString &id : ids) {
        // One non-finite position puts every node of the set back, not only that one.
        if (!finitePoint(graph.nodes.constFind(id)->pos)) {
            for (qsizetype i = 0; i < ids.size(); ++i)
                graph.nodes[ids.at(i)].pos = former.at(i);
            break;
        }
    }
    return true;
}

// The smallest square grid: 10 nodes give 4 columns and 3 rows.
static int gridColumns(int n)
{
    return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
}

void gridLayout(Graph &graph, const QStringList &targets)
{
    layoutAroundCentroid(graph, targets, [&graph](const QStringList &ids) {
        const int columns = gridColumns(ids.size());
        const QList<double> widths = columnWidths(graph, ids, columns);
        const QList<double> offsets = columnOffsets(widths);
        for (int i = 0; i < ids.size(); ++i) {
            const int column = i % columns;
            const int row = i / columns;
            // Rows are 90 apart from y = 0, each node centred in its column; the final shift
            // recentres the grid.
            placeFreeNode(graph, ids.at(i),
                          QPointF(offsets.at(column) + widths.at(column) / 2.0, row * 90.0));
        }
        return true;
    });
}

void circleLayout(Graph &graph, const QStringList &targets)
{
    layoutAroundCentroid(graph, targets, [&graph](const QStringList &ids) {
        placeOnCircle(graph, ids, QPointF(0, 0), 200.0 + 10.0 * std::sqrt(double(ids.size())));
        return true;
    });
}

void zigzagLayout(Graph &graph, const QStringList &targets)
{
    layoutAroundCentroid(graph, targets, [&graph](const QStringList &ids) {
        // Only free nodes are ordered, so anchored ones take no slot in the zigzag.
        QSet<QString> free;
        for (const QString &id : ids) {
            if (!graph.nodes.constFind(id)->anchored)
                free.insert(id);
        }
        const QStringList order = topologicalOrder(graph, free);
        // Alternates left and right of x = 0, 100 lower each step; mean labels of 10 characters
        // give spacing 120 and 0.4 * 120 = 48, raised to 100.
        const double dx = std::max(0.4 * labelSpacing(graph, order), 100.0);
        for (int k = 0; k < order.size(); ++k)
            placeFreeNode(graph, order.at(k), QPointF(k % 2 == 0 ? -dx : dx, 100.0 * k));
        return true;
    });
}

// A uniform double in [0, 1) from two 32-bit outputs, low word first, so that the positions do
// not depend on the standard library's own canonical-number recipe.
static double unitDouble(std::mt19937 &engine)
{
    const double low = engine();
    const double high = engine();
    // Low word plus high word times 2^32, divided by 2^64; rounding can reach exactly 1.0, which
    // is pulled down to the largest double below 1.
    const double value = (low + high * 4294967296.0) / 18446744073709551616.0;
    return value < 1.0 ? value : std::nextafter(1.0, 0.0);
}

void randomLayout(Graph &graph, const QStringList &targets)
{
    layoutAroundCentroid(graph, targets, [&graph](const QStringList &ids) {
        // A fixed seed gives the same positions each run; anchored ids take no draws, so anchoring
        // one node changes the positions of the free nodes after it.
        std::mt19937 engine(42);
        for (const QString &id : ids) {
            const auto it = graph.nodes.find(id);
            if (it == graph.nodes.end() || it->anchored)
                continue;
            const double a = unitDouble(engine);
            const double b = unitDouble(engine);
            // Both coordinates fall in [-500, 500); the first draw sets y and the second sets x.
            it->pos = QPointF(1000.0 * b - 500.0, 1000.0 * a - 500.0);
        }
        return true;
    });
}
