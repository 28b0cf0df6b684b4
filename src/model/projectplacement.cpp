#include "projectplacement.h"

#include "sqlitestatement.h"
#include "storerows.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

DatabaseStamp DatabaseStamp::read(const QString &path)
{
    DatabaseStamp stamp;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return stamp;
    // The header's file change counter: four bytes, big-endian, at offset 24.
    const QByteArray header = file.read(28);
    if (header.size() < 28)
        return stamp;
    stamp.changeCounter = qFromBigEndian<quint32>(header.constData() + 24);
    const QFileInfo info(file);
    stamp.size = info.size();
    stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    const QDateTime born = info.birthTime();
    stamp.bornMs = born.isValid() ? born.toMSecsSinceEpoch() : 0;
    stamp.valid = true;
    return stamp;
}

bool DatabaseStamp::operator==(const DatabaseStamp &other) const
{
    return valid && other.valid && changeCounter == other.changeCounter && size == other.size
           && modifiedMs == other.modifiedMs && bornMs == other.bornMs;
}

namespace {

// Nodes read at first, when nothing is known of the project: in most projects one of the
// rightmost has relations. Reading a few hundred costs about what reading one does (the scan of
// the table is most of it).
constexpr qint64 kFirstRead = 256;

// A spot beside an edge keeps this much more from the nodes that end short of the edge than
// the search needs (see spotFor).
constexpr double kEdgeMargin = 1.0;

// How far right what a row's node covers may reach: x plus the radius of the shape (25 x
// |size|) plus half the label's width, every character of the label taken as wide as the
// widest for each byte of its text (a character takes a byte at least, whatever the encoding:
// the bound holds for text that is not valid UTF-8, a BLOB or a number too), less the label's
// margin (the same for every node: added when the rows are read). SQLite converts x and size
// as the typed reads do; a missing one gives no bound (NULL). Each operation is paid at every
// row of the table: the bound takes few.
QByteArray reachSql()
{
    return QByteArrayLiteral("SELECT id, x, y, size, label, show_label, x + ")
           + QByteArray::number(kWidestLabelAdvance / 2.0, 'g', 17)
           + " * COALESCE(LENGTH(CAST(label AS BLOB)), 0) + ABS(25.0 * size) AS reach FROM nodes ";
}

// The ?1 nodes that may reach farthest, those without a bound first.
const QByteArray &rightmostSql()
{
    static const QByteArray sql = reachSql() + "ORDER BY reach DESC NULLS FIRST LIMIT ?1";
    return sql;
}

// The nodes that may reach ?1 or farther, and those without a bound: one pass, no sorting.
const QByteArray &reachingSql()
{
    static const QByteArray sql = reachSql() + "WHERE (reach < ?1) IS NOT TRUE";
    return sql;
}

} // namespace

ProjectPlacement::ProjectPlacement(const QString &dbPath)
    : path_(dbPath)
{
}

double ProjectPlacement::rightOf(const Entry &entry)
{
    return entry.pos.x() + entry.footprint.halfWidth();
}

void ProjectPlacement::drop(const QString &id)
{
    const auto it = entries_.constFind(id);
    if (it == entries_.cend())
        return;
    spots_.release(it->pos, it->footprint);
    all_.erase({rightOf(*it), id});
    entries_.erase(it);
}

void ProjectPlacement::put(const QString &id, const Entry &entry)
{
    drop(id);
    entries_.insert(id, entry);
    spots_.take(entry.pos, entry.footprint);
    all_.insert({rightOf(entry), id});
}

bool ProjectPlacement::readRightmost(const QSqlDatabase &db, qint64 limit, QString *error)
{
    SqliteStatement nodes(db, rightmostSql().constData());
    nodes.bindInteger(1, limit);
    double last = 0;
    const qint64 rows = keep(nodes, &last, error);
    if (rows < 0)
        return false;
    // Every node left out reaches no farther right than the last one read.
    floor_ = rows < limit ? -std::numeric_limits<double>::infinity() : last;
    limit_ = limit;
    return true;
}

bool ProjectPlacement::readReaching(const QSqlDatabase &db, double least, QString *error)
{
    SqliteStatement nodes(db, reachingSql().constData());
    nodes.bindReal(1, least - kLabelMargin);
    const qint64 rows = keep(nodes, nullptr, error);
    if (rows < 0)
        return false;
    floor_ = least;
    limit_ = std::max(kFirstRead, rows);
    return true;
}

