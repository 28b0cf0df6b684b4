/*
 * Indexes scene items by area on square cells at ten levels, each level's side four times the one
 * below. An item goes to the finest level whose side is at least its larger extent, into every
 * cell it touches, which is at most two by two; otherwise it goes to a far list. The GridEntry
 * records belong to the callers and the grid keeps pointers to them. Each entry stores its index
 * in each cell vector, so removal swaps it with the last. invalidate drops everything by bumping
 * the generation, startFilling makes the grid usable, insert, move and remove keep it current,
 * visit finds entries meeting an area, and sortByOrder restores insertion order.
 */
#include "itemgrid.h"

#include "model/finitegeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Side of the finest cells, in scene units: a few nodes each on a laid-out graph.
constexpr double kFinestSide = 256.0;
// The coarsest cell side is 256·4^9 = 67,108,864; anything larger goes to the far list.
constexpr int kLevels = 10;
// Cell coordinates fit in 28 bits and a sign: farther than this from the origin, an item goes to
// the far list (and so does any extent that is not a number).
constexpr double kReach = 6.0e10;
// Adding 2^28 makes every in-range cell index non-negative and under 2^29. At kReach a finest-cell
// index is about 234,375,000, inside ±268,435,456.
constexpr qint64 kCellOffset = qint64(1) << 28;

} // namespace

double ItemGrid::cellSide(int level)
{
    // Sides run 256, 1024, 4096 and so on, four times per level.
    return kFinestSide * double(qint64(1) << (2 * level));
}

quint64 ItemGrid::cellKey(int level, qint64 cx, qint64 cy)
{
    // Level from bit 58, x in bits 29 to 57, y in the low 29 bits; visit decodes keys the same
    // way.
    return (quint64(level) << 58) | (quint64(cx + kCellOffset) << 29) | quint64(cy + kCellOffset);
}

int ItemGrid::levelOf(const QRectF &rect, qint64 *cx0, qint64 *cy0, qint64 *cx1, qint64 *cy1)
{
    const double left = rect.left();
    const double top = rect.top();
    const double right = rect.right();
    const double bottom = rect.bottom();
    // Written as a negated test so that NaN, which fails every comparison, also goes far, as does
    // an inverted rect.
    if (!(left >= -kReach && right <= kReach && top >= -kReach && bottom <= kReach && left <= right
          && top <= bottom))
        return kFarLevel;
    const double size = std::max(right - left, bottom - top);
    for (int level = 0; level < kLevels; ++level) {
        const double side = cellSide(level);
        // The first level whose side covers the larger extent, so the item spans at most two cells
        // per axis. A 300×100 rect at (100,100) skips level 0 (256) and lands at level 1 (1024),
        // in cell (0,0) only.
        if (size > side)
            continue;
        *cx0 = qint64(std::floor(left / side));
        *cy0 = qint64(std::floor(top / side));
        *cx1 = qint64(std::floor(right / side));
        *cy1 = qint64(std::floor(bottom / side));
        return level;
    }
    return kFarLevel;
}

void ItemGrid::invalidate()
{
    bounds_ = QRectF();
    cells_.clear();
    far_.clear();
    count_ = 0;
    valid_ = false;
    // Entries keep their old generation, so contains turns false for all of them without touching
    // them; insert then does nothing until startFilling.
    ++generation_;
}

void ItemGrid::startFilling()
{
    invalidate();
    // Orders restart, so sortByOrder's table is sized by this fill only.
    nextOrder_ = 0;
    valid_ = true;
}

bool ItemGrid::contains(const GridEntry &entry) const
{
    // A level of -1 marks an entry removed within the current generation.
    return valid_ && entry.generation == generation_ && entry.level >= 0;
}

void ItemGrid::insert(GridEntry &entry, QGraphicsItem *item, const QRectF &rect)
{
    // Inserting twice is ignored. The grid keeps a pointer to `entry`, which must keep its address
    // until it is removed or the grid is invalidated.
    if (!valid_ || contains(entry))
        return;
    entry.item = item;
    entry.rect = rect;
    entry.order = nextOrder_++;
    entry.generation = generation_;
    place(entry);
    ++count_;
}

