/*
 * Turns graph nodes and relations into the JSON the assistant reads, and cuts out the
 * neighbourhood of some seed ids. aiSubGraph first builds a RelationIndex over every relation,
 * giving each id a dense integer and each id the list of relations that touch it. It then walks
 * breadth first from the seeds over those lists, both ways, within the depth and node limits.
 * Last, it emits the reached nodes and the relations whose two ends were reached.
 * aiSelectionSubGraph picks the seeds, either the selection or the nodes nearest the centre, and
 * adds flags about seeding and truncation.
 */
#include "aigraphextract.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <queue>
#include <utility>
#include <vector>

namespace {

// An invalid colour is written as black rather than as Qt's name for an invalid colour.
QString colourText(const QColor &colour)
{
    return colour.isValid() ? colour.name(QColor::HexRgb).toLower() : QStringLiteral("#000000");
}

// Keys are inserted in list order, so a later attribute with the same key overwrites the earlier
// value. Attributes with an empty key are dropped, and the "attributes" member is left out
// entirely when nothing remains.
void putAttributes(QJsonObject &object, const QList<Attribute> &attrs)
{
    QJsonObject map;
    for (const Attribute &a : attrs) {
        if (!a.key.isEmpty())
            map.insert(a.key, a.value);
    }
    if (!map.isEmpty())
        object.insert(QStringLiteral("attributes"), map);
}

QJsonObject mediaObject(const Media &m)
{
    QJsonObject object{{QStringLiteral("name"), m.name},
                       {QStringLiteral("path"), m.file},
                       {QStringLiteral("description"), m.description},
                       {QStringLiteral("tags"), m.tags},
                       {QStringLiteral("author"), m.author},
                       {QStringLiteral("sha256"), m.sha256}};
    // The date is written only when the media has one and it is valid; otherwise the member is
    // absent.
    if (m.date && m.date->isValid())
        object.insert(QStringLiteral("date"), m.date->toString(Qt::ISODate));
    return object;
}

// The relations of a graph indexed by the ids at their ends, in storage order.
class RelationIndex
{
public:
    // Only the relation table is reserved up front; ids and incident lists grow as idOf meets new
    // ids.
    explicit RelationIndex(qsizetype relations) { edges_.reserve(size_t(relations)); }

    // Relations are added in the graph's storage order.
    void add(const Edge &e)
    {
        // Position is the relation's rank in storage order, so sorting positions later restores
        // the graph's order.
        const int position = int(edges_.size());
        const int src = idOf(e.src);
        const int dst = idOf(e.dst);
        edges_.push_back({&e, src, dst});
        if (src >= 0)
            incident_[size_t(src)].push_back(position);
        // A relation from an id to itself is listed once in that id's incident list, not twice.
        if (dst >= 0 && dst != src)
            incident_[size_t(dst)].push_back(position);
    }

    struct Entry
    {
        // Points into graph.edges, so the index is valid only while the graph is neither changed
        // nor destroyed.
        const Edge *edge;
        int src;
        int dst;
    };

    // The index of an id named by a relation or added as a seed; -1 for the empty id.
    int idOf(const QString &id)
    {
        // Empty ends get no index and are skipped by both the walk and the edge filter.
        if (id.isEmpty())
            return -1;
        const auto it = ids_.constFind(id);
        if (it != ids_.cend())
            return *it;
        // New ids get the next integer and an empty incident list, so names_, incident_ and the
        // integers stay in step.
        const int index = int(names_.size());
        ids_.insert(id, index);
        names_.push_back(id);
        incident_.emplace_back();
        return index;
    }
    const QString &name(int index) const { return names_[size_t(index)]; }
    const std::vector<int> &incident(int index) const { return incident_[size_t(index)]; }
    const Entry &entry(int position) const { return edges_[size_t(position)]; }
    int idCount() const { return int(names_.size()); }

private:
    QHash<QString, int> ids_;
    std::vector<QString> names_;
    std::vector<std::vector<int>> incident_;
    std::vector<Entry> edges_;
};

} // namespace

