#pragma once

#include <QString>

struct Graph;

// A fresh id for a new node, relation, attribute or media: a UUID without braces.
QString newRecordId();
// A fresh id that no node (relation) of the graph has yet.
QString freeNodeId(const Graph &graph);
QString freeEdgeId(const Graph &graph);
