#include "nodeplacement.h"

#include "graphlayouts.h"
#include "mathconstants.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

namespace {

// Nodes linked to one placed node go round it while they are this few per linked set; a larger
// set is a graph of its own and goes beside.
constexpr int kRingSetLimit = 12;

// Rings tried outwards from the first one before the nodes take the free spots nearest to
// their places on it one by one.
constexpr int kRingTries = 6;

bool atOrigin(const QPointF &p)
{
    return std::abs(p.x()) <= 1e-12 && std::abs(p.y()) <= 1e-12;
}

bool finitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

double largestRadius(const Graph &graph, const QStringList &ids)
{
    double largest = 0;
    for (const QString &id : ids)
        largest = std::max(largest, nodeRadius(graph, id));
    return largest;
}

// The listed ids that name free nodes, once each, in list order.
QStringList freeNodeIds(const Graph &graph, const QStringList &ids)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &id : ids) {
        const auto it = graph.nodes.constFind(id);
        if (it != graph.nodes.cend() && !it->anchored && !seen.contains(id)) {
            seen.insert(id);
            kept.append(id);
        }
    }
    return kept;
}

// Places `ids` (free nodes, `moving` in `spots`) on a ring around `centre`, the first straight
// above it. The ring leaves the labels room and keeps neighbours and the centre node apart;
// when something already stands on it, the next rings outwards (turned by half a step) are
// tried, and when none is clear each node takes the free spot nearest to its place.
void ringAround(Graph &graph, OccupiedSpots &spots, const QPointF &centre, double centreRadius,
                const QStringList &ids)
{
    const int m = int(ids.size());
    if (m == 0)
        return;
    const double largest = largestRadius(graph, ids);
    const double neighbours = 2.0 * largest + kPlacementGap;
    double radius = std::max({160.0, m * labelSpacing(graph, ids) / (2.0 * kPi),
                              centreRadius + largest + kPlacementGap});
    if (m > 1)
        radius = std::max(radius, neighbours / (2.0 * std::sin(kPi / m)));

    auto slot = [&](int j, double r, double turn) {
        const double angle = 2.0 * kPi * j / m - kPi / 2.0 + turn;
        return centre + QPointF(r * std::cos(angle), r * std::sin(angle));
    };
    for (int k = 0; k < kRingTries; ++k) {
        const double r = radius + k * neighbours;
        const double turn = (k % 2 == 1) ? kPi / m : 0.0;
        bool clear = true;
        for (int j = 0; j < m && clear; ++j)
            clear = spots.isFree(slot(j, r, turn), nodeRadius(graph, ids.at(j)));
        if (!clear)
            continue;
        for (int j = 0; j < m; ++j) {
            Node &node = graph.nodes[ids.at(j)];
            node.pos = slot(j, r, turn);
            spots.take(node.pos, nodeRadius(node));
        }
        return;
    }
    for (int j = 0; j < m; ++j) {
        Node &node = graph.nodes[ids.at(j)];
        const QPointF wanted = slot(j, radius, 0.0);
        const double outward = std::atan2(wanted.y() - centre.y(), wanted.x() - centre.x());
        node.pos = spots.nearestFree(wanted, nodeRadius(node), outward);
        spots.take(node.pos, nodeRadius(node));
    }
}

