#pragma once

#include "model/graph.h"

#include <QJsonObject>
#include <QStringList>

#include <functional>

// The JSON in which the assistant sees parts of a graph ("nodes" and "edges"; its own form,
// neither the REST API's nor the clipboard's). Read-only.

// A node as the assistant reads it: id, label, type, description, shape word, size, colour,
// "attributes" (list order, a later key replacing an earlier one) and "medias" when any.
QJsonObject aiNodeObject(const Node &node);
// A relation: id, label, type, source, target, description, colour ("#000000" without one),
// "attributes" from its attribute list.
QJsonObject aiEdgeObject(const Edge &edge);

// The neighbourhood of `seeds` walked breadth first, both ways along relations, up to `depth`
// steps and `maxNodes` ids (the seeds all taken first): {"edges", "nodes"}, nodes and
// relations in the graph's storage order, relations only when both ends were reached. Empty
// object for maxNodes <= 0 or depth < 0. The walk uses an index of the relations built once
// per call, so it costs the relations of the reached nodes, not all relations per node.
// `step`, when given, is called every thousand records or so; once it returns false the walk
// stops and the result is an empty object.
using AiExtractStep = std::function<bool()>;
QJsonObject aiSubGraph(const Graph &graph, const QStringList &seeds, int depth, int maxNodes,
                       const AiExtractStep &step = {});

// Depth and node limit of the selection extract.
inline constexpr int kAiSelectionDepth = 2;
inline constexpr int kAiSelectionMaxNodes = 120;
// Seeds chosen when nothing is selected.
inline constexpr int kAiAutoSeeds = 15;

// The selection's extract (depth 2, 120 nodes); with nothing selected the 15 nodes nearest the
// centre of all nodes are the seeds ("auto_seed_used", "auto_seed_count"); "truncated",
// "max_nodes" and "depth_used" once 120 nodes are reached.
QJsonObject aiSelectionSubGraph(const Graph &graph, const QStringList &selectedNodeIds);
