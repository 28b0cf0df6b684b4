#include "graphoperations.h"

#include "recordids.h"
#include "rowids.h"
#include "storerows.h"
#include "wholecharacters.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <iterator>

int countTouchingEdges(const Graph &graph, const QSet<QString> &nodeIds)
{
    int count = 0;
    for (const Edge &e : graph.edges) {
        if (nodeIds.contains(e.src) || nodeIds.contains(e.dst))
            ++count;
    }
    return count;
}

QSet<QString> touchingEdgeIds(const Graph &graph, const QSet<QString> &nodeIds)
{
    QSet<QString> ids;
    if (nodeIds.isEmpty())
        return ids;
    for (const Edge &e : graph.edges) {
        if (nodeIds.contains(e.src) || nodeIds.contains(e.dst))
            ids.insert(e.id);
    }
    return ids;
}

namespace {

// Removes the nodes, their relations being gone already; see removeNodesAndTheirEdges.
void removeNodesReleasingMembers(Graph &graph, const QSet<QString> &nodeIds)
{
    QHash<QString, Node> deletedGroups;
    for (const QString &id : nodeIds) {
        const auto it = graph.nodes.constFind(id);
        if (it == graph.nodes.cend())
            continue;
        if (it->isGroup)
            deletedGroups.insert(it->id, *it);
        graph.nodes.erase(it);
    }
    if (deletedGroups.isEmpty())
        return;
    // One pass over the nodes, whatever the number of deleted groups.
    for (Node &member : graph.nodes) {
        const auto git = deletedGroups.constFind(member.parentGroup);
        if (git == deletedGroups.cend())
            continue;
        if (!git->expanded)
            member.pos = git->pos + member.groupOffset;
        member.parentGroup.clear();
        member.groupOffset = QPointF(0, 0);
    }
}

// Calls `text` on every text of the attributes, in place when they are not const.
template<typename Attrs, typename Text>
void forEachAttributeText(Attrs &attrs, const Text &text)
{
    for (auto &a : attrs) {
        text(a.id);
        text(a.key);
        text(a.value);
    }
}

template<typename N, typename Text>
void forEachNodeText(N &node, const Text &text)
{
    text(node.id);
    text(node.label);
    text(node.type);
    text(node.mediaPath);
    text(node.description);
    forEachAttributeText(node.attrs, text);
    for (auto &m : node.medias) {
        text(m.name);
        text(m.file);
        text(m.description);
        text(m.tags);
        text(m.author);
        text(m.sha256);
    }
    for (auto &member : node.groupMembers)
        text(member);
    text(node.parentGroup);
    text(node.investigationPath);
}

template<typename E, typename Text>
void forEachEdgeText(E &edge, const Text &text)
{
    text(edge.id);
    text(edge.src);
    text(edge.dst);
    text(edge.label);
    text(edge.type);
    text(edge.description);
    forEachAttributeText(edge.attrs, text);
}

bool mapIsWhole(const QVariantMap &map)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!isWhole(it.key()) || (it.value().typeId() == QMetaType::QString && !isWhole(it.value().toString())))
            return false;
    }
    return true;
}

bool isWholeGraph(const Graph &graph)
{
    bool whole = true;
    const auto check = [&whole](const QString &text) { whole = whole && isWhole(text); };
    for (const Node &node : graph.nodes) {
        forEachNodeText(node, check);
        if (!whole)
            return false;
    }
    for (const Edge &edge : graph.edges) {
        forEachEdgeText(edge, check);
        if (!whole || !mapIsWhole(edge.attrMap))
            return false;
    }
    return true;
}

// Makes the texts of `record` whole; whether any was not.
template<typename Record, typename ForEach>
bool madeWhole(Record &record, const ForEach &forEachText)
{
    bool whole = true;
    forEachText(std::as_const(record), [&whole](const QString &text) { whole = whole && isWhole(text); });
    if (whole)
        return false;
    forEachText(record, [](QString &text) {
        if (!isWhole(text))
            text = withWholeCharacters(text);
    });
    // Made the same, two attributes are one, as the store keeps them.
    keepPairsOnce(record.attrs);
    return true;
}