// m places filling a disk (the sunflower pattern: each turned by the golden angle from the one
// before, the k-th at a distance growing with the square root of k), no two closer than
// `spacing`, centred on (0, 0). A disk holds thousands of nodes within a view's reach, where a
// circle of them would not.
QVector<QPointF> sunflowerPlaces(int m, double spacing)
{
    if (m < 2)
        return QVector<QPointF>(std::max(m, 0), QPointF(0, 0));
    const double golden = kPi * (3.0 - std::sqrt(5.0));
    QVector<QPointF> places(m);
    for (int k = 0; k < m; ++k) {
        const double r = std::sqrt(k + 0.5);
        places[k] = QPointF(r * std::cos(k * golden), r * std::sin(k * golden));
    }
    // The closest pair, found through cells of 3 units (in these units two neighbours are less
    // than 2 apart), then the whole pattern scaled so that pair is `spacing` apart.
    QHash<quint64, QVector<int>> cells;
    auto cellOf = [](double v) { return qint64(std::floor(v / 3.0)); };
    auto keyOf = [](qint64 cx, qint64 cy) { return (quint64(quint32(qint32(cx))) << 32) | quint64(quint32(qint32(cy))); };
    double closest = std::numeric_limits<double>::max();
    for (int k = 0; k < m; ++k) {
        const qint64 cx = cellOf(places[k].x());
        const qint64 cy = cellOf(places[k].y());
        for (qint64 dx = -1; dx <= 1; ++dx) {
            for (qint64 dy = -1; dy <= 1; ++dy) {
                for (int other : cells.value(keyOf(cx + dx, cy + dy)))
                    closest = std::min(closest, std::hypot(places[k].x() - places[other].x(),
                                                           places[k].y() - places[other].y()));
            }
        }
        cells[keyOf(cx, cy)].append(k);
    }
    const double scale = spacing / closest;
    for (QPointF &p : places)
        p *= scale;
    return places;
}

// Lays `ids` (free nodes) out as one disk and puts it in the free space on the right of `edge`
// (the right end of the rightmost placed shape, see placeNewNodes; none: nothing is placed), as
// close to it as the taken spots allow.
void placeBeside(Graph &graph, OccupiedSpots &spots, const std::optional<QPointF> &edge, const QStringList &ids)
{
    const int m = int(ids.size());
    if (m == 0)
        return;
    QVector<double> radii(m);
    for (int j = 0; j < m; ++j)
        radii[j] = nodeRadius(graph, ids.at(j));
    // Neighbours keep a node's size between them, and their labels room.
    const double spacing = std::max(2.0 * largestRadius(graph, ids) + kPlacementGap, labelSpacing(graph, ids));
    const QVector<QPointF> offsets = sunflowerPlaces(m, spacing);
    double extent = 0;
    for (int j = 0; j < m; ++j)
        extent = std::max(extent, std::hypot(offsets[j].x(), offsets[j].y()) + radii[j]);

    QPointF centre(0, 0);
    if (edge) {
        const double right = edge->x();
        const double centreY = edge->y();
        if (m == 1) {
            centre = spotBesideGraph(spots, right, centreY, radii.first());
        } else {
            auto fits = [&](const QPointF &at) {
                for (int j = 0; j < m; ++j) {
                    if (!spots.isFree(at + offsets.at(j), radii.at(j)))
                        return false;
                }
                return true;
            };
            // Candidate centres on rings around the seed, right side first; the step grows with
            // the circle so that a large one needs few tries.
            const QPointF seed(right + kPlacementGap + extent, centreY);
            const double step = std::max(2.0 * largestRadius(graph, ids) + kPlacementGap, extent / 4.0);
            centre = seed;
            bool found = fits(seed);
            for (int k = 1; !found; ++k) {
                const int count = std::max(6, int(std::ceil(2.0 * kPi * k)));
                for (int i = 0; i < count && !found; ++i) {
                    // 0, +1, -1, +2, -2, ... steps from straight right; the left half is skipped.
                    const int turn = (i + 1) / 2 * (i % 2 == 1 ? 1 : -1);
                    const double angle = 2.0 * kPi * turn / count;
                    if (std::cos(angle) < -1e-9)
                        continue;
                    const QPointF at = seed + QPointF(k * step * std::cos(angle), k * step * std::sin(angle));
                    if (fits(at)) {
                        centre = at;
                        found = true;
                    }
                }
                // Past every taken spot the space is empty: the candidate straight right fits.
                if (!found && seed.x() + k * step - extent > spots.bounds().right() + kPlacementGap) {
                    centre = seed + QPointF((k + 1) * step, 0);
                    found = true;
                }
            }
        }
    }
    for (int j = 0; j < m; ++j) {
        Node &node = graph.nodes[ids.at(j)];
        node.pos = centre + offsets.at(j);
        spots.take(node.pos, radii.at(j));
    }
}

// A set of new nodes joined by relations among themselves.
struct NewSet
{
    QStringList ids;
    // Relations from the set to each placed node.
    QMap<QString, int> placedLinks;
};