qint64 ProjectPlacement::keep(SqliteStatement &nodes, double *lastReach, QString *error)
{
    loaded_ = false;
    entries_.clear();
    all_.clear();
    // A missing coordinate or size, or one no drawing can hold, is 0, a missing show-label flag
    // false, as the whole load reads them. Which nodes have relations is asked when needed, of
    // the few on the right.
    qint64 rows = 0;
    while (nodes.next()) {
        ++rows;
        if (lastReach) {
            *lastReach = rowIsNull(nodes, 6) ? std::numeric_limits<double>::infinity()
                                             : rowReal(nodes, 6) + kLabelMargin;
        }
        entries_.insert(rowText(nodes, 0),
                        Entry{QPointF(rowDrawableReal(nodes, 1), rowDrawableReal(nodes, 2)),
                              nodeFootprint(rowDrawableReal(nodes, 3), rowText(nodes, 4), rowFlag(nodes, 5))});
    }
    if (!nodes.isValid() || nodes.failed()) {
        if (error)
            *error = nodes.errorText();
        entries_.clear();
        return -1;
    }
    QVector<PlacedSpot> placed;
    placed.reserve(entries_.size());
    std::vector<std::pair<double, QString>> byRight;
    byRight.reserve(size_t(entries_.size()));
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        placed.append(PlacedSpot{it->pos, it->footprint});
        byRight.emplace_back(rightOf(*it), it.key());
    }
    // Sorted first: the set is then built in one pass.
    std::sort(byRight.begin(), byRight.end());
    all_ = ByRight(byRight.cbegin(), byRight.cend());
    spots_ = OccupiedSpots(std::move(placed));
    loaded_ = true;
    return rows;
}

bool ProjectPlacement::spotFor(const QSqlDatabase &db, const NodeFootprint &footprint, QPointF *spot, QString *error)
{
    // Read before the project is: a commit made while it is read shows at the next look.
    const DatabaseStamp now = DatabaseStamp::read(path_);
    if (!loaded_ || now != stamp_) {
        ++reads_;
        unlinked_.clear();
        // Another writer seldom moves the edge: what reaches as far as it did is read in one
        // pass, and the edge is looked for among those as among any nodes read.
        const bool read = lastEdge_ ? readReaching(db, *lastEdge_ - 2 * kEdgeMargin, error)
                                    : readRightmost(db, kFirstRead, error);
        if (!read)
            return false;
        stamp_ = now;
    }
    // The rightmost node that has relations; those found without are noted as such. A spot is
    // looked for only on its right (spotBesideGraph), where a node that ends short of it cannot
    // be in the way: the nodes read are enough when it ends beyond every node left out.
    SqliteStatement hasRelations(db, "SELECT EXISTS(SELECT 1 FROM edges WHERE src = ?1) OR "
                                     "EXISTS(SELECT 1 FROM edges WHERE dst = ?2)");
    std::optional<QPointF> edge;
    for (;;) {
        for (auto it = all_.crbegin(); it != all_.crend() && !edge; ++it) {
            if (it->first <= floor_ + kEdgeMargin)
                break;
            const QString &id = it->second;
            if (unlinked_.contains(id))
                continue;
            hasRelations.bindText(1, id);
            hasRelations.bindText(2, id);
            if (!hasRelations.next()) {
                if (error)
                    *error = hasRelations.errorText();
                return false;
            }
            if (hasRelations.integer(0) != 0)
                edge = QPointF(it->first, entries_.value(id).pos.y());
            else
                unlinked_.insert(id);
            hasRelations.reset();
        }
        if (edge || floor_ == -std::numeric_limits<double>::infinity())
            break;
        // None of the nodes read has relations: more of them.
        if (!readRightmost(db, limit_ * 8, error))
            return false;
    }
    lastEdge_.reset();
    if (edge)
        lastEdge_ = edge->x();
    else if (!all_.empty()) {
        const auto top = std::prev(all_.end());
        edge = QPointF(top->first, entries_.value(top->second).pos.y());
    }
    *spot = edge ? spotBesideGraph(spots_, edge->x(), edge->y(), footprint) : QPointF(0, 0);
    return true;
}

void ProjectPlacement::noteWrite(const Graph &before, const Graph &after, const DatabaseStamp &stampBefore)
{
    if (!loaded_)
        return;
    // Only this write since the stamp the placement knows: one commit more.
    const DatabaseStamp now = DatabaseStamp::read(path_);
    if (stamp_ != stampBefore || !now.valid || now.changeCounter != stampBefore.changeCounter + 1) {
        loaded_ = false;
        return;
    }
    stamp_ = now;
    for (auto it = before.nodes.cbegin(); it != before.nodes.cend(); ++it) {
        if (!after.nodes.contains(it.key())) {
            drop(it.key());
            unlinked_.remove(it.key());
        }
    }
    for (auto it = after.nodes.cbegin(); it != after.nodes.cend(); ++it) {
        const auto old = before.nodes.constFind(it.key());
        // A node that is new has no relation but those of this write (below).
        if (old == before.nodes.cend())
            unlinked_.insert(it.key());
        else if (old->pos == it->pos && old->size == it->size && old->label == it->label
                 && old->showLabel == it->showLabel)
            continue;
        put(it.key(), Entry{it->pos, nodeFootprint(*it)});
    }
    // The ends of new or moved relations have relations now.
    for (auto it = after.edges.cbegin(); it != after.edges.cend(); ++it) {
        const auto old = before.edges.constFind(it.key());
        if (old != before.edges.cend() && old->src == it->src && old->dst == it->dst)
            continue;
        unlinked_.remove(it->src);
        unlinked_.remove(it->dst);
    }
}
