/*
 * Implements the blockchain components' graph look-ups and writes: two linear scans for single
 * queries, and builders that give NodeLookup and EdgeLookup a key function returning an empty key
 * for records outside the batch. Relation keys join target, label and direction through lookupKey,
 * so a caller's query key has to be built with transactionEdgeKey to match.
 */
#include "addressgraph.h"

#include "components/componentrun.h"
#include "components/nodeattributes.h"
#include "model/graph.h"
#include "model/recordids.h"

QString findNodeIdByTypeAndLabel(const Graph *graph, const QString &label, const QString &type)
{
    // Without a graph there is nothing to scan: an empty id, as when no node matches.
    if (!graph)
        return QString();
    for (auto it = graph->nodes.cbegin(); it != graph->nodes.cend(); ++it) {
        if (it->label == label && equalsTrimmed(it->type, type))
            return it.key();
    }
    return QString();
}

bool edgeExists(const Graph *graph, const QString &src, const QString &dst, const QString &label,
                EdgeDirection direction)
{
    if (!graph)
        return false;
    for (const Edge &e : graph->edges) {
        if (e.src == src && e.dst == dst && e.label == label && e.direction == direction)
            return true;
    }
    return false;
}

NodeLookup addressNodeLookup(const Graph *graph, const QString &type)
{
    // The lambda holds its own copy of `type`, so the lookup does not depend on the caller's
    // string staying alive.
    return NodeLookup(graph, [type](const Node &n) { return equalsTrimmed(n.type, type) ? n.label : QString(); });
}

QString transactionEdgeKey(const QString &dst, const QString &label, EdgeDirection direction)
{
    // The direction enters the key as its enum's integer, so two relations with the same target
    // and label but different directions get different keys.
    const QString d = QString::number(int(direction));
    return lookupKey({dst, label, d});
}

EdgeLookup transactionEdgeLookup(const Graph *graph, const QString &src)
{
    return EdgeLookup(graph, [src](const Edge &e) {
        return e.src == src ? transactionEdgeKey(e.dst, e.label, e.direction) : QString();
    });
}

void appendEdgeAttribute(Edge &edge, const QString &key, const QString &value)
{
    edge.attrs.append(Attribute{newRecordId(), key, value});
    edge.attrMap.insert(key, value);
}

void addAttributeIfMissing(Node &node, const QString &key, const QString &value)
{
    // Delegates to appendAttributeOnce, which applies the key and value matching.
    appendAttributeOnce(node, key, value);
}