int findRoot(QVector<int> &parent, int i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

} // namespace

double radiusForSize(double size)
{
    return size > 0 && std::isfinite(size) ? 25.0 * size : 0.0;
}

double nodeRadius(const Node &node)
{
    return radiusForSize(node.size);
}

double nodeRadius(const Graph &graph, const QString &id)
{
    const auto it = graph.nodes.constFind(id);
    return it != graph.nodes.cend() ? nodeRadius(*it) : 0.0;
}

OccupiedSpots::OccupiedSpots(const Graph &graph, const QSet<QString> &moving)
{
    // One pass over the nodes (the table is large: each record is read once), then the cells.
    QVector<Spot> taken;
    taken.reserve(graph.nodes.size());
    double largest = 25.0;
    for (auto it = graph.nodes.cbegin(); it != graph.nodes.cend(); ++it) {
        const double radius = nodeRadius(*it);
        largest = std::max(largest, radius);
        if (it->anchored || !moving.contains(it.key()))
            taken.append(Spot{it->pos, radius});
    }
    takeAll(taken, largest);
}

OccupiedSpots::OccupiedSpots(const QVector<PlacedSpot> &placed)
{
    QVector<Spot> taken;
    taken.reserve(placed.size());
    double largest = 25.0;
    for (const PlacedSpot &spot : placed) {
        largest = std::max(largest, spot.radius);
        taken.append(Spot{spot.pos, spot.radius});
    }
    takeAll(taken, largest);
}

void OccupiedSpots::takeAll(const QVector<Spot> &taken, double largest)
{
    // Cells fit the nodes of the graph (at most size 8: larger ones are few and listed apart),
    // so a free spot is decided by the cells next to it.
    cellRadius_ = std::min(largest, 200.0);
    cellSize_ = 2.0 * cellRadius_ + kPlacementGap;
    spots_.reserve(taken.size());
    nextInCell_.reserve(taken.size());
    firstInCell_.reserve(taken.size());
    for (const Spot &spot : taken)
        take(spot.pos, spot.radius);
}

qint64 OccupiedSpots::cellIndex(double coordinate) const
{
    // Far-off coordinates share the outermost cells rather than overflow.
    const double index = std::floor(coordinate / cellSize_);
    return qint64(std::clamp(index, -1e9, 1e9));
}

quint64 OccupiedSpots::cellKey(qint64 column, qint64 row) const
{
    return (quint64(quint32(qint32(column))) << 32) | quint64(quint32(qint32(row)));
}

double OccupiedSpots::reach(double radius) const
{
    return radius + cellRadius_ + kPlacementGap;
}

void OccupiedSpots::take(const QPointF &p, double radius)
{
    if (!finitePoint(p))
        return;
    const int index = int(spots_.size());
    spots_.append(Spot{p, radius});
    const QRectF shape(p.x() - radius, p.y() - radius, 2 * radius, 2 * radius);
    bounds_ = bounds_.isNull() ? shape : bounds_.united(shape);
    if (radius > cellRadius_) {
        large_.append(index);
        nextInCell_.append(-1);
        return;
    }
    const quint64 key = cellKey(cellIndex(p.x()), cellIndex(p.y()));
    const auto first = firstInCell_.constFind(key);
    nextInCell_.append(first == firstInCell_.cend() ? -1 : *first);
    firstInCell_.insert(key, index);
}

bool OccupiedSpots::isFree(const QPointF &p, double radius) const
{
    if (!finitePoint(p))
        return false;
    auto clear = [&](const Spot &spot) {
        const double apart = radius + spot.radius + kPlacementGap;
        const double dx = spot.pos.x() - p.x();
        const double dy = spot.pos.y() - p.y();
        return dx * dx + dy * dy >= apart * apart - 1e-6;
    };
    const double r = reach(radius);
    const qint64 left = cellIndex(p.x() - r), right = cellIndex(p.x() + r);
    const qint64 top = cellIndex(p.y() - r), bottom = cellIndex(p.y() + r);
    for (qint64 column = left; column <= right; ++column) {
        for (qint64 row = top; row <= bottom; ++row) {
            const auto first = firstInCell_.constFind(cellKey(column, row));
            if (first == firstInCell_.cend())
                continue;
            for (int i = *first; i >= 0; i = nextInCell_.at(i)) {
                if (!clear(spots_.at(i)))
                    return false;
            }
        }
    }
    return std::all_of(large_.cbegin(), large_.cend(), [&](int i) { return clear(spots_.at(i)); });
}

