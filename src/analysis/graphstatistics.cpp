/*
 * Computes bar series (label and value pairs) describing a graph for the statistics charts. Each
 * public function makes one pass over the nodes or relations into a hash of counts. It then hands
 * the hash to sortedByText or sortedByNumber, so the bar order does not depend on hash order. Two
 * notions of degree coexist. relationDegrees counts every relation end, including ids that are no
 * node, and feeds degreeDistribution and topDegree. nodeDegrees counts only ends that are nodes
 * and includes nodes of degree zero. componentSizes packs the adjacency into flat arrays and walks
 * it breadth-first.
 */
#include "graphstatistics.h"

#include <QCoreApplication>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

QString graphStatisticsTr(const char *text)
{
    return QCoreApplication::translate("GraphStatistics", text);
}

// The counts of a hash as bars in code-unit order of the keys.
StatisticBars sortedByText(const QHash<QString, int> &counts)
{
    StatisticBars bars;
    bars.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        bars.append({it.key(), double(it.value())});
    // The comparison is by code units, so "B" comes before "a" and "10" before "9".
    std::sort(bars.begin(), bars.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return bars;
}

// The counts of a hash as bars in ascending order of the numbers, labelled by `label`.
template<class Label>
StatisticBars sortedByNumber(const QHash<int, int> &counts, Label &&label)
{
    std::vector<std::pair<int, int>> rows;
    rows.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        rows.emplace_back(it.key(), it.value());
    // The pairs sort by number first; the numbers are hash keys, so the count never breaks a tie.
    std::sort(rows.begin(), rows.end());
    StatisticBars bars;
    bars.reserve(int(rows.size()));
    for (const auto &[number, count] : rows)
        bars.append({label(number), double(count)});
    return bars;
}

StatisticBars sortedByNumber(const QHash<int, int> &counts)
{
    return sortedByNumber(counts, [](int n) { return QString::number(n); });
}

// Degrees from the relations alone: every end counts, node or not.
QHash<QString, int> relationDegrees(const Graph &graph)
{
    QHash<QString, int> degree;
    degree.reserve(graph.nodes.size());
    for (const Edge &e : graph.edges) {
        // A relation from a node to itself adds 2 to that id.
        ++degree[e.src];
        ++degree[e.dst];
    }
    return degree;
}

QHash<int, int> countValues(const QHash<QString, int> &table)
{
    QHash<int, int> perValue;
    // For example, degrees {a: 2, b: 2, c: 1} give {2: 2, 1: 1}: two ids of degree 2 and one of
    // degree 1.
    for (int v : table)
        ++perValue[v];
    return perValue;
}

} // namespace

StatisticBars nodesPerType(const Graph &graph)
{
    QHash<QString, int> counts;
    for (const Node &n : graph.nodes)
        ++counts[n.type];
    return sortedByText(counts);
}

StatisticBars edgesPerLabel(const Graph &graph)
{
    QHash<QString, int> counts;
    for (const Edge &e : graph.edges)
        ++counts[e.label];
    return sortedByText(counts);
}

StatisticBars degreeDistribution(const Graph &graph)
{
    return sortedByNumber(countValues(relationDegrees(graph)));
}

StatisticBars mediasPerNode(const Graph &graph)
{
    QHash<int, int> perCount;
    for (const Node &n : graph.nodes)
        ++perCount[int(n.medias.size())];
    QHash<QString, int> perText;
    for (auto it = perCount.cbegin(); it != perCount.cend(); ++it)
        perText.insert(QString::number(it.key()), it.value());
    return sortedByText(perText);
}

StatisticBars topDegree(const Graph &graph, int count)
{
    const QHash<QString, int> degree = relationDegrees(graph);
    std::vector<std::pair<int, QString>> rows;
    rows.reserve(degree.size());
    for (auto it = degree.cbegin(); it != degree.cend(); ++it)
        rows.emplace_back(it.value(), it.key());
    // `count` is clamped: a negative count gives no bar, and a count above the number of ids gives
    // them all.
    const auto keep = rows.begin() + std::min<std::ptrdiff_t>(std::max(count, 0), std::ptrdiff_t(rows.size()));
    // Only the degree is compared, so among equal degrees the kept rows and their order follow the
    // hash order.
    std::partial_sort(rows.begin(), keep, rows.end(),
                      [](const auto &a, const auto &b) { return a.first > b.first; });
    StatisticBars bars;
    for (auto it = rows.begin(); it != keep; ++it) {
        const auto node = graph.nodes.constFind(it->second);
        // A relation end that names no node, or a node with an empty label, is shown by its id.
        const bool named = node != graph.nodes.cend() && !node->label.isEmpty();
        bars.append({named ? node->label : it->second, double(it->first)});
    }
    return bars;
}

