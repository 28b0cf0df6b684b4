#include "nodeplacement.h"

#include "finitegeometry.h"
#include "graphlayouts.h"
#include "mathconstants.h"

#include <QMap>
#include <QtAlgorithms>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Nodes linked to one placed node go round it while they are this few per linked set; a larger
// set is a graph of its own and goes beside.
constexpr int kRingSetLimit = 12;

// Rings tried outwards from the first one before the nodes take the free spots nearest to
// their places on it one by one.
constexpr int kRingTries = 6;

// Advances of the printable ASCII characters (from the space) in the canvas's label font,
// 10 points of DejaVu Sans at 96 dpi, in pixels.
constexpr std::array<double, 95> kAsciiAdvances = {
    4.125, 5.203, 5.969, 10.891, 8.266, 12.344, 10.125, 3.562, 5.062, 5.062, 6.500, 10.891,
    4.125, 4.688, 4.125, 4.375, 8.266, 8.266, 8.266, 8.266, 8.266, 8.266, 8.266, 8.266,
    8.266, 8.266, 4.375, 4.375, 10.891, 10.891, 10.891, 6.891, 13.000, 8.891, 8.906, 9.062,
    10.000, 8.203, 7.469, 10.062, 9.766, 3.828, 3.828, 8.516, 7.234, 11.203, 9.719, 10.219,
    7.828, 10.219, 9.031, 8.250, 7.938, 9.500, 8.891, 12.844, 8.891, 7.938, 8.891, 5.062,
    4.375, 5.062, 10.891, 6.500, 6.500, 7.953, 8.250, 7.141, 8.250, 7.984, 4.562, 8.250,
    8.234, 3.609, 3.609, 7.516, 3.609, 12.656, 8.234, 7.953, 8.250, 8.250, 5.344, 6.766,
    5.094, 8.234, 7.688, 10.625, 7.688, 7.688, 6.812, 8.266, 4.375, 8.266, 10.891};
// Accented Latin letters (up to the end of Latin Extended-B): as wide as the widest of them
// but the ligatures.
constexpr double kLatinAdvance = 10.0;
// Anything else (other scripts, symbols): an em, as wide as a CJK ideograph.
constexpr double kOtherAdvance = kWidestLabelAdvance;
// Height of a row of the label font.
constexpr double kLabelRowHeight = 15.125;

bool atOrigin(const QPointF &p)
{
    return std::abs(p.x()) <= 1e-12 && std::abs(p.y()) <= 1e-12;
}

double characterAdvance(char16_t c)
{
    if (c >= 0x20 && c < 0x7f)
        return kAsciiAdvances[c - 0x20];
    if (c < 0xa0 || QChar::isLowSurrogate(c))
        return 0.0; // controls; a pair counts once, on its first half
    return c <= 0x024f ? kLatinAdvance : kOtherAdvance;
}

// A box in scene coordinates.
struct Box
{
    double left, top, right, bottom;
};

inline Box shapeBox(const QPointF &p, const NodeFootprint &f)
{
    return {p.x() - f.radius, p.y() - f.radius, p.x() + f.radius, p.y() + f.radius};
}

inline Box labelBox(const QPointF &p, const NodeFootprint &f)
{
    const double top = p.y() + f.radius + NodeFootprint::kLabelTop;
    return {p.x() - f.labelWidth / 2.0, top, p.x() + f.labelWidth / 2.0, top + f.labelHeight};
}

inline bool boxesApart(const Box &a, const Box &b)
{
    constexpr double slack = 1e-6;
    return a.left >= b.right + kLabelGap - slack || b.left >= a.right + kLabelGap - slack
           || a.top >= b.bottom + kLabelGap - slack || b.top >= a.bottom + kLabelGap - slack;
}

// A footprint whose room is looked at against many others: its boxes worked out once.
struct Probe
{
    QPointF pos;
    NodeFootprint footprint;
    double extent;
    Box shape;
    Box label;

    Probe(const QPointF &p, const NodeFootprint &f)
        : pos(p), footprint(f), extent(f.extent()), shape(shapeBox(p, f)), label(labelBox(p, f))
    {
    }
};

