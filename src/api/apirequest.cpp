/*
 * Reads single records on demand into both graph and before, and turns the "id" item into a record
 * pointer plus the status a route answers when there is none. A record already loaded is skipped,
 * so a route's edits to graph survive a second load.
 */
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
        // One read fills both copies, so the difference written later holds only what the route
        // changed.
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

namespace {

// The record of `table` under `id` once `load` has read it; null with the status otherwise.
template <typename Record>
Record *requestedRecord(bool loaded, QHash<QString, Record> &table, const QString &id, int *status)
{
    if (!loaded) {
        *status = 500;
        return nullptr;
    }
    const auto it = table.find(id);
    if (it == table.end()) {
        *status = 404;
        return nullptr;
    }
    // Points into graph's table, and an insert that grows the table can move the record.
    return &*it;
}

} // namespace

Node *ApiRequest::requestedNode(int *status)
{
    const QString id = item("id");
    return requestedRecord(loadNode(id), graph.nodes, id, status);
}

Edge *ApiRequest::requestedEdge(int *status)
{
    const QString id = item("id");
    return requestedRecord(loadEdge(id), graph.edges, id, status);
}