void ItemGrid::place(GridEntry &entry)
{
    qint64 cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    const int level = levelOf(entry.rect, &cx0, &cy0, &cx1, &cy1);
    entry.level = qint8(level);
    // Only finite rects widen bounds_, and nothing before invalidate shrinks it.
    if (finiteRect(entry.rect))
        bounds_ = bounds_.isNull() ? entry.rect : bounds_.united(entry.rect);
    if (level == kFarLevel) {
        entry.places[0] = qint32(far_.size());
        far_.push_back(&entry);
        return;
    }
    for (qint64 cy = cy0; cy <= cy1; ++cy) {
        for (qint64 cx = cx0; cx <= cx1; ++cx) {
            std::vector<GridEntry *> &cell = cells_[cellKey(level, cx, cy)];
            // Index within the 2×2 block: the second column adds 1 and the second row adds 2. Each
            // slot records where the entry sits in that cell's vector.
            entry.places[(cx - cx0) + 2 * (cy - cy0)] = qint32(cell.size());
            cell.push_back(&entry);
        }
    }
}

void ItemGrid::remove(GridEntry &entry)
{
    if (!contains(entry))
        return;
    if (entry.level == kFarLevel) {
        // Swap with the last far entry, then fix that entry's stored index.
        const qint32 at = entry.places[0];
        GridEntry *last = far_.back();
        far_[size_t(at)] = last;
        last->places[0] = at;
        far_.pop_back();
    } else {
        // The entries of one cell are all of its level: the last one's place in this cell
        // follows from its own first cell.
        const int level = entry.level;
        const double side = cellSide(level);
        // The cells are derived again from entry.rect, so it must still be the rectangle the entry
        // was placed with.
        const qint64 cx0 = qint64(std::floor(entry.rect.left() / side));
        const qint64 cy0 = qint64(std::floor(entry.rect.top() / side));
        const qint64 cx1 = qint64(std::floor(entry.rect.right() / side));
        const qint64 cy1 = qint64(std::floor(entry.rect.bottom() / side));
        for (qint64 cy = cy0; cy <= cy1; ++cy) {
            for (qint64 cx = cx0; cx <= cx1; ++cx) {
                const quint64 key = cellKey(level, cx, cy);
                const auto found = cells_.find(key);
                if (found == cells_.end())
                    continue;
                std::vector<GridEntry *> &cell = *found;
                const qint32 at = entry.places[(cx - cx0) + 2 * (cy - cy0)];
                GridEntry *last = cell.back();
                cell[size_t(at)] = last;
                const qint64 lx0 = qint64(std::floor(last->rect.left() / side));
                const qint64 ly0 = qint64(std::floor(last->rect.top() / side));
                // The last entry is of the same level and lies in this cell, so its offset from
                // its own first cell is 0 or 1 on each axis.
                last->places[(cx - lx0) + 2 * (cy - ly0)] = at;
                cell.pop_back();
                // Empty cells are erased, so cells_.size() counts occupied cells, as visit's cost
                // test needs.
                if (cell.empty())
                    cells_.erase(found);
            }
        }
    }
    entry.level = -1;
    --count_;
}

bool ItemGrid::move(GridEntry &entry, const QRectF &rect)
{
    if (!contains(entry) || entry.rect == rect)
        return false;
    // Order survives the removal and re-placing, so the entry still sorts where it first went in.
    const quint32 order = entry.order;
    remove(entry);
    entry.rect = rect;
    entry.order = order;
    entry.generation = generation_;
    place(entry);
    ++count_;
    return true;
}

