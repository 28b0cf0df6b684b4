#pragma once

#include "graph.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// Where nodes made without a position go: one rule for imports into a graph, pastes, nodes
// created through the REST API, the assistant's nodes and the rings of the enrichment
// components. A new node never lands on a node already placed, and two placed nodes keep at
// least a standard node's size (kPlacementGap) between their shapes.

// Room left between the shapes of two placed nodes: the diameter of a node of size 1.
inline constexpr double kPlacementGap = 50.0;

// Radius of a node's drawn shape: 25 x its size; 0 for a size that is not a positive number.
double radiusForSize(double size);
double nodeRadius(const Node &node);
// The same for the node `id` of `graph`; 0 when there is none.
double nodeRadius(const Graph &graph, const QString &id);

// A node already placed, as a project database gives it: where it stands and its radius.
struct PlacedSpot
{
    QPointF pos;
    double radius = 0;
};

// The spots the placed nodes take, kept in a grid of cells: whether a spot is free looks at the
// few cells around it, whatever the size of the graph.
class OccupiedSpots
{
public:
    // Every node of the graph takes its spot, except the free (not anchored) nodes of `moving`,
    // which are about to be placed.
    OccupiedSpots(const Graph &graph, const QSet<QString> &moving);
    explicit OccupiedSpots(const QVector<PlacedSpot> &placed);

    bool isEmpty() const { return spots_.isEmpty(); }
    // Bounds of the taken shapes (null when nothing is taken).
    QRectF bounds() const { return bounds_; }

    // True when no taken shape comes closer than kPlacementGap to a shape of `radius` at `p`.
    bool isFree(const QPointF &p, double radius) const;
    void take(const QPointF &p, double radius);

    // The free spot nearest to `preferred`, tried ring by ring around it; on each ring the
    // direction `angle` (radians) is tried first, then its neighbours on either side. With
    // `forwardOnly`, spots behind `preferred` (against `angle`) are not considered.
    QPointF nearestFree(const QPointF &preferred, double radius, double angle = 0.0,
                        bool forwardOnly = false) const;
    // The free spot nearest to `preferred` no farther than `maxDistance` from it; none when every
    // spot that near is taken (or `preferred` is not a finite point).
    std::optional<QPointF> freeWithin(const QPointF &preferred, double radius, double maxDistance) const;

private:
    struct Spot
    {
        QPointF pos;
        double radius;
    };

    void takeAll(const QVector<Spot> &spots, double largest);
    // The search of nearestFree, up to `maxDistance` when it is not negative; `beyond` gets the
    // distance it reached when it found nothing.
    std::optional<QPointF> search(const QPointF &from, double radius, double angle, bool forwardOnly,
                                  double maxDistance, double *beyond) const;
    quint64 cellKey(qint64 column, qint64 row) const;
    qint64 cellIndex(double coordinate) const;
    // How far from a free spot (along one axis) a candidate can be and still be taken.
    double reach(double radius) const;

    QVector<Spot> spots_;
    // Cell key -> first spot of the cell; each spot -> the next spot of its cell (-1: none).
    QHash<quint64, int> firstInCell_;
    QVector<int> nextInCell_;
    // Spots too large for the cells, checked one by one (rare: very large nodes).
    QVector<int> large_;
    double cellRadius_ = 25.0;
    double cellSize_ = 100.0;
    QRectF bounds_;
};

// Places the listed nodes (the free ones; anchored ones stay) among the others of the graph:
// - nodes linked to a placed node form, a few at a time, a ring around that node;
// - the others (large linked sets, nodes linked to nothing placed) fill one disk that goes into
//   the free space on the right of the placed graph, level with its rightmost node that has
//   relations (so that a run of single nodes gathers in one place instead of drifting away;
//   the rightmost of all when none has);
// - with nothing placed at all, that disk is centred on the origin.
void placeNewNodes(Graph &graph, const QStringList &ids);

// Where one new node of `radius` without relations goes among `spots`: the free spot nearest
// to (right + kPlacementGap + radius, y), on its right, (right, y) being the right end of the
// rightmost placed node that has relations. Nodes placed so one after the other gather there
// rather than drift away, since they leave that node where it was.
QPointF spotBesideGraph(const OccupiedSpots &spots, double right, double y, double radius);

// Ids of `graph` that are not keys of `before` and sit at the origin: the nodes an import or a
// batch of changes made without a position.
QStringList newNodesWithoutPosition(const Graph &graph, const QSet<QString> &before);
