/*
 * Builds lookups over a graph's node and relation tables, plus the write helpers that components
 * use to add nodes and relations, each write being noted with RunWrites. lookupKey makes composite
 * keys that cannot collide. NodeLookup and EdgeLookup scan the graph once, on their first query,
 * and after that depend on the caller passing every insertion to add, so each write has to reach
 * both the graph and the lookup. linkResultNodes ties these together: for each result it finds or
 * creates a node, adds a relation unless its key is already present, and then places the new nodes
 * around the processed one.
 */
#include "graphindex.h"

#include "components/nodeattributes.h"
#include "components/runwrites.h"
#include "model/graphlayouts.h"
#include "model/recordids.h"

QString lookupKey(std::initializer_list<QStringView> parts)
{
    // Each part behind its length in two code units: ("a:b", "c") and ("a", "b:c") never meet.
    // Built in one allocation: a lookup makes one key per record of the graph.
    qsizetype size = 0;
    for (QStringView part : parts)
        size += part.size() + 2;
    QString key;
    key.reserve(size);
    for (QStringView part : parts) {
        // The length goes in first as two 16-bit code units, low unit first: the part "ab" adds
        // the units 2 and 0, then 'a' and 'b'.
        const auto length = quint32(part.size());
        key += QChar(char16_t(length & 0xffffu));
        key += QChar(char16_t(length >> 16));
        key += part;
    }
    return key;
}

QString typeLabelKey(const QString &type, const QString &label)
{
    // Case folding rather than lowercasing, so the type "  Host " and the type "host" give the
    // same key, while labels differing only in case give different keys.
    return lookupKey({type.trimmed().toCaseFolded(), label});
}

NodeLookup::NodeLookup(const Graph *graph, KeyOf keyOf)
    : graph_(graph)
    , keyOf_(std::move(keyOf))
{
}

NodeLookup::NodeLookup(const Graph *graph, KeysOf keysOf)
    : graph_(graph)
    , keysOf_(std::move(keysOf))
{
}

void NodeLookup::insertKeys(const Node &node)
{
    // The first met wins, as with a scan.
    const auto insert = [this, &node](const QString &key) {
        // A key already present keeps its first id, so adding a node later never moves a key to
        // the later node.
        if (!key.isEmpty() && !ids_.contains(key))
            ids_.insert(key, node.id);
    };
    // Each constructor sets exactly one of the two functions; the single-key form takes
    // precedence.
    if (keyOf_) {
        insert(keyOf_(node));
        return;
    }
    const QStringList keys = keysOf_(node);
    for (const QString &key : keys)
        insert(key);
}

void NodeLookup::build()
{
    // Marked as built before the graph check, so a lookup without a graph stays empty and does not
    // retry the build on every query.
    built_ = true;
    if (!graph_)
        return;
    ids_.reserve(graph_->nodes.size());
    for (auto it = graph_->nodes.cbegin(); it != graph_->nodes.cend(); ++it)
        insertKeys(it.value());
}

QString NodeLookup::find(const QString &key)
{
    // The build waits for the first query, so nodes inserted before it are picked up by the scan
    // and need no add.
    if (!built_)
        build();
    // QHash::value gives an empty string for a missing key, which is how callers tell that nothing
    // was found.
    return ids_.value(key);
}

void NodeLookup::add(const Node &node)
{
    if (built_) // otherwise the build will meet it
        insertKeys(node);
}

EdgeLookup::EdgeLookup(const Graph *graph, KeyOf keyOf)
    : graph_(graph)
    , keyOf_(std::move(keyOf))
{
}

void EdgeLookup::build()
{
    built_ = true;
    if (!graph_)
        return;
    keys_.reserve(graph_->edges.size());
    // Only the keys are kept, not the ids: duplicate relations collapse into one entry, and
    // contains can only answer yes or no.
    for (const Edge &edge : graph_->edges) {
        const QString key = keyOf_(edge);
        if (!key.isEmpty())
            keys_.insert(key);
    }
}

bool EdgeLookup::contains(const QString &key)
{
    if (!built_)
        build();
    return keys_.contains(key);
}

void EdgeLookup::add(const Edge &edge)
{
    // Before the build there is nothing to update: the caller has already inserted the relation,
    // so the later scan will find it.
    if (!built_)
        return;
    const QString key = keyOf_(edge);
    if (!key.isEmpty())
        keys_.insert(key);
}

Node *nodeOf(Graph *graph, const QString &id)
{
    if (!graph)
        return nullptr;
    const auto it = graph->nodes.find(id);
    if (it == graph->nodes.end())
        return nullptr;
    // Noted before the pointer is handed out, because the caller may change the node through it.
    RunWrites::noteNode(graph, id);
    return &it.value();
}

