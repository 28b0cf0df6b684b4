#pragma once

#include "model/graph.h"

#include <QList>
#include <QPair>
#include <QString>

// The statistics of the "Statistiques" menu and of the main window's statistics slots: each a
// list of (label, count) bars in display order. "Code-unit order" is QString's operator<.
using StatisticBars = QList<QPair<QString, double>>;

// Nodes per type as stored (the empty type under an empty label), in code-unit order.
StatisticBars nodesPerType(const Graph &graph);
// Relations per label as stored, in code-unit order.
StatisticBars edgesPerLabel(const Graph &graph);
// Ids per degree, ascending; degrees from the relations alone (each end counts, node or not;
// nodes without a relation are absent).
StatisticBars degreeDistribution(const Graph &graph);
// Nodes per number of medias written in decimal, in code-unit order ("10" before "2").
StatisticBars mediasPerNode(const Graph &graph);
// The `count` highest degrees as above, highest first, labelled with the node's label (or the
// id when it names no node or the label is empty).
StatisticBars topDegree(const Graph &graph, int count = 10);

// Nodes per type, the empty type under "(vide)", most frequent first (ties in code-unit order).
StatisticBars nodeTypesByCount(const Graph &graph);
// "Dirigées", "Non dirigées", "Sans direction" (inverse and none), zeros listed.
StatisticBars edgeDirections(const Graph &graph);
// Nodes per degree, ascending, 0 included; relation ends that are no node count nowhere.
StatisticBars nodeDegrees(const Graph &graph);
// Nodes per calendar year of a valid validity start, ascending.
StatisticBars nodesPerStartYear(const Graph &graph);
// Sizes of the connected components reached from the nodes, direction ignored (ids that are
// no node count in the component they join), largest first, labelled "C1", "C2", ...
StatisticBars componentSizes(const Graph &graph);
// Nodes per number of medias, ascending, labelled "%1 fichier(s)"; `total` (when given)
// receives the number of medias of the graph.
StatisticBars mediaFileCounts(const Graph &graph, int *total = nullptr);