QJsonObject aiNodeObject(const Node &node)
{
    // The colour goes through rgb(), so any alpha is dropped from the hex text.
    QJsonObject object{{QStringLiteral("id"), node.id},
                       {QStringLiteral("label"), node.label},
                       {QStringLiteral("type"), node.type},
                       {QStringLiteral("description"), node.description},
                       {QStringLiteral("shape"), shapeName(node.shape)},
                       {QStringLiteral("size"), node.size},
                       {QStringLiteral("color"), QColor(node.color.rgb()).name(QColor::HexRgb).toLower()}};
    putAttributes(object, node.attrs);
    if (!node.medias.isEmpty()) {
        QJsonArray medias;
        for (const Media &m : node.medias)
            medias.append(mediaObject(m));
        object.insert(QStringLiteral("medias"), medias);
    }
    return object;
}

QJsonObject aiEdgeObject(const Edge &edge)
{
    QJsonObject object{{QStringLiteral("id"), edge.id},
                       {QStringLiteral("label"), edge.label},
                       {QStringLiteral("type"), edge.type},
                       {QStringLiteral("source"), edge.src},
                       {QStringLiteral("target"), edge.dst},
                       {QStringLiteral("description"), edge.description},
                       {QStringLiteral("color"), colourText(edge.color)}};
    putAttributes(object, edge.attrs);
    return object;
}

QJsonObject aiSubGraph(const Graph &graph, const QStringList &seeds, int depth, int maxNodes, const AiExtractStep &step)
{
    // With depth 0 the walk keeps only the seeds, because a seed at level 0 is never expanded.
    if (maxNodes <= 0 || depth < 0)
        return QJsonObject();
    qint64 records = 0;
    // False once the caller asked to stop.
    auto goOn = [&] { return !step || (records++ & 1023) != 0 || step(); };
    RelationIndex index(graph.edges.size());
    for (const Edge &e : graph.edges) {
        if (!goOn())
            return QJsonObject();
        index.add(e);
    }
    // Sized to the ids known from relations. Seeds that no relation names get their index later
    // from idOf, which is why visit may grow the vector.
    std::vector<char> visited(size_t(index.idCount()), 0);
    int visitedCount = 0;
    std::vector<int> reached;
    auto visit = [&](int id) {
        if (size_t(id) >= visited.size())
            visited.resize(size_t(id) + 1, 0);
        visited[size_t(id)] = 1;
        ++visitedCount;
        reached.push_back(id);
    };
    auto isVisited = [&](int id) { return size_t(id) < visited.size() && visited[size_t(id)]; };

    std::queue<std::pair<int, int>> queue;
    for (const QString &seed : seeds) {
        const int id = index.idOf(seed);
        if (id < 0 || isVisited(id))
            continue;
        // Every distinct seed is marked before the limit is checked, so the seeds alone may exceed
        // maxNodes.
        visit(id);
        queue.push({id, 0});
    }
    while (!queue.empty() && visitedCount < maxNodes) {
        if (!goOn())
            return QJsonObject();
        const auto [id, level] = queue.front();
        queue.pop();
        // Nodes at the last level are reached but not expanded. With depth 2: seeds are level 0,
        // their neighbours level 1, and the neighbours of those level 2, which are kept but not
        // followed.
        if (level >= depth)
            continue;
        for (const int position : index.incident(id)) {
            const RelationIndex::Entry &e = index.entry(position);
            // The target when the relation leaves this id, else its source.
            const int neighbour = e.src == id ? e.dst : e.src;
            if (neighbour < 0 || isVisited(neighbour))
                continue;
            visit(neighbour);
            // The neighbour that reaches the limit is still kept but not queued. The outer loop
            // then stops because visitedCount is no longer below maxNodes.
            if (visitedCount >= maxNodes)
                break;
            queue.push({neighbour, level + 1});
        }
    }

    // Reached ids that name no node in graph.nodes still count toward maxNodes but add nothing to
    // "nodes".
    QSet<QString> reachedIds;
    reachedIds.reserve(int(reached.size()));
    for (const int id : reached)
        reachedIds.insert(index.name(id));
    QJsonArray nodes;
    for (auto it = graph.nodes.cbegin(); it != graph.nodes.cend(); ++it) {
        if (!goOn())
            return QJsonObject();
        // Output follows graph.nodes' iteration order, not the order of discovery.
        if (reachedIds.contains(it.key()))
            nodes.append(aiNodeObject(*it));
    }
    // Relations with both ends reached are among the incident ones of the reached ids.
    std::vector<int> positions;
    for (const int id : reached) {
        for (const int position : index.incident(id)) {
            const RelationIndex::Entry &e = index.entry(position);
            if (e.src >= 0 && e.dst >= 0 && isVisited(e.src) && isVisited(e.dst))
                positions.push_back(position);
        }
    }
    // A relation between two reached ids appears in both of their incident lists. Sorting and then
    // removing duplicates leaves each relation once, in storage order.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    QJsonArray edges;
    for (const int position : positions) {
        if (!goOn())
            return QJsonObject();
        edges.append(aiEdgeObject(*index.entry(position).edge));
    }
    return QJsonObject{{QStringLiteral("edges"), edges}, {QStringLiteral("nodes"), nodes}};
}

