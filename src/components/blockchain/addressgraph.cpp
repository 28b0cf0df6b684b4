#include "addressgraph.h"

#include "components/componentrun.h"
#include "model/graph.h"
#include "model/recordids.h"

QString findNodeIdByTypeAndLabel(const Graph *graph, const QString &label, const QString &type)
{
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

NodeLookup addressNodeLookup(const Graph *graph)
{
    return NodeLookup(graph, [](const Node &n) { return typeLabelKey(n.type, n.label); });
}

QString transactionEdgeKey(const QString &src, const QString &dst, const QString &label,
                           EdgeDirection direction)
{
    const QString d = QString::number(int(direction));
    return lookupKey({src, dst, label, d});
}

EdgeLookup transactionEdgeLookup(const Graph *graph)
{
    return EdgeLookup(graph, [](const Edge &e) { return transactionEdgeKey(e.src, e.dst, e.label, e.direction); });
}

void appendEdgeAttribute(Edge &edge, const QString &key, const QString &value)
{
    edge.attrs.append(Attribute{newRecordId(), key, value});
    edge.attrMap.insert(key, value);
}

void addAttributeIfMissing(Node &node, const QString &key, const QString &value)
{
    const QString wanted = key.trimmed();
    for (const Attribute &a : std::as_const(node.attrs)) {
        if (a.value == value && a.key.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return;
    }
    node.attrs.append(Attribute{newRecordId(), key, value});
}