void insertNode(Graph *graph, const Node &node)
{
    if (!graph)
        return;
    // QHash::insert replaces any node already stored under the same id.
    graph->nodes.insert(node.id, node);
    RunWrites::noteNode(graph, node.id);
}

void insertEdge(Graph *graph, const Edge &edge)
{
    if (!graph)
        return;
    graph->edges.insert(edge.id, edge);
    RunWrites::noteEdge(graph, edge.id);
}

Node newResultNode(const QString &label, const QString &type, const QColor &color, double size)
{
    Node n;
    n.id = newRecordId();
    n.label = label;
    n.type = type;
    n.color = color;
    n.size = size;
    return n;
}

QString directedEdgeKey(const QString &src, const QString &dst, const QString &label)
{
    return lookupKey({src, dst, label});
}

QString directedEdgeKey(const Edge &edge)
{
    // An undirected relation gets an empty key, so an EdgeLookup built on this function leaves it
    // out.
    return edge.direction == EdgeDirection::Directed ? directedEdgeKey(edge.src, edge.dst, edge.label) : QString();
}

bool insertEdgeUnless(Graph *graph, EdgeLookup &edges, const QString &key, const QString &src, const QString &dst,
                      const QString &label, EdgeDirection direction)
{
    // When this is the first query, contains builds the lookup here, before the new relation
    // exists; the add below records that relation.
    if (!graph || edges.contains(key))
        return false;
    Edge e;
    e.id = newRecordId();
    e.src = src;
    e.dst = dst;
    e.label = label;
    e.direction = direction;
    insertEdge(graph, e);
    // Without this, a later result in the same batch that resolves to the same target would add a
    // second relation.
    edges.add(e);
    return true;
}

void linkResultNodes(Graph *graph, const QString &nodeId, const QList<ResultNode> &results, const ResultLinks &links)
{
    const Node *processed = nodeOf(graph, nodeId);
    if (!processed || results.isEmpty())
        return;
    // A copy: the insertions below may move the records of the node table.
    const double size = processed->size;

    // The default key pairs with the empty-key case below: a result without a key is looked up by
    // typeLabelKey of the links' type and its label.
    NodeLookup nodes = links.nodeKeys ? NodeLookup(graph, links.nodeKeys)
                                      : NodeLookup(graph, [](const Node &n) { return typeLabelKey(n.type, n.label); });
    const auto edgeKey = [&links](const QString &src, const QString &dst, const QString &label,
                                  EdgeDirection direction) {
        // The key leaves out label and direction but keeps the order of the ends, so only a
        // relation leaving the processed node matches.
        if (links.anyRelation)
            return lookupKey({src, dst});
        // A relation of the other direction gets no key and never counts as linking the two nodes.
        if (direction != links.direction)
            return QString();
        if (direction == EdgeDirection::Undirected) // either end first: one key for both ways
            return src < dst ? lookupKey({src, dst, label}) : lookupKey({dst, src, label});
        return directedEdgeKey(src, dst, label);
    };
    EdgeLookup edges(graph, [&edgeKey](const Edge &e) { return edgeKey(e.src, e.dst, e.label, e.direction); });

    QStringList created;
    for (const ResultNode &result : results) {
        QString targetId = nodes.find(result.key.isEmpty() ? typeLabelKey(links.nodeType, result.label) : result.key);
        if (targetId.isEmpty()) {
            Node n = newResultNode(result.label, links.nodeType, links.nodeColor, size);
            for (const auto &[key, value] : result.attributes)
                appendAttribute(n, key, value);
            insertNode(graph, n);
            // Recorded at once, so a later result with the same key reuses this node instead of
            // creating another.
            nodes.add(n);
            targetId = n.id;
            created.append(n.id);
        } else if (links.updateFound) {
            if (Node *found = nodeOf(graph, targetId)) {
                links.updateFound(*found, result);
                // Added again because updateFound may give the node new keys; its existing keys
                // keep their ids.
                nodes.add(*found);
            }
        }
        // The candidate relation is keyed with the same function as the existing ones, so the test
        // compares like with like.
        insertEdgeUnless(graph, edges, edgeKey(nodeId, targetId, links.edgeLabel, links.direction), nodeId, targetId,
                         links.edgeLabel, links.direction);
    }
    // Only the nodes created here are placed; the graph is known to be non-null because nodeOf
    // found the processed node.
    placeAroundNode(*graph, nodeId, created);
}
