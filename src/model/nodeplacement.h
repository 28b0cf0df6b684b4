#pragma once

#include "graph.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <cmath>
#include <optional>

// Where nodes made without a position go: one rule for imports into a graph, pastes, nodes
// created or cloned in the window, nodes created through the REST API, the assistant's nodes
// and the rings of the enrichment components. A new node never lands on a node already placed:
// two placed nodes keep at least a standard node's size (kPlacementGap) between their shapes,
// and a label shown under a node keeps kLabelGap from any other label or shape.

// Room left between the shapes of two placed nodes: the diameter of a node of size 1.
inline constexpr double kPlacementGap = 50.0;

// Room left between a node's label and another node's label or shape.
inline constexpr double kLabelGap = 12.0;

// No character of a label is estimated wider than this (pixels); a label keeps a blank margin
// of kLabelMargin around its text.
inline constexpr double kWidestLabelAdvance = 13.4;
inline constexpr double kLabelMargin = 4.0;

// Radius of a node's drawn shape: 25 x its size; 0 for a size that is not a positive number.
double radiusForSize(double size);
double nodeRadius(const Node &node);

// Size of a label as the canvas draws it under its node (its widest row, every row, margins
// included), estimated from a table of the advances of the canvas's label font (10 points of
// DejaVu Sans at 96 dpi, which is wider than the usual sans-serif fonts). A table rather than
// the font itself: the REST API places nodes on its worker thread, where no font may be used,
// and a placement must not depend on the screen it was made on. Empty text: an empty size.
QSizeF labelSizeEstimate(QStringView label);

// What a node covers on the canvas: its shape, and the label drawn under it.
struct NodeFootprint
{
    double radius = 0;
    // The label's rectangle: centred under the shape, its top kLabelTop below the shape's
    // bottom; 0 x 0 when no label is shown.
    double labelWidth = 0;
    double labelHeight = 0;

    // Room between the bottom of the shape and the top of its label.
    static constexpr double kLabelTop = 4.0;

    bool hasLabel() const { return labelWidth > 0 && labelHeight > 0; }
    // Half the side of the square around the centre that holds the shape and the label.
    double extent() const
    {
        const double half = labelWidth / 2.0;
        const double below = hasLabel() ? radius + kLabelTop + labelHeight : 0.0;
        const double wider = radius > half ? radius : half;
        return wider > below ? wider : below;
    }
    // Half the width of what the footprint covers: the right end of a placed node.
    double halfWidth() const { return radius > labelWidth / 2.0 ? radius : labelWidth / 2.0; }
};

NodeFootprint nodeFootprint(const Node &node);
// The footprint of the graph's node `id`; an empty one when there is no such node.
NodeFootprint nodeFootprint(const Graph &graph, const QString &id);
// The same from what a project database row gives: size, label and show-label flag.
NodeFootprint nodeFootprint(double size, QStringView label, bool showLabel);

// Least distance between the centres of two footprints, whatever the direction from one to
// the other, for their shapes to keep `shapeGap` and their labels kLabelGap.
double footprintSpacing(const NodeFootprint &a, const NodeFootprint &b, double shapeGap = kPlacementGap);

// A node already placed: where it stands and what it covers.
struct PlacedSpot
{
    QPointF pos;
    NodeFootprint footprint;
};

// The spots the placed nodes take, kept in a grid of cells: whether a spot is free looks at the
// few cells around it, whatever the size of the graph. Kept by a caller across placements
// (take as nodes land, release as they go or move), repeated searches from one spot cost what
// is new since the last one.
class OccupiedSpots
{
public:
    OccupiedSpots() = default;
    // Every node of the graph takes its spot, except the free (not anchored) nodes of `moving`,
    // which are about to be placed.
    OccupiedSpots(const Graph &graph, const QSet<QString> &moving);
    // The listed spots (those at a point that is not finite take none); the cells are made for
    // footprints up to `toCome` as well (those about to be placed).
    explicit OccupiedSpots(QVector<PlacedSpot> placed, const NodeFootprint &toCome = NodeFootprint());

    // Bounds of what has been taken (null when nothing was; not shrunk as spots are released).
    QRectF bounds() const { return bounds_; }

    // True when `footprint` at `p` keeps its distances to everything taken.
    bool isFree(const QPointF &p, const NodeFootprint &footprint) const;
    void take(const QPointF &p, const NodeFootprint &footprint);
    // Gives back a spot taken with this position and footprint; false when there is none.
    bool release(const QPointF &p, const NodeFootprint &footprint);