// Of `broken`, keys of `records` that are not whole, those that give way to another record's:
// of the keys that become one whole id, all but the last in id order.
template<typename Record>
QSet<QString> keysGivingWay(const QHash<QString, Record> &records, QStringList broken)
{
    std::sort(broken.begin(), broken.end(), std::greater<QString>());
    QSet<QString> taken, giving;
    for (const QString &key : std::as_const(broken)) {
        const QString id = withWholeCharacters(key);
        if (records.contains(id) || taken.contains(id))
            giving.insert(key);
        else
            taken.insert(id);
    }
    return giving;
}

// Puts the records of `broken` still there under their whole ids (free by now).
template<typename Record>
void rekeyWhole(QHash<QString, Record> &records, const QStringList &broken)
{
    for (const QString &key : broken) {
        if (records.contains(key))
            records.insert(withWholeCharacters(key), records.take(key));
    }
}

// makeTextsWhole over the nodes and relations of `graph` under `nodeKeys` and `edgeKeys`: the
// other records are read only to find the ids the new whole ids meet, and to name the whole id
// where they named one of those nodes by a broken one (a relation's end, a group's member).
bool makeRecordsWhole(Graph &graph, const QStringList &nodeKeys, const QStringList &edgeKeys)
{
    const auto nodeIsWhole = [&graph](const QString &key) {
        bool whole = true;
        forEachNodeText(std::as_const(graph.nodes).find(key).value(),
                        [&whole](const QString &text) { whole = whole && isWhole(text); });
        return whole;
    };
    const auto edgeIsWhole = [&graph](const QString &key) {
        bool whole = true;
        const Edge &edge = std::as_const(graph.edges).find(key).value();
        forEachEdgeText(edge, [&whole](const QString &text) { whole = whole && isWhole(text); });
        return whole && mapIsWhole(edge.attrMap);
    };
    // Most runs write only whole texts: nothing is detached.
    if (std::all_of(nodeKeys.cbegin(), nodeKeys.cend(), nodeIsWhole)
        && std::all_of(edgeKeys.cbegin(), edgeKeys.cend(), edgeIsWhole))
        return false;

    QStringList brokenNodes, brokenEdges;
    std::copy_if(nodeKeys.cbegin(), nodeKeys.cend(), std::back_inserter(brokenNodes),
                 [](const QString &key) { return !isWhole(key); });
    std::copy_if(edgeKeys.cbegin(), edgeKeys.cend(), std::back_inserter(brokenEdges),
                 [](const QString &key) { return !isWhole(key); });
    const QSet<QString> nodesGivingWay = keysGivingWay(graph.nodes, brokenNodes);
    if (!nodesGivingWay.isEmpty()) {
        removeNodesReleasingMembers(graph, nodesGivingWay);
        const auto gone = [&nodesGivingWay](const QString &id) { return nodesGivingWay.contains(id); };
        for (Node &node : graph.nodes) {
            if (node.isGroup && std::any_of(node.groupMembers.cbegin(), node.groupMembers.cend(), gone))
                node.groupMembers.removeIf(gone);
        }
    }
    for (const QString &key : keysGivingWay(graph.edges, brokenEdges))
        graph.edges.remove(key);

    for (const QString &key : nodeKeys) {
        const auto it = graph.nodes.find(key);
        if (it == graph.nodes.end())
            continue;
        if (madeWhole(*it, [](auto &n, const auto &text) { forEachNodeText(n, text); }))
            it->groupMembers.removeDuplicates();
    }
    for (const QString &key : edgeKeys) {
        const auto found = graph.edges.find(key);
        if (found == graph.edges.end())
            continue;
        Edge &edge = *found;
        madeWhole(edge, [](auto &e, const auto &text) { forEachEdgeText(e, text); });
        if (mapIsWhole(edge.attrMap))
            continue;
        // In key order: of the keys that become one, the last one's value stays.
        QVariantMap whole;
        for (auto it = edge.attrMap.cbegin(); it != edge.attrMap.cend(); ++it) {
            const QVariant value = it.value().typeId() == QMetaType::QString
                                       ? QVariant(withWholeCharacters(it.value().toString()))
                                       : it.value();
            whole.insert(withWholeCharacters(it.key()), value);
        }
        edge.attrMap = whole;
    }
    // A node whose id was not whole is named by its whole id (or the id it gave way to) in the
    // records that named it.
    if (!brokenNodes.isEmpty()) {
        const QSet<QString> renamed(brokenNodes.cbegin(), brokenNodes.cend());
        const auto named = [&renamed](const QString &id) { return renamed.contains(id); };
        for (Edge &edge : graph.edges) {
            if (named(edge.src))
                edge.src = withWholeCharacters(edge.src);
            if (named(edge.dst))
                edge.dst = withWholeCharacters(edge.dst);
        }
        for (Node &node : graph.nodes) {
            if (named(node.parentGroup))
                node.parentGroup = withWholeCharacters(node.parentGroup);
            if (std::any_of(node.groupMembers.cbegin(), node.groupMembers.cend(), named)) {
                for (QString &member : node.groupMembers)
                    member = withWholeCharacters(member);
                node.groupMembers.removeDuplicates();
            }
        }
    }
    rekeyWhole(graph.nodes, brokenNodes);
    rekeyWhole(graph.edges, brokenEdges);
    return true;
}

} // namespace

