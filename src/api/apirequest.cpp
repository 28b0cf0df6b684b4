#include "apirequest.h"

#include "model/projectrecords.h"

bool ApiRequest::loadNode(const QString &id)
{
    if (graph.nodes.contains(id) || before.nodes.contains(id))
        return true;
    std::optional<Node> node;
    if (!records->readNode(id, node))
        return false;
    if (node) {
        before.nodes.insert(id, *node);
        graph.nodes.insert(id, *node);
    }
    return true;
}

bool ApiRequest::loadEdge(const QString &id)
{
    if (graph.edges.contains(id) || before.edges.contains(id))
        return true;
    std::optional<Edge> edge;
    if (!records->readEdge(id, edge))
        return false;
    if (edge) {
        before.edges.insert(id, *edge);
        graph.edges.insert(id, *edge);
    }
    return true;
}
