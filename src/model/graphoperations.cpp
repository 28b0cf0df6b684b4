#include "graphoperations.h"

#include "recordids.h"

#include <QHash>

#include <algorithm>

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
        graph.edges.insert(e.id, e);
        result.ids.append(e.id);
    }
    return result;
}