// Whether a footprint keeps its distances to the probe's: the shapes kPlacementGap, a label
// kLabelGap from the other's label and shape (the shape taken as its square).
inline bool apart(const Probe &a, const QPointF &b, const NodeFootprint &fb)
{
    const NodeFootprint &fa = a.footprint;
    const double need = fa.radius + fb.radius + kPlacementGap;
    const double dx = b.x() - a.pos.x();
    const double dy = b.y() - a.pos.y();
    if (dx * dx + dy * dy < need * need - 1e-6)
        return false;
    // Both lie within the squares of their extents: squares this far apart leave every gap.
    const double far = a.extent + fb.extent() + kPlacementGap;
    if (std::abs(dx) >= far || std::abs(dy) >= far)
        return true;
    if (fa.hasLabel()) {
        if (!boxesApart(a.label, shapeBox(b, fb)) || (fb.hasLabel() && !boxesApart(a.label, labelBox(b, fb))))
            return false;
    }
    return !fb.hasLabel() || boxesApart(labelBox(b, fb), a.shape);
}

// Distance from the origin to the farthest corner of the box (dx in [-halfWidth, halfWidth],
// dy in [low, high]) of the offsets at which two boxes meet.
double farthestCorner(double halfWidth, double low, double high)
{
    const double dy = std::max(std::abs(low), std::abs(high));
    return std::hypot(halfWidth, dy);
}

// The listed nodes' footprints, in list order.
QVector<NodeFootprint> footprintsOf(const Graph &graph, const QStringList &ids)
{
    QVector<NodeFootprint> footprints;
    footprints.reserve(ids.size());
    for (const QString &id : ids)
        footprints.append(nodeFootprint(graph, id));
    return footprints;
}

