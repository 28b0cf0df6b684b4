#include "projectplacement.h"

#include "sqlitestatement.h"
#include "storerows.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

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

ProjectPlacement::ProjectPlacement(const QString &dbPath)
    : path_(dbPath)
{
}

double ProjectPlacement::rightOf(const Entry &entry)
{
    return entry.pos.x() + std::max(entry.footprint.radius, entry.footprint.labelWidth / 2.0);
}

void ProjectPlacement::drop(const QString &id)
{
    const auto it = entries_.constFind(id);
    if (it == entries_.cend())
        return;
    const double right = rightOf(*it);
    spots_.release(it->pos, it->footprint);
    all_.erase({right, id});
    linked_.erase({right, id});
    entries_.erase(it);
}

void ProjectPlacement::put(const QString &id, const Entry &entry)
{
    bool linked = false;
    const auto it = entries_.constFind(id);
    if (it != entries_.cend()) {
        linked = linked_.count({rightOf(*it), id}) > 0;
        drop(id);
    }
    entries_.insert(id, entry);
    spots_.take(entry.pos, entry.footprint);
    all_.insert({rightOf(entry), id});
    if (linked)
        linked_.insert({rightOf(entry), id});
}

bool ProjectPlacement::load(const QSqlDatabase &db, QString *error)
{
    loaded_ = false;
    entries_.clear();
    all_.clear();
    linked_.clear();
    ++reads_;
    auto failed = [&](const SqliteStatement &statement) {
        if (error)
            *error = statement.errorText();
        entries_.clear();
        all_.clear();
        linked_.clear();
        return false;
    };
    // The ends of the relations, each through its own index (no table row is read).
    QSet<QString> linked;
    for (const char *sql : {"SELECT DISTINCT src FROM edges", "SELECT DISTINCT dst FROM edges"}) {
        SqliteStatement ends(db, sql);
        while (ends.next())
            linked.insert(rowText(ends, 0));
        if (!ends.isValid() || ends.failed())
            return failed(ends);
    }
    // A missing coordinate or size is 0, a missing show-label flag false, as the whole load
    // reads them; a later row of an id replaces an earlier one.
    SqliteStatement nodes(db, "SELECT id, x, y, size, label, show_label FROM nodes");
    while (nodes.next()) {
        const QString id = rowText(nodes, 0);
        entries_.insert(id, Entry{QPointF(rowReal(nodes, 1), rowReal(nodes, 2)),
                                  nodeFootprint(rowReal(nodes, 3), rowText(nodes, 4), rowFlag(nodes, 5))});
    }
    if (!nodes.isValid() || nodes.failed())
        return failed(nodes);
    QVector<PlacedSpot> placed;
    placed.reserve(entries_.size());
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        placed.append(PlacedSpot{it->pos, it->footprint});
        all_.insert({rightOf(*it), it.key()});
        if (linked.contains(it.key()))
            linked_.insert({rightOf(*it), it.key()});
    }
    spots_ = OccupiedSpots(placed);
    loaded_ = true;
    return true;
}

bool ProjectPlacement::spotFor(const QSqlDatabase &db, const NodeFootprint &footprint, QPointF *spot, QString *error)
{
    // Read before the project is: a commit made while it is read shows at the next look.
    const DatabaseStamp now = DatabaseStamp::read(path_);
    if (!loaded_ || now != stamp_) {
        if (!load(db, error))
            return false;
        stamp_ = now;
    }
    // The rightmost node that still has relations: those that lost theirs since they were
    // seen leave the list as they are met.
    std::optional<QPointF> edge;
    while (!linked_.empty()) {
        const auto top = std::prev(linked_.end());
        const QString id = top->second;
        SqliteStatement hasRelations(db, "SELECT EXISTS(SELECT 1 FROM edges WHERE src = ?1) OR "
                                         "EXISTS(SELECT 1 FROM edges WHERE dst = ?1)");
        hasRelations.bindText(1, id);
        if (!hasRelations.next()) {
            if (error)
                *error = hasRelations.errorText();
            return false;
        }
        if (hasRelations.integer(0) != 0) {
            edge = QPointF(top->first, entries_.value(id).pos.y());
            break;
        }
        linked_.erase(top);
    }
    if (!edge && !all_.empty()) {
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
        if (!after.nodes.contains(it.key()))
            drop(it.key());
    }
    for (auto it = after.nodes.cbegin(); it != after.nodes.cend(); ++it) {
        const auto old = before.nodes.constFind(it.key());
        if (old != before.nodes.cend() && old->pos == it->pos && old->size == it->size && old->label == it->label
            && old->showLabel == it->showLabel)
            continue;
        put(it.key(), Entry{it->pos, nodeFootprint(*it)});
    }
    for (auto it = after.edges.cbegin(); it != after.edges.cend(); ++it) {
        const auto old = before.edges.constFind(it.key());
        if (old != before.edges.cend() && old->src == it->src && old->dst == it->dst)
            continue;
        for (const QString &end : {it->src, it->dst}) {
            const auto entry = entries_.constFind(end);
            if (entry != entries_.cend())
                linked_.insert({rightOf(*entry), end});
        }
    }
}