    // The free spot nearest to `preferred`, tried ring by ring around it; on each ring the
    // direction `angle` (radians) is tried first, then its neighbours on either side. With
    // `forwardOnly`, spots behind `preferred` (against `angle`) are not considered. Past every
    // taken spot all is free, so there always is one.
    QPointF nearestFree(const QPointF &preferred, const NodeFootprint &footprint, double angle = 0.0,
                        bool forwardOnly = false) const;
    // The spot nearestFree would give when it lies no farther than `maxDistance` from
    // `preferred`; none when every spot that near is taken (or `preferred` is not a finite
    // point).
    std::optional<QPointF> freeWithin(const QPointF &preferred, const NodeFootprint &footprint,
                                      double maxDistance, double angle = 0.0) const;

private:
    // Where the last search stopped: a search asked again from the same place, with only
    // takes since, starts at the ring where that one found its spot (nothing nearer has
    // become free).
    struct LastSearch
    {
        QPointF from;
        NodeFootprint footprint;
        double angle = 0;
        bool forwardOnly = false;
        double maxDistance = -1;
        quint64 releases = 0;
        double distance = 0;
        bool valid = false;
    };

    // Cell key -> the first spot of the cell (-1: none now), by open addressing: a look-up
    // costs a multiplication and a probe or two (a free spot is decided by several).
    class CellTable
    {
    public:
        const int *find(quint64 key) const;
        int *find(quint64 key);
        // The cell's entry, made (-1) when missing.
        int &at(quint64 key);
        void clear();

    private:
        size_t slotOf(quint64 key) const { return size_t((key * 0x9e3779b97f4a7c15ULL) >> shift_); }
        void rehash(size_t capacity);

        QVector<quint64> keys_;
        // The least int in a slot no cell has.
        QVector<int> heads_;
        qsizetype used_ = 0;
        int shift_ = 63;
    };

    // The extent of the cells' spots: a node of size 1 with a short label at the least, a
    // node of size 8 or a label of about fifty characters at the most.
    static constexpr double kLeastCellExtent = 78.0;
    static constexpr double kMostCellExtent = 200.0;
    // nextInCell_ of a spot that was released.
    static constexpr int kReleased = -2;

    // Lays out spots_ (all taken, at finite points) in cells fit for `largest`.
    void takeAll(double largest);
    // Lays the taken spots out again in cells of `extent`.
    void regrid(double extent);
    // Puts spot `index` in its cell, or in the list of spots too large for the cells.
    void file(int index);
    // The search of nearestFree, up to `maxDistance` when it is not negative; `beyond` gets the
    // distance it reached when it found nothing.
    std::optional<QPointF> search(const QPointF &from, const NodeFootprint &footprint, double angle,
                                  bool forwardOnly, double maxDistance, double *beyond) const;
    static quint64 cellKey(qint64 column, qint64 row)
    {
        return (quint64(quint32(qint32(column))) << 32) | quint64(quint32(qint32(row)));
    }
    qint64 cellIndex(double coordinate) const
    {
        // Far-off coordinates share the outermost cells rather than overflow.
        const double index = std::floor(coordinate * cellsPerUnit_);
        return qint64(index < -1e9 ? -1e9 : (index > 1e9 ? 1e9 : index));
    }
    void setCellExtent(double extent);
    // How far from a free spot (along one axis) the centre of what stands in its way can be.
    double reach(const NodeFootprint &footprint) const;

    QVector<PlacedSpot> spots_;
    // Each spot -> the next spot of its cell (-1: none; kReleased: released).
    QVector<int> nextInCell_;
    CellTable cells_;
    // Spots too large for the cells, checked one by one (rare: very large nodes or labels).
    QVector<int> large_;
    double cellExtent_ = 78.0;
    double cellSize_ = 206.0;
    double cellsPerUnit_ = 1.0 / 206.0;
    QRectF bounds_;
    quint64 releases_ = 0;
    mutable LastSearch last_;
};

// Places the listed nodes (the free ones; anchored ones stay) among the others of the graph:
// - nodes linked to a placed node form, a few at a time, a ring around that node;
// - the others (large linked sets, nodes linked to nothing placed) fill one disk that goes into
//   the free space on the right of the placed graph, level with its rightmost node that has
//   relations (so that a run of single nodes gathers in one place instead of drifting away;
//   the rightmost of all when none has);
// - with nothing placed at all, that disk is centred on the origin.
void placeNewNodes(Graph &graph, const QStringList &ids);

// Where one new node without relations goes among `spots`: the free spot nearest to
// (right + kPlacementGap + half its width, y) on its right, its width being its shape's or its
// label's, the wider; (right, y) is the right end of the rightmost placed node that has
// relations. Nodes placed so one after the other gather there rather than drift away, since
// they leave that node where it was.
QPointF spotBesideGraph(const OccupiedSpots &spots, double right, double y, const NodeFootprint &footprint);

// Ids of `graph` that are not keys of `before` and sit at the origin: the nodes an import or a
// batch of changes made without a position.
QStringList newNodesWithoutPosition(const Graph &graph, const QSet<QString> &before);
