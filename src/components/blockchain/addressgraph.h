#pragma once

#include "components/graphindex.h"
#include "model/edge.h"

#include <QString>

struct Graph;
struct Node;

// Look-ups and writes of the blockchain components in a tab's graph: address nodes are found
// by type (trimmed, case ignored) and exact label, relations by source, target, exact label
// and direction (the type is not compared).

// The id of the first node, in the node table's order, of type `type` and label `label`;
// empty when none or without a graph. One scan: for a single look-up.
QString findNodeIdByTypeAndLabel(const Graph *graph, const QString &label, const QString &type);

// True when a relation `src` → `dst` with exactly `label` and `direction` exists.
bool edgeExists(const Graph *graph, const QString &src, const QString &dst, const QString &label,
                EdgeDirection direction);

// Per-call lookups with the same rules for a batch of transactions of one address, which look
// only at what the batch can meet: the nodes of type `type` (ask with the label) and the
// relations from `src` (ask with transactionEdgeKey). Other records cost one comparison each.
NodeLookup addressNodeLookup(const Graph *graph, const QString &type);
EdgeLookup transactionEdgeLookup(const Graph *graph, const QString &src);
QString transactionEdgeKey(const QString &dst, const QString &label, EdgeDirection direction);

// Appends {new id, key, value} to the relation's attribute list and puts the value in its
// attribute map, which the rest of Kalvio keeps in step with the list.
void appendEdgeAttribute(Edge &edge, const QString &key, const QString &value);


// Appends {new id, key, value} to `node` unless it already has an attribute whose key, trimmed
// and case ignored, is `key` trimmed and whose value is exactly `value` (another value under
// the same key stays beside the new one): the balance attributes of both transaction components.
void addAttributeIfMissing(Node &node, const QString &key, const QString &value);