QPointF OccupiedSpots::nearestFree(const QPointF &preferred, double radius, double angle, bool forwardOnly) const
{
    const QPointF from = finitePoint(preferred) ? preferred : QPointF(0, 0);
    double beyond = 0;
    if (const std::optional<QPointF> spot = search(from, radius, angle, forwardOnly, -1, &beyond))
        return *spot;
    return from + QPointF(beyond * std::cos(angle), beyond * std::sin(angle));
}

std::optional<QPointF> OccupiedSpots::freeWithin(const QPointF &preferred, double radius, double maxDistance) const
{
    if (!finitePoint(preferred))
        return std::nullopt;
    return search(preferred, radius, 0.0, false, maxDistance, nullptr);
}

std::optional<QPointF> OccupiedSpots::search(const QPointF &from, double radius, double angle, bool forwardOnly,
                                             double maxDistance, double *beyond) const
{
    if (isFree(from, radius))
        return from;
    // Rings a node's size apart near the wanted spot; farther out, rings and spots a twentieth
    // of the distance apart, so that a search through a crowded region (the middle of a large
    // laid-out graph) costs a few thousand tries, not one per node's size of its area. Past the
    // last taken shape every spot is free: the search ends there at the latest.
    const double step = std::max(radius, 10.0) + kPlacementGap / 2.0;
    const QRectF taken = bounds_.adjusted(-reach(radius), -reach(radius), reach(radius), reach(radius));
    double farthest = std::max({std::hypot(taken.left() - from.x(), taken.top() - from.y()),
                                std::hypot(taken.right() - from.x(), taken.top() - from.y()),
                                std::hypot(taken.left() - from.x(), taken.bottom() - from.y()),
                                std::hypot(taken.right() - from.x(), taken.bottom() - from.y())});
    if (maxDistance >= 0)
        farthest = std::min(farthest, maxDistance - step);
    double distance = step;
    while (distance <= farthest + step) {
        const double spacing = std::max(step, distance / 20.0);
        const int count = std::max(6, int(std::ceil(2.0 * kPi * distance / spacing)));
        for (int i = 0; i < count; ++i) {
            const int turn = (i + 1) / 2 * (i % 2 == 1 ? 1 : -1);
            const double a = angle + 2.0 * kPi * turn / count;
            if (forwardOnly && std::cos(a - angle) < -1e-9)
                continue;
            const QPointF candidate = from + QPointF(distance * std::cos(a), distance * std::sin(a));
            if (isFree(candidate, radius))
                return candidate;
        }
        distance += spacing;
    }
    if (beyond)
        *beyond = distance;
    return std::nullopt;
}