StatisticBars nodeTypesByCount(const Graph &graph)
{
    QHash<QString, int> counts;
    for (const Node &n : graph.nodes)
        ++counts[n.type.isEmpty() ? graphStatisticsTr("(vide)") : n.type];
    StatisticBars bars = sortedByText(counts);
    // The stable sort keeps the text order from sortedByText among equal counts, e.g. {b: 2, a: 2,
    // c: 5} gives c, a, b.
    std::stable_sort(bars.begin(), bars.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return bars;
}

StatisticBars edgeDirections(const Graph &graph)
{
    int directed = 0;
    int undirected = 0;
    int other = 0;
    for (const Edge &e : graph.edges) {
        if (e.direction == EdgeDirection::Directed)
            ++directed;
        else if (e.direction == EdgeDirection::Undirected)
            ++undirected;
        else
            ++other;
    }
    // The result always has three bars, even when some are zero.
    return {{graphStatisticsTr("Dirigées"), double(directed)},
            {graphStatisticsTr("Non dirigées"), double(undirected)},
            {graphStatisticsTr("Sans direction"), double(other)}};
}

StatisticBars nodeDegrees(const Graph &graph)
{
    QHash<QString, int> degree;
    degree.reserve(graph.nodes.size());
    // Every node is seeded with 0, so isolated nodes appear in the degree-0 bar, while relation
    // ends that are not nodes are skipped below.
    for (auto it = graph.nodes.cbegin(); it != graph.nodes.cend(); ++it)
        degree.insert(it.key(), 0);
    for (const Edge &e : graph.edges) {
        for (const QString *end : {&e.src, &e.dst}) {
            const auto d = degree.find(*end);
            if (d != degree.end())
                ++*d;
        }
    }
    return sortedByNumber(countValues(degree));
}

StatisticBars nodesPerStartYear(const Graph &graph)
{
    QHash<int, int> perYear;
    for (const Node &n : graph.nodes) {
        // Only nodes with a valid start are counted; a node without one appears in no bar.
        if (n.validity.start && n.validity.start->isValid())
            ++perYear[n.validity.start->date().year()];
    }
    return sortedByNumber(perYear);
}

StatisticBars componentSizes(const Graph &graph)
{
    // Ids as indexes (the nodes first, in table order, then relation ends that are no node)
    // and the neighbours in one array: the breadth-first walks run over integers.
    QHash<QString, int> index;
    index.reserve(graph.nodes.size());
    for (auto it = graph.nodes.cbegin(); it != graph.nodes.cend(); ++it)
        index.insert(it.key(), int(index.size()));
    // nodeCount is taken before indexOf appends relation ends that name no node, so ids 0 to
    // nodeCount-1 are exactly the nodes.
    const int nodeCount = int(index.size());
    auto indexOf = [&index](const QString &id) {
        const auto it = index.constFind(id);
        if (it != index.cend())
            return *it;
        const int i = int(index.size());
        index.insert(id, i);
        return i;
    };
    std::vector<std::pair<int, int>> links;
    links.reserve(graph.edges.size());
    for (const Edge &e : graph.edges) {
        // The source is indexed in its own statement because the evaluation order of
        // emplace_back's arguments is unspecified, and new ids must be numbered in a fixed order.
        const int a = indexOf(e.src);
        links.emplace_back(a, indexOf(e.dst));
    }
    const int idCount = int(index.size());
    // first[v]..first[v+1] becomes v's range in `neighbours`: per-id counts are stored one place
    // ahead, then summed. For links (0,1) and (1,2): counts [0,1,2,1], sums [0,1,3,4], so id 1's
    // neighbours sit at positions 1 and 2.
    std::vector<int> first(idCount + 1, 0);
    for (const auto &[a, b] : links) {
        ++first[a + 1];
        ++first[b + 1];
    }
    for (int i = 0; i < idCount; ++i)
        first[i + 1] += first[i];
    std::vector<int> neighbours(first[idCount]);
    // `fill` is a write cursor for each id, starting at that id's range start.
    std::vector<int> fill(first.begin(), first.end() - 1);
    for (const auto &[a, b] : links) {
        neighbours[fill[a]++] = b;
        neighbours[fill[b]++] = a;
    }

    std::vector<char> visited(idCount, 0);
    std::vector<int> queue;
    queue.reserve(idCount);
    std::vector<int> sizes;
    // Walks start only at nodes. Ends that name no node join the size of the component that
    // reaches them, but a relation joining two such ids forms no component of its own.
    for (int start = 0; start < nodeCount; ++start) {
        if (visited[start])
            continue;
        visited[start] = 1;
        queue.clear();
        queue.push_back(start);
        for (size_t head = 0; head < queue.size(); ++head) {
            const int v = queue[head];
            for (int k = first[v]; k < first[v + 1]; ++k) {
                const int w = neighbours[k];
                if (!visited[w]) {
                    visited[w] = 1;
                    queue.push_back(w);
                }
            }
        }
        // The queue holds exactly the members of this component once the walk ends.
        sizes.push_back(int(queue.size()));
    }
    // Components are shown largest first and labelled C1, C2, and so on in that order.
    std::sort(sizes.begin(), sizes.end(), std::greater<int>());
    StatisticBars bars;
    bars.reserve(int(sizes.size()));
    for (size_t i = 0; i < sizes.size(); ++i)
        bars.append({graphStatisticsTr("C%1").arg(i + 1), double(sizes[i])});
    return bars;
}

StatisticBars mediaFileCounts(const Graph &graph, int *total)
{
    QHash<int, int> perCount;
    int files = 0;
    for (const Node &n : graph.nodes) {
        ++perCount[int(n.medias.size())];
        files += int(n.medias.size());
    }
    // `total` is optional; when it is given, it receives the number of media files over all nodes.
    if (total)
        *total = files;
    // Here the counts sort as numbers, so the bar for 10 files comes after the bar for 2.
    return sortedByNumber(perCount, [](int n) { return graphStatisticsTr("%1 fichier(s)").arg(n); });
}