QJsonObject aiSelectionSubGraph(const Graph &graph, const QStringList &selectedNodeIds)
{
    QStringList seeds = selectedNodeIds;
    const bool automatic = seeds.isEmpty();
    // An empty selection on an empty graph finds no seed and returns only the auto-seed fields
    // with a count of 0.
    if (automatic && !graph.nodes.isEmpty()) {
        QPointF centre;
        for (const Node &n : graph.nodes)
            centre += n.pos;
        // The centre is the mean position of all nodes. Distances are kept squared, which ranks
        // the nodes the same way without a square root.
        centre /= double(graph.nodes.size());
        std::vector<std::pair<double, const QString *>> byDistance;
        byDistance.reserve(size_t(graph.nodes.size()));
        for (auto it = graph.nodes.cbegin(); it != graph.nodes.cend(); ++it) {
            const QPointF d = it->pos - centre;
            byDistance.push_back({d.x() * d.x() + d.y() * d.y(), &it.key()});
        }
        // A graph of 6 nodes gives 6 seeds; one of 40 gives 15. partial_sort orders only that
        // first part.
        const size_t n = std::min(byDistance.size(), size_t(kAiAutoSeeds));
        std::partial_sort(byDistance.begin(), byDistance.begin() + std::ptrdiff_t(n), byDistance.end(),
                          [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 0; i < n; ++i)
            seeds.append(*byDistance[i].second);
    }
    if (seeds.isEmpty())
        return QJsonObject{{QStringLiteral("auto_seed_count"), 0}, {QStringLiteral("auto_seed_used"), true}};
    QJsonObject result = aiSubGraph(graph, seeds, kAiSelectionDepth, kAiSelectionMaxNodes);
    // Only the nodes array is counted, so truncation is flagged when 120 node objects were
    // emitted.
    if (result.value(QLatin1String("nodes")).toArray().size() >= kAiSelectionMaxNodes) {
        result.insert(QStringLiteral("truncated"), true);
        result.insert(QStringLiteral("max_nodes"), kAiSelectionMaxNodes);
        result.insert(QStringLiteral("depth_used"), kAiSelectionDepth);
    }
    if (automatic) {
        result.insert(QStringLiteral("auto_seed_used"), true);
        result.insert(QStringLiteral("auto_seed_count"), int(seeds.size()));
    }
    return result;
}