// The largest of each measure of the footprints: one footprint that holds each.
NodeFootprint largestFootprint(const QVector<NodeFootprint> &footprints)
{
    NodeFootprint largest;
    for (const NodeFootprint &f : footprints) {
        largest.radius = std::max(largest.radius, f.radius);
        largest.labelWidth = std::max(largest.labelWidth, f.labelWidth);
        largest.labelHeight = std::max(largest.labelHeight, f.labelHeight);
    }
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

// How many places a ring of `radius` holds when neighbours are `spacing` apart (the chord
// between two of them).
int ringCapacity(double radius, double spacing)
{
    if (spacing >= 2.0 * radius)
        return 1;
    return std::max(1, int(std::floor(kPi / std::asin(spacing / (2.0 * radius)) + 1e-9)));
}

// The rings round a node: how far the first is, how far apart they are (and the places on
// each), how many each holds.
struct Rings
{
    double first = 0;
    double spacing = 0;
    QVector<int> counts;
    NodeFootprint largest;

    // How far from the centre what the rings place may cover, rings moved out included.
    double reach() const
    {
        return first + (counts.size() - 1 + kRingTries - 1) * spacing + largest.extent();
    }
};

// A ring holds as many as keep their footprints apart; the rest go to the next ring out, one
// spacing further; the last takes what is left, spread evenly.
Rings planRings(const Graph &graph, const NodeFootprint &centreFootprint, const QStringList &ids)
{
    Rings rings;
    rings.largest = largestFootprint(footprintsOf(graph, ids));
    rings.spacing = footprintSpacing(rings.largest, rings.largest);
    rings.first = std::max(160.0, footprintSpacing(centreFootprint, rings.largest));
    for (int left = int(ids.size()), ring = 0; left > 0; ++ring) {
        const int count = std::min(left, ringCapacity(rings.first + ring * rings.spacing, rings.spacing));
        rings.counts.append(count);
        left -= count;
    }
    return rings;
}

// Places `ids` (free nodes, `moving` in `spots`) on the rings round `centre`, the first place
// of each straight above it. When something already stands on the rings, they are tried
// further out (turned by half a step), and when none is clear each node takes the free spot
// nearest to its place. With `within`, `spots` hold only what stands there: a node whose spot
// is not inside it (with room round it) stops the placement, which then returns false.
bool ringAround(Graph &graph, OccupiedSpots &spots, const QPointF &centre, const Rings &rings, const QStringList &ids,
                const QRectF *within = nullptr)
{
    const int m = int(ids.size());
    if (m == 0)
        return true;
    const QVector<int> &counts = rings.counts;
    const double neighbours = rings.spacing;
    const double first = rings.first;
    QVector<QPointF> places(m);
    auto layOut = [&](double shift, bool turned) {
        int j = 0;
        for (int ring = 0; ring < counts.size(); ++ring) {
            const double r = first + ring * neighbours + shift;
            const int count = counts.at(ring);
            const double turn = turned ? kPi / count : 0.0;
            for (int i = 0; i < count; ++i, ++j) {
                const double angle = 2.0 * kPi * i / count - kPi / 2.0 + turn;
                places[j] = centre + QPointF(r * std::cos(angle), r * std::sin(angle));
            }
        }
    };
    const QVector<NodeFootprint> footprints = footprintsOf(graph, ids);
    for (int k = 0; k < kRingTries; ++k) {
        layOut(k * neighbours, k % 2 == 1);
        bool clear = true;
        for (int j = 0; j < m && clear; ++j)
            clear = spots.isFree(places.at(j), footprints.at(j));
        if (!clear)
            continue;
        for (int j = 0; j < m; ++j) {
            graph.nodes[ids.at(j)].pos = places.at(j);
            spots.take(places.at(j), footprints.at(j));
        }
        return true;
    }
    layOut(0.0, false);
    for (int j = 0; j < m; ++j) {
        const QPointF wanted = places.at(j);
        const double outward = std::atan2(wanted.y() - centre.y(), wanted.x() - centre.x());
        QPointF spot;
        if (within) {
            // Any spot this near keeps its footprint and the gap round it inside the area.
            const double room = std::min({wanted.x() - within->left(), within->right() - wanted.x(),
                                          wanted.y() - within->top(), within->bottom() - wanted.y()})
                                - footprints.at(j).extent() - kPlacementGap;
            const std::optional<QPointF> near = spots.freeWithin(wanted, footprints.at(j), room, outward);
            if (!near)
                return false;
            spot = *near;
        } else {
            spot = spots.nearestFree(wanted, footprints.at(j), outward);
        }
        graph.nodes[ids.at(j)].pos = spot;
        spots.take(spot, footprints.at(j));
    }
    return true;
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
// (the right end of the rightmost placed node, see placeNewNodes; none: nothing is placed), as
// close to it as the taken spots allow.
void placeBeside(Graph &graph, OccupiedSpots &spots, const std::optional<QPointF> &edge, const QStringList &ids)
{
    const int m = int(ids.size());
    if (m == 0)
        return;
    const QVector<NodeFootprint> footprints = footprintsOf(graph, ids);
    // Neighbours keep their shapes and their labels apart.
    const NodeFootprint largest = largestFootprint(footprints);
    const double spacing = footprintSpacing(largest, largest);
    const QVector<QPointF> offsets = sunflowerPlaces(m, spacing);
    double extent = 0;
    for (int j = 0; j < m; ++j)
        extent = std::max(extent, std::hypot(offsets[j].x(), offsets[j].y()) + footprints[j].extent());

    QPointF centre(0, 0);
    if (edge) {
        const double right = edge->x();
        const double centreY = edge->y();
        if (m == 1) {
            centre = spotBesideGraph(spots, right, centreY, footprints.first());
        } else {
            auto fits = [&](const QPointF &at) {
                for (int j = 0; j < m; ++j) {
                    if (!spots.isFree(at + offsets.at(j), footprints.at(j)))
                        return false;
                }
                return true;
            };
            // Candidate centres on rings around the seed, right side first; the step grows with
            // the circle so that a large one needs few tries.
            const QPointF seed(right + kPlacementGap + extent, centreY);
            const double step = std::max(spacing, extent / 4.0);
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
        spots.take(node.pos, footprints.at(j));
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

QSizeF labelSizeEstimate(QStringView label)
{
    if (label.isEmpty())
        return QSizeF();
    double widest = 0;
    double row = 0;
    int rows = 1;
    const char16_t *text = label.utf16();
    const qsizetype n = label.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i];
        // Most labels are printable ASCII: one look-up each.
        if (c >= 0x20 && c < 0x7f) {
            row += kAsciiAdvances[c - 0x20];
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            // "\r\n" is one break.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            widest = std::max(widest, row);
            row = 0;
            ++rows;
            continue;
        }
        row += characterAdvance(c);
    }
    widest = std::max(widest, row);
    return QSizeF(widest + 2 * kLabelMargin, rows * kLabelRowHeight + 2 * kLabelMargin);
}

NodeFootprint nodeFootprint(double size, QStringView label, bool showLabel)
{
    NodeFootprint f;
    f.radius = radiusForSize(size);
    if (showLabel && !label.isEmpty()) {
        const QSizeF text = labelSizeEstimate(label);
        f.labelWidth = text.width();
        f.labelHeight = text.height();
    }
    return f;
}

NodeFootprint nodeFootprint(const Node &node)
{
    return nodeFootprint(node.size, node.label, node.showLabel);
}

NodeFootprint nodeFootprint(const Graph &graph, const QString &id)
{
    const auto it = graph.nodes.constFind(id);
    return it != graph.nodes.cend() ? nodeFootprint(*it) : NodeFootprint();
}

double footprintSpacing(const NodeFootprint &a, const NodeFootprint &b, double shapeGap)
{
    // The offsets of b from a at which two of their boxes would come closer than their gap
    // form a box around the origin; a circle of offsets clears it only beyond its farthest
    // corner.
    double spacing = a.radius + b.radius + shapeGap;
    auto labelAgainstShape = [&](const NodeFootprint &l, const NodeFootprint &s) {
        if (!l.hasLabel())
            return;
        const double top = l.radius + NodeFootprint::kLabelTop;
        spacing = std::max(spacing, farthestCorner(l.labelWidth / 2.0 + s.radius + kLabelGap,
                                                   top - s.radius - kLabelGap,
                                                   top + l.labelHeight + s.radius + kLabelGap));
    };
    labelAgainstShape(a, b);
    labelAgainstShape(b, a);
    if (a.hasLabel() && b.hasLabel()) {
        const double topA = a.radius + NodeFootprint::kLabelTop;
        const double topB = b.radius + NodeFootprint::kLabelTop;
        spacing = std::max(spacing, farthestCorner((a.labelWidth + b.labelWidth) / 2.0 + kLabelGap,
                                                   topA - topB - b.labelHeight - kLabelGap,
                                                   topA + a.labelHeight - topB + kLabelGap));
    }
    return spacing;
}

OccupiedSpots::OccupiedSpots(const Graph &graph, const QSet<QString> &moving)
{
    // The nodes left out, by their records: the table is large, and comparing addresses costs
    // less than hashing each id.
    std::vector<const Node *> leftOut;
    for (const QString &id : moving) {
        const auto it = graph.nodes.constFind(id);
        if (it != graph.nodes.cend() && !it->anchored)
            leftOut.push_back(&*it);
    }
    std::sort(leftOut.begin(), leftOut.end());
    // One pass over the nodes (each record is read once), then the cells.
    spots_.reserve(graph.nodes.size());
    double largest = 0;
    for (auto it = graph.nodes.cbegin(); it != graph.nodes.cend(); ++it) {
        if (!finitePoint(it->pos)
            || (!leftOut.empty() && std::binary_search(leftOut.cbegin(), leftOut.cend(), &*it)))
            continue;
        const NodeFootprint footprint = nodeFootprint(*it);
        largest = std::max(largest, footprint.extent());
        spots_.append(PlacedSpot{it->pos, footprint});
    }
    takeAll(largest);
}

OccupiedSpots::OccupiedSpots(QVector<PlacedSpot> placed, const NodeFootprint &toCome)
    : spots_(std::move(placed))
{
    spots_.removeIf([](const PlacedSpot &spot) { return !finitePoint(spot.pos); });
    double largest = toCome.extent();
    for (const PlacedSpot &spot : std::as_const(spots_))
        largest = std::max(largest, spot.footprint.extent());
    takeAll(largest);
}

void OccupiedSpots::takeAll(double largest)
{
    // Cells fit what the graph's nodes cover (up to a size 8 node or a label of about fifty
    // characters: larger ones are few and listed apart), so a free spot is decided by the
    // cells next to it.
    setCellExtent(std::clamp(largest, kLeastCellExtent, kMostCellExtent));
    nextInCell_.fill(-1, spots_.size());
    // The union of what the spots cover, as one take after another makes it: spots that cover
    // nothing count only while nothing else was taken.
    double left = 0, top = 0, right = 0, bottom = 0;
    bool covered = false;
    for (int i = 0; i < spots_.size(); ++i) {
        const PlacedSpot &spot = spots_.at(i);
        const double e = spot.footprint.extent();
        if (e > 0) {
            const double l = spot.pos.x() - e, t = spot.pos.y() - e;
            const double r = l + 2 * e, b = t + 2 * e;
            if (!covered) {
                left = l, top = t, right = r, bottom = b;
                covered = true;
            } else {
                left = std::min(left, l), top = std::min(top, t);
                right = std::max(right, r), bottom = std::max(bottom, b);
            }
        } else if (!covered) {
            left = right = spot.pos.x();
            top = bottom = spot.pos.y();
        }
        file(i);
    }
    if (!spots_.isEmpty())
        bounds_ = QRectF(left, top, right - left, bottom - top);
}

void OccupiedSpots::setCellExtent(double extent)
{
    cellExtent_ = extent;
    cellSize_ = 2.0 * cellExtent_ + kPlacementGap;
    cellsPerUnit_ = 1.0 / cellSize_;
}

void OccupiedSpots::file(int index)
{
    const PlacedSpot &spot = spots_.at(index);
    if (spot.footprint.extent() > cellExtent_) {
        large_.append(index);
        nextInCell_[index] = -1;
        return;
    }
    int &first = cells_.at(cellKey(cellIndex(spot.pos.x()), cellIndex(spot.pos.y())));
    nextInCell_[index] = first;
    first = index;
}

void OccupiedSpots::regrid(double extent)
{
    setCellExtent(extent);
    cells_.clear();
    large_.clear();
    for (int i = 0; i < spots_.size(); ++i) {
        if (nextInCell_.at(i) != kReleased)
            file(i);
    }
}

double OccupiedSpots::reach(const NodeFootprint &footprint) const
{
    return footprint.extent() + cellExtent_ + kPlacementGap;
}

namespace {

constexpr int kUnusedCell = std::numeric_limits<int>::min();

} // namespace

const int *OccupiedSpots::CellTable::find(quint64 key) const
{
    if (heads_.isEmpty())
        return nullptr;
    const size_t mask = size_t(heads_.size()) - 1;
    for (size_t i = slotOf(key);; i = (i + 1) & mask) {
        const int head = heads_.at(qsizetype(i));
        if (head == kUnusedCell)
            return nullptr;
        if (keys_.at(qsizetype(i)) == key)
            return heads_.constData() + i;
    }
}

int *OccupiedSpots::CellTable::find(quint64 key)
{
    return const_cast<int *>(std::as_const(*this).find(key));
}

int &OccupiedSpots::CellTable::at(quint64 key)
{
    // At most half full: probes stay short.
    if (2 * (used_ + 1) > heads_.size())
        rehash(std::max<size_t>(64, 2 * size_t(heads_.size())));
    const size_t mask = size_t(heads_.size()) - 1;
    int *heads = heads_.data();
    for (size_t i = slotOf(key);; i = (i + 1) & mask) {
        if (heads[i] == kUnusedCell) {
            keys_[qsizetype(i)] = key;
            heads[i] = -1;
            ++used_;
            return heads[i];
        }
        if (keys_.at(qsizetype(i)) == key)
            return heads[i];
    }
}

void OccupiedSpots::CellTable::clear()
{
    keys_.clear();
    heads_.clear();
    used_ = 0;
}

void OccupiedSpots::CellTable::rehash(size_t capacity)
{
    const QVector<quint64> keys = std::exchange(keys_, QVector<quint64>(qsizetype(capacity)));
    const QVector<int> heads = std::exchange(heads_, QVector<int>(qsizetype(capacity), kUnusedCell));
    shift_ = 64 - int(qCountTrailingZeroBits(quint64(capacity)));
    const size_t mask = capacity - 1;
    for (qsizetype j = 0; j < heads.size(); ++j) {
        if (heads.at(j) == kUnusedCell)
            continue;
        size_t i = slotOf(keys.at(j));
        while (heads_.at(qsizetype(i)) != kUnusedCell)
            i = (i + 1) & mask;
        keys_[qsizetype(i)] = keys.at(j);
        heads_[qsizetype(i)] = heads.at(j);
    }
}

void OccupiedSpots::take(const QPointF &p, const NodeFootprint &footprint)
{
    if (!finitePoint(p))
        return;
    const double e = footprint.extent();
    // Larger than the cells but not huge: the cells grow (by half at least, so that this
    // happens a few times at most) rather than the list checked one by one.
    if (e > cellExtent_ && e <= kMostCellExtent)
        regrid(std::min(std::max(e, 1.5 * cellExtent_), kMostCellExtent));
    const int index = int(spots_.size());
    spots_.append(PlacedSpot{p, footprint});
    nextInCell_.append(-1);
    const QRectF covered(p.x() - e, p.y() - e, 2 * e, 2 * e);
    bounds_ = bounds_.isNull() ? covered : bounds_.united(covered);
    file(index);
}

bool OccupiedSpots::release(const QPointF &p, const NodeFootprint &footprint)
{
    if (!finitePoint(p))
        return false;
    auto same = [&](int i) {
        const PlacedSpot &s = spots_.at(i);
        return s.pos.x() == p.x() && s.pos.y() == p.y() && s.footprint.radius == footprint.radius
               && s.footprint.labelWidth == footprint.labelWidth && s.footprint.labelHeight == footprint.labelHeight;
    };
    int found = -1;
    if (footprint.extent() > cellExtent_) {
        const auto it = std::find_if(large_.begin(), large_.end(), same);
        if (it == large_.end())
            return false;
        found = *it;
        large_.erase(it);
    } else {
        int *first = cells_.find(cellKey(cellIndex(p.x()), cellIndex(p.y())));
        if (!first)
            return false;
        int previous = -1;
        for (int i = *first; i >= 0; previous = i, i = nextInCell_.at(i)) {
            if (!same(i))
                continue;
            found = i;
            if (previous >= 0)
                nextInCell_[previous] = nextInCell_.at(i);
            else
                *first = nextInCell_.at(i);
            break;
        }
        if (found < 0)
            return false;
    }
    nextInCell_[found] = kReleased;
    ++releases_;
    return true;
}

bool OccupiedSpots::isFree(const QPointF &p, const NodeFootprint &footprint) const
{
    if (!finitePoint(p))
        return false;
    const Probe probe(p, footprint);
    auto cellClear = [&](qint64 column, qint64 row) {
        const int *first = cells_.find(cellKey(column, row));
        if (!first)
            return true;
        for (int i = *first; i >= 0; i = nextInCell_.at(i)) {
            const PlacedSpot &spot = spots_.at(i);
            if (!apart(probe, spot.pos, spot.footprint))
                return false;
        }
        return true;
    };
    // The spot's own cell first: in a crowded place what stands in the way is most often there.
    const qint64 column0 = cellIndex(p.x()), row0 = cellIndex(p.y());
    if (!cellClear(column0, row0))
        return false;
    const double r = reach(footprint);
    const qint64 left = cellIndex(p.x() - r), right = cellIndex(p.x() + r);
    const qint64 top = cellIndex(p.y() - r), bottom = cellIndex(p.y() + r);
    for (qint64 column = left; column <= right; ++column) {
        for (qint64 row = top; row <= bottom; ++row) {
            if ((column != column0 || row != row0) && !cellClear(column, row))
                return false;
        }
    }
    return std::all_of(large_.cbegin(), large_.cend(), [&](int i) {
        return apart(probe, spots_.at(i).pos, spots_.at(i).footprint);
    });
}

QPointF OccupiedSpots::nearestFree(const QPointF &preferred, const NodeFootprint &footprint, double angle,
                                   bool forwardOnly) const
{
    const QPointF from = finitePoint(preferred) ? preferred : QPointF(0, 0);
    double beyond = 0;
    if (const std::optional<QPointF> spot = search(from, footprint, angle, forwardOnly, -1, &beyond))
        return *spot;
    return from + QPointF(beyond * std::cos(angle), beyond * std::sin(angle));
}

std::optional<QPointF> OccupiedSpots::freeWithin(const QPointF &preferred, const NodeFootprint &footprint,
                                                 double maxDistance, double angle) const
{
    if (!finitePoint(preferred) || maxDistance < 0)
        return std::nullopt;
    return search(preferred, footprint, angle, false, maxDistance, nullptr);
}

std::optional<QPointF> OccupiedSpots::search(const QPointF &from, const NodeFootprint &footprint, double angle,
                                             bool forwardOnly, double maxDistance, double *beyond) const
{
    // Rings a node's size apart near the wanted spot (a quarter of its label's width for a
    // long label); farther out, rings and spots a twentieth of the distance apart, so that a
    // search through a crowded region (the middle of a large laid-out graph) costs a few
    // thousand tries, not one per node's size of its area. Past the last taken shape every
    // spot is free: the search ends there at the latest.
    const double step = std::max({footprint.radius, footprint.labelWidth / 4.0, 10.0}) + kPlacementGap / 2.0;
    const bool again = last_.valid && last_.releases == releases_ && last_.from.x() == from.x()
                       && last_.from.y() == from.y() && last_.footprint.radius == footprint.radius
                       && last_.footprint.labelWidth == footprint.labelWidth
                       && last_.footprint.labelHeight == footprint.labelHeight && last_.angle == angle
                       && last_.forwardOnly == forwardOnly && last_.maxDistance == maxDistance;
    auto found = [&](const QPointF &spot, double distance) {
        last_ = LastSearch{from, footprint, angle, forwardOnly, maxDistance, releases_, distance, true};
        return std::optional<QPointF>(spot);
    };
    const double start = again ? last_.distance : 0.0;
    if (start == 0.0 && isFree(from, footprint))
        return found(from, 0.0);
    const double r = reach(footprint);
    const QRectF taken = bounds_.adjusted(-r, -r, r, r);
    double farthest = std::max({std::hypot(taken.left() - from.x(), taken.top() - from.y()),
                                std::hypot(taken.right() - from.x(), taken.top() - from.y()),
                                std::hypot(taken.left() - from.x(), taken.bottom() - from.y()),
                                std::hypot(taken.right() - from.x(), taken.bottom() - from.y())});
    if (maxDistance >= 0)
        farthest = std::min(farthest, maxDistance - step);
    // The tries of a ring go from `angle` both ways by turns of a count-th of a circle: their
    // directions are turned one from the next rather than each worked out anew.
    const double ahead = std::cos(angle), aside = std::sin(angle);
    double distance = start > 0.0 ? start : step;
    while (distance <= farthest + step) {
        const double spacing = std::max(step, distance / 20.0);
        const int count = std::max(6, int(std::ceil(2.0 * kPi * distance / spacing)));
        const double turnCos = std::cos(2.0 * kPi / count), turnSin = std::sin(2.0 * kPi / count);
        // cos and sin of the turn from `angle`.
        double c = 1.0, s = 0.0;
        for (int i = 0; i < count; ++i) {
            // 0, +1, -1, +2, -2, ... turns: a new turn at each odd try.
            if (i % 2 == 1) {
                const double next = c * turnCos - s * turnSin;
                s = s * turnCos + c * turnSin;
                c = next;
            }
            if (forwardOnly && c < -1e-9)
                continue;
            const double side = i % 2 == 0 && i > 0 ? -s : s;
            const QPointF candidate = from + QPointF(distance * (ahead * c - aside * side),
                                                     distance * (aside * c + ahead * side));
            if (isFree(candidate, footprint))
                return found(candidate, distance);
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
    // The spots placed nodes take, and the edge new nodes go beside: the right end of the
    // rightmost placed node among those that have relations (among all placed nodes when none
    // has). One pass in the node table's own order, each footprint measured once: far cheaper
    // than a lookup per relation end.
    QVector<PlacedSpot> placed;
    placed.reserve(graph.nodes.size());
    std::optional<QPointF> linkedEdge;
    std::optional<QPointF> anyEdge;
    for (auto it = graph.nodes.cbegin(); it != graph.nodes.cend(); ++it) {
        const int end = ends.value(key(it.key()));
        const bool isNew = end > 0;
        if (isNew && !it->anchored)
            continue;
        const NodeFootprint footprint = nodeFootprint(*it);
        placed.append(PlacedSpot{it->pos, footprint});
        if (isNew || !finitePoint(it->pos))
            continue;
        const QPointF edge(it->pos.x() + footprint.halfWidth(), it->pos.y());
        auto keep = [&edge](std::optional<QPointF> &best) {
            if (!best || edge.x() > best->x())
                best = edge;
        };
        keep(anyEdge);
        if (end == -1)
            keep(linkedEdge);
    }
    OccupiedSpots spots(std::move(placed));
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
        const Rings plan = planRings(graph, nodeFootprint(anchor), it.value());
        ringAround(graph, spots, centre, plan, it.value());
    }
    placeBeside(graph, spots, linkedEdge ? linkedEdge : anyEdge, beside);
}

QPointF spotBesideGraph(const OccupiedSpots &spots, double right, double y, const NodeFootprint &footprint)
{
    return spots.nearestFree(QPointF(right + kPlacementGap + footprint.halfWidth(), y), footprint, 0.0, true);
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
    QStringList moving = freeNodeIds(graph, ids);
    moving.removeAll(sourceId);
    if (moving.isEmpty())
        return;
    const Rings plan = planRings(graph, nodeFootprint(*source), moving);
    // The nodes that stay, read in one pass over the graph (its records are large): where each
    // stands and what its footprint is made of.
    std::vector<const Node *> leftOut;
    for (const QString &id : std::as_const(moving))
        leftOut.push_back(&*graph.nodes.constFind(id));
    std::sort(leftOut.begin(), leftOut.end());
    struct Staying
    {
        QPointF pos;
        double size;
        QStringView label;
        bool showLabel;
    };
    std::vector<Staying> staying;
    staying.reserve(size_t(graph.nodes.size()));
    for (auto it = graph.nodes.cbegin(); it != graph.nodes.cend(); ++it) {
        if (finitePoint(it->pos) && !std::binary_search(leftOut.cbegin(), leftOut.cend(), &*it))
            staying.push_back(Staying{it->pos, it->size, it->label, it->showLabel});
    }
    // The spots of the nodes near the rings only: a run on a node of a large graph costs what
    // stands round it. Should a node not find room there, all of them count.
    const double half = plan.reach() + plan.largest.extent() + kPlacementGap;
    const QRectF near(centre.x() - half, centre.y() - half, 2 * half, 2 * half);
    if (finitePoint(centre)) {
        QVector<PlacedSpot> there;
        for (const Staying &s : staying) {
            // A bound of what the node covers from its size and the length of its label, every
            // character as wide as the widest and a row of its own; measured only when that
            // reaches the area.
            const double chars = double(s.label.size());
            const double bound = std::max({radiusForSize(s.size), chars * kOtherAdvance / 2.0 + kLabelMargin,
                                           radiusForSize(s.size) + NodeFootprint::kLabelTop
                                               + chars * kLabelRowHeight + 2 * kLabelMargin});
            if (s.pos.x() + bound < near.left() || s.pos.x() - bound > near.right()
                || s.pos.y() + bound < near.top() || s.pos.y() - bound > near.bottom())
                continue;
            const NodeFootprint footprint = nodeFootprint(s.size, s.label, s.showLabel);
            const double e = footprint.extent();
            if (near.intersects(QRectF(s.pos.x() - e, s.pos.y() - e, 2 * e, 2 * e)))
                there.append(PlacedSpot{s.pos, footprint});
        }
        OccupiedSpots spots(std::move(there), plan.largest);
        if (ringAround(graph, spots, centre, plan, moving, &near))
            return;
    }
    QVector<PlacedSpot> all(qsizetype(staying.size()));
    PlacedSpot *spot = all.data();
    for (const Staying &s : staying)
        *spot++ = PlacedSpot{s.pos, nodeFootprint(s.size, s.label, s.showLabel)};
    OccupiedSpots spots(std::move(all));
    ringAround(graph, spots, centre, plan, moving);
}