void placeNewNodes(Graph &graph, const QStringList &ids)
{
    const QStringList moving = freeNodeIds(graph, ids);
    if (moving.isEmpty())
        return;
    const QSet<QString> movingSet(moving.cbegin(), moving.cend());
    OccupiedSpots spots(graph, movingSet);

    // Sets of new nodes joined among themselves, with their relations to placed nodes; and the
    // placed nodes that have a relation (the part of the graph new nodes go beside). One hash
    // operation per relation end: a new node holds its place + 1, a placed end is noted as -1.
    // Keyed by a 64-bit hash of the id rather than the id: no text is compared or copied, which
    // on a large graph is most of the cost; two ids of one hash would only blur where new nodes
    // go.
    QHash<quint64, int> ends;
    ends.reserve(graph.nodes.size() + moving.size());
    auto key = [](const QString &id) { return quint64(qHash(id, size_t(0x9e3779b97f4a7c15ULL))); };
    for (int i = 0; i < moving.size(); ++i)
        ends.insert(key(moving.at(i)), i + 1);
    auto endOf = [&ends, key](const QString &id) {
        int &slot = ends[key(id)];
        if (slot == 0)
            slot = -1;
        return slot - 1; // the new node's place, or -2 for a placed end
    };
    QVector<int> parent(moving.size());
    std::iota(parent.begin(), parent.end(), 0);
    QVector<QPair<int, QString>> links;
    for (const Edge &edge : graph.edges) {
        const int src = endOf(edge.src);
        const int dst = endOf(edge.dst);
        if (src >= 0 && dst >= 0)
            parent[findRoot(parent, src)] = findRoot(parent, dst);
        else if (src >= 0)
            links.append({src, edge.dst});
        else if (dst >= 0)
            links.append({dst, edge.src});
    }
    // The edge new nodes go beside: the rightmost shape among the placed nodes that have
    // relations (among all placed nodes when none has). Read in the node table's own order: far
    // cheaper than a lookup per relation end.
    std::optional<QPointF> linkedEdge;
    std::optional<QPointF> anyEdge;
    for (auto it = graph.nodes.cbegin(); it != graph.nodes.cend(); ++it) {
        const int end = ends.value(key(it.key()));
        if (end > 0 || !finitePoint(it->pos))
            continue;
        const QPointF edge(it->pos.x() + nodeRadius(*it), it->pos.y());
        auto keep = [&edge](std::optional<QPointF> &best) {
            if (!best || edge.x() > best->x())
                best = edge;
        };
        keep(anyEdge);
        if (end == -1)
            keep(linkedEdge);
    }
    QMap<int, NewSet> sets; // by root, in the order of the first member
    QVector<int> rootOrder;
    for (int i = 0; i < moving.size(); ++i) {
        const int root = findRoot(parent, i);
        if (!sets.contains(root))
            rootOrder.append(root);
        sets[root].ids.append(moving.at(i));
    }
    for (const auto &[member, placed] : std::as_const(links)) {
        // A relation to an id that is no node, or to a node without a place, anchors nothing.
        const auto it = graph.nodes.constFind(placed);
        if (it != graph.nodes.cend() && finitePoint(it->pos))
            ++sets[findRoot(parent, member)].placedLinks[placed];
    }

    // Small sets go round the placed node they are most linked to; the rest beside the graph.
    QMap<QString, QStringList> rings;
    QStringList beside;
    for (int root : std::as_const(rootOrder)) {
        const NewSet &set = sets.value(root);
        QString anchor;
        int most = 0;
        for (auto it = set.placedLinks.cbegin(); it != set.placedLinks.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                anchor = it.key();
            }
        }
        if (!anchor.isEmpty() && set.ids.size() <= kRingSetLimit)
            rings[anchor] += set.ids;
        else
            beside += set.ids;
    }
    for (auto it = rings.cbegin(); it != rings.cend(); ++it) {
        // Copies: the ring writes into the node table.
        const Node &anchor = *graph.nodes.constFind(it.key());
        const QPointF centre = anchor.pos;
        const double centreRadius = nodeRadius(anchor);
        ringAround(graph, spots, centre, centreRadius, it.value());
    }
    placeBeside(graph, spots, linkedEdge ? linkedEdge : anyEdge, beside);
}

QPointF spotBesideGraph(const OccupiedSpots &spots, double right, double y, double radius)
{
    return spots.nearestFree(QPointF(right + kPlacementGap + radius, y), radius, 0.0, true);
}

QStringList newNodesWithoutPosition(const Graph &graph, const QSet<QString> &before)
{
    QStringList ids;
    for (auto it = graph.nodes.cbegin(); it != graph.nodes.cend(); ++it) {
        if (!before.contains(it.key()) && atOrigin(it->pos))
            ids.append(it.key());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

void placeAroundNode(Graph &graph, const QString &sourceId, const QStringList &ids)
{
    const auto source = graph.nodes.constFind(sourceId);
    if (source == graph.nodes.cend() || ids.isEmpty())
        return;
    const QPointF centre = source->pos;
    const double centreRadius = nodeRadius(*source);
    QStringList moving = freeNodeIds(graph, ids);
    moving.removeAll(sourceId);
    OccupiedSpots spots(graph, QSet<QString>(moving.cbegin(), moving.cend()));
    ringAround(graph, spots, centre, centreRadius, moving);
}