void removeNodesAndTheirEdges(Graph &graph, const QSet<QString> &nodeIds)
{
    for (auto it = graph.edges.begin(); it != graph.edges.end();) {
        if (nodeIds.contains(it->src) || nodeIds.contains(it->dst))
            it = graph.edges.erase(it);
        else
            ++it;
    }
    removeNodesReleasingMembers(graph, nodeIds);
}

void removeNodesAndTheirEdges(Graph &graph, const QSet<QString> &nodeIds, const QSet<QString> &touching)
{
    for (const QString &id : touching)
        graph.edges.remove(id);
    removeNodesReleasingMembers(graph, nodeIds);
}

int removeEdges(Graph &graph, const QStringList &ids)
{
    int removed = 0;
    for (const QString &id : ids)
        removed += graph.edges.remove(id) ? 1 : 0;
    return removed;
}

Node prepareNodeClone(const Node &node, const Graph &graph)
{
    Node copy = node;
    if (copy.id.isEmpty() || graph.nodes.contains(copy.id))
        copy.id = freeNodeId(graph);
    for (Attribute &attr : copy.attrs)
        attr.id = newRecordId();
    return copy;
}

RelationsCreated createRelationsFromSource(Graph &graph, const Edge &templ,
                                           const QStringList &targets)
{
    RelationsCreated result;
    const bool sourceExists = graph.nodes.contains(templ.src);
    for (const QString &target : targets) {
        if (!sourceExists || !graph.nodes.contains(target) || target == templ.src) {
            ++result.ignored;
            continue;
        }
        Edge e = templ;
        e.id = freeEdgeId(graph);
        e.dst = target;
        // Rows of their own: one id per row of the project.
        for (Attribute &attr : e.attrs)
            attr.id = newRecordId();
        graph.edges.insert(e.id, e);
        result.ids.append(e.id);
    }
    return result;
}

bool makeTextsWhole(Graph &graph)
{
    // Most graphs hold only whole texts: they are read, never detached.
    if (isWholeGraph(graph))
        return false;
    return makeRecordsWhole(graph, graph.nodes.keys(), graph.edges.keys());
}

bool makeTextsWhole(Graph &graph, const QSet<QString> &nodeIds, const QSet<QString> &edgeIds)
{
    QStringList nodeKeys, edgeKeys;
    std::copy_if(nodeIds.cbegin(), nodeIds.cend(), std::back_inserter(nodeKeys),
                 [&graph](const QString &id) { return graph.nodes.contains(id); });
    std::copy_if(edgeIds.cbegin(), edgeIds.cend(), std::back_inserter(edgeKeys),
                 [&graph](const QString &id) { return graph.edges.contains(id); });
    return makeRecordsWhole(graph, nodeKeys, edgeKeys);
}