void ItemGrid::visit(const QRectF &area, const std::function<void(const GridEntry &)> &visit, double maxSide) const
{
    if (!valid_ || count_ == 0)
        return;
    // mark_ records which entries this search has already met, so an entry stored in up to four
    // cells is visited once.
    if (++mark_ == 0) {
        // After four billion searches: the marks start again from clean entries.
        for (const std::vector<GridEntry *> &cell : cells_)
            for (GridEntry *e : cell)
                e->mark = 0;
        for (GridEntry *e : far_)
            e->mark = 0;
        mark_ = 1;
    }
    auto take = [&](const GridEntry *e) {
        if (e->mark == mark_)
            return;
        e->mark = mark_;
        // A closed test: an item whose right edge is 100 meets an area whose left edge is 100.
        if (e->rect.right() >= area.left() && e->rect.left() <= area.right()
            && e->rect.bottom() >= area.top() && e->rect.top() <= area.bottom())
            visit(*e);
    };
    for (const GridEntry *e : far_) {
        if (e->rect.width() <= maxSide && e->rect.height() <= maxSide)
            take(e);
    }

    // Far entries are done; only the grid's reach is left to search.
    const double left = std::max(area.left(), -kReach);
    const double top = std::max(area.top(), -kReach);
    const double right = std::min(area.right(), kReach);
    const double bottom = std::min(area.bottom(), kReach);
    if (!(left <= right && top <= bottom))
        return;
    struct Range
    {
        qint64 x0, y0, x1, y1;
    };
    Range ranges[kLevels];
    double lookups = 0;
    for (int level = 0; level < kLevels; ++level) {
        const double side = cellSide(level);
        // The items of a level are larger than the cells of the level below.
        if (level > 0 && cellSide(level - 1) >= maxSide) {
            // x0 > x1 leaves the range empty in both loops below.
            ranges[level] = {1, 1, 0, 0};
            continue;
        }
        // An item of this level reaches at most one cell beyond its first one: the cells
        // met by the area hold every item that meets it.
        ranges[level] = {qint64(std::floor(left / side)), qint64(std::floor(top / side)),
                         qint64(std::floor(right / side)), qint64(std::floor(bottom / side))};
        lookups += double(ranges[level].x1 - ranges[level].x0 + 1) * double(ranges[level].y1 - ranges[level].y0 + 1);
    }
    // Scan when the lookups outnumber the occupied cells. An area 100 finest cells on a side needs
    // 10,000 lookups at level 0 alone, more than a grid of 500 occupied cells.
    if (lookups > double(cells_.size())) {
        // A large area: one pass over the cells that hold anything.
        for (auto it = cells_.cbegin(); it != cells_.cend(); ++it) {
            const quint64 key = it.key();
            const int level = int(key >> 58);
            const qint64 cx = qint64((key >> 29) & ((quint64(1) << 29) - 1)) - kCellOffset;
            const qint64 cy = qint64(key & ((quint64(1) << 29) - 1)) - kCellOffset;
            const Range &r = ranges[level];
            if (cx < r.x0 || cx > r.x1 || cy < r.y0 || cy > r.y1)
                continue;
            for (const GridEntry *e : *it)
                take(e);
        }
        return;
    }
    for (int level = 0; level < kLevels; ++level) {
        const Range &r = ranges[level];
        for (qint64 cy = r.y0; cy <= r.y1; ++cy) {
            for (qint64 cx = r.x0; cx <= r.x1; ++cx) {
                const auto found = cells_.constFind(cellKey(level, cx, cy));
                if (found == cells_.cend())
                    continue;
                for (const GridEntry *e : *found)
                    take(e);
            }
        }
    }
}

void ItemGrid::sortByOrder(std::vector<const GridEntry *> &entries) const
{
    // Below 4096 entries a comparison sort is used; above, placing by order costs one slot per
    // order handed out since startFilling.
    if (entries.size() < 4096) {
        std::sort(entries.begin(), entries.end(),
                  [](const GridEntry *a, const GridEntry *b) { return a->order < b->order; });
        return;
    }
    // Many: placed by their order, which runs below nextOrder_, then gathered.
    std::vector<const GridEntry *> byOrder(nextOrder_, nullptr);
    for (const GridEntry *e : entries)
        byOrder[e->order] = e;
    entries.clear();
    for (const GridEntry *e : byOrder) {
        if (e)
            entries.push_back(e);
    }
}
