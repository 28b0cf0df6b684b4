#pragma once

#include <QHash>
#include <QRectF>

#include <functional>
#include <limits>
#include <vector>

class QGraphicsItem;

// Where an item sits in an ItemGrid. Kept by the item itself, so that the grid finds and moves
// it without a lookup.
struct GridEntry
{
    QGraphicsItem *item = nullptr;
    // The extent indexed, in scene coordinates.
    QRectF rect;
    // Order of entry into the grid: among equal z values, the later drawn over the earlier.
    quint32 order = 0;
    mutable quint32 mark = 0;
    // The grid's generation when entered: an entry of an older one is not in the grid.
    quint32 generation = 0;
    // Level of its cells, or kFarLevel for the list of far or huge items.
    qint8 level = -1;
    // Place in the list of each of its (up to four) cells, or in the far list.
    qint32 places[4] = {-1, -1, -1, -1};
};

// A spatial index of items by their extent: a few levels of square cells, each four times the
// side of the one below. An item goes to the level whose cells are at least its size, so it is
// listed in at most four cells, and its removal costs a constant time whatever the number of
// items. Finding the items of an area costs the cells it meets and the items listed there.
class ItemGrid
{
public:
    static constexpr qint8 kFarLevel = 127;

    // Whether the entries are those of the items: false once invalidated, until filled again.
    bool isValid() const { return valid_; }
    // Forgets every entry at once (the entries in the items are left as they are, out of date).
    void invalidate();
    // Starts a new generation after invalidate(), to be filled with insert().
    void startFilling();

    // Entries of the grid's current generation are in it.
    bool contains(const GridEntry &entry) const;
    void insert(GridEntry &entry, QGraphicsItem *item, const QRectF &rect);
    void remove(GridEntry &entry);
    // Moves an entry to a new extent; false when the extent is the same.
    bool move(GridEntry &entry, const QRectF &rect);

    // Calls `visit` once for each entry whose extent meets `area`, in no particular order.
    // With `maxSide`, only entries whose extent is no wider and no taller than that are sure to
    // be visited: the levels of larger ones are passed over (some larger ones may still come).
    void visit(const QRectF &area, const std::function<void(const GridEntry &)> &visit,
               double maxSide = std::numeric_limits<double>::infinity()) const;

    // Puts found entries in the order they entered the grid.
    void sortByOrder(std::vector<const GridEntry *> &entries) const;

    int size() const { return count_; }
    // A rectangle holding every extent entered since the grid was filled (it does not shrink
    // as items leave); null when empty.
    QRectF bounds() const { return bounds_; }

private:
    static double cellSide(int level);
    static quint64 cellKey(int level, qint64 cx, qint64 cy);
    // The level of an extent, or kFarLevel; fills the first cell's coordinates.
    static int levelOf(const QRectF &rect, qint64 *cx0, qint64 *cy0, qint64 *cx1, qint64 *cy1);
    void place(GridEntry &entry);

    QHash<quint64, std::vector<GridEntry *>> cells_;
    std::vector<GridEntry *> far_;
    QRectF bounds_;
    quint32 generation_ = 1;
    quint32 nextOrder_ = 0;
    mutable quint32 mark_ = 0;
    int count_ = 0;
    bool valid_ = false;
};
