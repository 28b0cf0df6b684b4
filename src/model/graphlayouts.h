#pragma once

#include "graph.h"

#include <QList>
#include <QPair>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Automatic layouts and the geometry they share. Every layout is a free function over a Graph and
// a list of target node ids (empty: every node); it writes `pos` into free nodes only and brings
// the laid-out set back to its former centroid, so it changes the arrangement, not the place.
// Nothing here touches the scene: the caller rebuilds the items from the graph afterwards.

// Every node id of the graph in graph order. The hash has no stable order of its own, so graph
// order is the ids sorted: the same graph always lays out the same way.
QStringList graphNodeIds(const Graph &graph);

// The listed ids that name nodes, in list order, without repeats; every node id in graph order
// when the list is empty or names every node of the graph.
QStringList existingNodeIds(const Graph &graph, const QStringList &ids);

// Mean position of the listed nodes (every node when empty; each counted once), anchored ones
// included; (0, 0) when none of them exists.
QPointF nodesCentroid(const Graph &graph, const QStringList &ids);

// Shifts the free listed nodes (every node when empty) by target - nodesCentroid(ids).
void translateNodes(Graph &graph, const QPointF &target, const QStringList &ids);

// 8 x mean label length + 40, within [80, 250]; 100 when there is nothing to measure.
double labelSpacing(const Graph &graph, const QStringList &ids);

// Width of each grid column for the ids laid out row by row (at least 40), measured with the
// application's default font.
QList<double> columnWidths(const Graph &graph, const QStringList &ids, int columns);

// Left edge of each column with a gap of 16 after every column, centred on 0.
QList<double> columnOffsets(const QList<double> &widths);

// The ids ordered along the relations between them; nodes on cycles come after what can be
// reached without them, picked by their fewest remaining incoming relations.
QStringList topologicalOrder(const Graph &graph, const QSet<QString> &ids);

void gridLayout(Graph &graph, const QStringList &ids);
void circleLayout(Graph &graph, const QStringList &ids);
void zigzagLayout(Graph &graph, const QStringList &ids);
void randomLayout(Graph &graph, const QStringList &ids);

// --- Shared by the layout families ---

// The relations whose two ends are both keys of `index`, as (source index, target index) pairs,
// in relation-id order; repeated relations repeat, a relation to itself is kept.
QVector<QPair<int, int>> relationsWithin(const Graph &graph, const QHash<QString, int> &index);

// Writes pos into the node when it exists and is not anchored.
void placeFreeNode(Graph &graph, const QString &id, const QPointF &pos);

// Puts the j-th of the m ids (free ones only) at angle 2 pi j / m on the circle; angles grow
// clockwise on screen, since scene y grows downwards.
void placeOnCircle(Graph &graph, const QStringList &ids, const QPointF &centre, double radius);

// Places the listed nodes (free ones only) on rings around the node `sourceId`, the first
// place of each straight above it: how the nodes one enrichment step created for one node are
// spread instead of stacked. The first ring is at least 160 from the source; a ring holds as
// many as keep their shapes and labels apart and the rest go to the next one out. Rings that
// would meet nodes already there (an earlier run on the same node) move outwards, and failing
// that each node takes the free spot nearest to its place (nodeplacement.h).
// Nothing when the source is gone or the list is empty.
void placeAroundNode(Graph &graph, const QString &sourceId, const QStringList &ids);

// The common frame: existing ids of the targets, former centroid, place(ids), then back to the
// centroid. A node no scene can draw apart (drawableApart: x = 1e20) stays where it is, out of
// the ids. Nothing happens without ids, nor when a place written is not a finite point (the
// positions stay as they were). When place returns false (a cancelled run) the set is not
// translated and the result is false.
bool layoutAroundCentroid(Graph &graph, const QStringList &targets,
                          const std::function<bool(const QStringList &ids)> &place);
