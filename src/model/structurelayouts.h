#pragma once

#include "graph.h"

#include <QStringList>

// Layouts that follow the structure of the graph. Like every layout they place free target
// nodes only (every node when the list is empty), anchored nodes keeping their slot, and bring
// the set back to its former centroid. Relation direction plays no part.

// Rings by distance from the best-connected node (ring r has radius 80 + 120 r); nodes not
// connected to it share one ring outside the deepest one.
void radialLayout(Graph &graph, const QStringList &ids);

// One circle per connected component, components on a grid of cells 600 apart.
void componentsLayout(Graph &graph, const QStringList &ids);

// One circle per node type (trimmed, case-sensitive, "_" for none), on a grid of cells 700 apart.
void clusterByTypeLayout(Graph &graph, const QStringList &ids);
