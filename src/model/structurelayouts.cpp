/*
 * Three layouts, each handing layoutAroundCentroid a callback that places the given ids. The
 * callback builds undirected neighbour lists over the relations between those ids. It then sorts
 * the nodes into groups: by breadth-first distance from the node with the most relation ends, by
 * connected component, or by type. Each group goes on one circle through placeOnCircle. The radial
 * rings share the origin, while components and type clusters sit in the cells of a near-square
 * grid. Each callback returns true.
 */
#include "structurelayouts.h"

#include "graphlayouts.h"

#include <QMap>
#include <QQueue>

#include <cmath>
#include <vector>

namespace {

// Undirected neighbour lists of the ids over the relations between them, plus the index table.
struct Neighbours
{
    // Position of each id in `ids`; the lists in `of` are indexed by these positions.
    QHash<QString, int> index;
    std::vector<std::vector<int>> of;

    Neighbours(const Graph &graph, const QStringList &ids) : of(ids.size())
    {
        index.reserve(ids.size());
        for (int i = 0; i < ids.size(); ++i)
            index.insert(ids.at(i), i);
        // Each pair is added at both of its ends, so relation direction plays no part.
        for (const auto &[s, t] : relationsWithin(graph, index)) {
            of[s].push_back(t);
            of[t].push_back(s);
        }
    }
};

int cellColumns(int count)
{
    // ceil(sqrt(count)) columns: 5 groups give 3 columns, so 2 rows.
    return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
}

// Each group gets a circle of radius base + perNode x sqrt(size) in its own cell of the grid.
void placeGroupsInCells(Graph &graph, const QList<QStringList> &groups, double cell, double base,
                        double perNode)
{
    const int columns = cellColumns(groups.size());
    for (int i = 0; i < groups.size(); ++i) {
        const QStringList &group = groups.at(i);
        // Group i goes in column i % columns and row i / columns: with 3 columns and cell 600,
        // group 4 sits at (600, 600).
        const QPointF centre(cell * (i % columns), cell * (i / columns));
        // A 9-node component with base 80 and perNode 10 gets radius 80 + 10 x 3 = 110.
        placeOnCircle(graph, group, centre, base + perNode * std::sqrt(double(group.size())));
    }
}

} // namespace

void radialLayout(Graph &graph, const QStringList &targets)
{
    layoutAroundCentroid(graph, targets, [&graph](const QStringList &ids) {
        const int n = ids.size();
        const Neighbours neighbours(graph, ids);
        // Every relation end counts, so a node's degree is the length of its neighbour list.
        int root = 0;
        // On a tie the lower index stays root, so the first of the best-connected ids in `ids`
        // wins.
        for (int i = 1; i < n; ++i) {
            if (neighbours.of[i].size() > neighbours.of[root].size())
                root = i;
        }

        // Breadth-first from the root: -1 marks an unreached node, and each node takes its hop
        // count the first time it is met.
        std::vector<int> level(n, -1);
        level[root] = 0;
        int deepest = 0;
        QQueue<int> queue;
        queue.enqueue(root);
        while (!queue.isEmpty()) {
            const int v = queue.dequeue();
            for (int w : neighbours.of[v]) {
                if (level[w] >= 0)
                    continue;
                level[w] = level[v] + 1;
                deepest = std::max(deepest, level[w]);
                queue.enqueue(w);
            }
        }

        QList<QStringList> rings;
        for (int i = 0; i < n; ++i) {
            // Unreached nodes share ring deepest + 1. With a root, two neighbours and one isolated
            // node, the rings are 0, 1 and 2.
            const int r = level[i] >= 0 ? level[i] : deepest + 1;
            if (rings.size() <= r)
                rings.resize(r + 1);
            rings[r].append(ids.at(i));
        }
        for (int r = 0; r < rings.size(); ++r)
            placeOnCircle(graph, rings.at(r), QPointF(0, 0), 80.0 + 120.0 * r);
        return true;
    });
}

void componentsLayout(Graph &graph, const QStringList &targets)
{
    layoutAroundCentroid(graph, targets, [&graph](const QStringList &ids) {
        const Neighbours neighbours(graph, ids);
        std::vector<char> visited(ids.size(), 0);
        QList<QStringList> components;
        for (int start = 0; start < ids.size(); ++start) {
            if (visited[start])
                continue;
            QStringList component;
            QQueue<int> queue;
            // A node is marked when queued, not when taken out, so it enters the queue once.
            visited[start] = 1;
            queue.enqueue(start);
            while (!queue.isEmpty()) {
                const int v = queue.dequeue();
                component.append(ids.at(v));
                for (int w : neighbours.of[v]) {
                    if (!visited[w]) {
                        visited[w] = 1;
                        queue.enqueue(w);
                    }
                }
            }
            // Components come in the order of their first member in `ids`.
            components.append(component);
        }
        placeGroupsInCells(graph, components, 600.0, 80.0, 10.0);
        return true;
    });
}

void clusterByTypeLayout(Graph &graph, const QStringList &targets)
{
    layoutAroundCentroid(graph, targets, [&graph](const QStringList &ids) {
        // Clusters in the order of their keys, so that types come out alphabetically.
        QMap<QString, QStringList> clusters;
        for (const QString &id : ids) {
            // Every id must be a node of the graph, since the found entry is used without a check.
            QString key = graph.nodes.constFind(id)->type.trimmed();
            if (key.isEmpty())
                key = QStringLiteral("_");
            clusters[key].append(id);
        }
        // values() follows key order, so "_" (a blank type) sorts after upper-case ASCII and
        // before lower-case ASCII keys.
        placeGroupsInCells(graph, clusters.values(), 700.0, 90.0, 15.0);
        return true;
    });
}
