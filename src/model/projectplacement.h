#pragma once

#include "graph.h"
#include "nodeplacement.h"

#include <QHash>
#include <QPointF>
#include <QSet>
#include <QString>

#include <optional>
#include <set>
#include <utility>

class QSqlDatabase;
class SqliteStatement;

// What a project database file looks like from outside: the change counter SQLite raises at
// every commit (the journal is a rollback journal), the file's size, its times. Two equal
// stamps: nothing was committed to the file in between, by anyone.
struct DatabaseStamp
{
    quint32 changeCounter = 0;
    qint64 size = -1;
    qint64 modifiedMs = 0;
    qint64 bornMs = 0;
    bool valid = false;

    // Reads the stamp of the database file; not valid when it cannot be read.
    static DatabaseStamp read(const QString &path);
    bool operator==(const DatabaseStamp &other) const;
    bool operator!=(const DatabaseStamp &other) const { return !(*this == other); }
};

// Where nodes created through the REST API without a position go in one project, kept
// between requests. A new node goes on the right of the rightmost node that has relations, where
// only what reaches that far right can stand in its way: the nodes are read by a bound of the
// right end of what they cover, at first the few that reach farthest, after another writer's
// commit those that reach as far as the edge the last placement went beside (one pass over the
// node table, no sorting), and further while none of those read has relations. No spot of the
// other nodes is kept. What is read is kept up to date as the writes of this process land
// (noteWrite), with what is known of which nodes have relations. Another writer (the window's
// save, a script component, another process) changes the file's stamp, and the next placement
// reads the project again. Not for more than one thread at a time.
class ProjectPlacement
{
public:
    explicit ProjectPlacement(const QString &dbPath);

    // spotBesideGraph (nodeplacement.h) for a new node of `footprint` without relations, among
    // the nodes of the project as `db` (a connection on the database) holds it. False with the
    // driver's text when a read fails.
    bool spotFor(const QSqlDatabase &db, const NodeFootprint &footprint, QPointF *spot, QString *error = nullptr);

    // A write of this process committed, as one transaction, the change from `before` to
    // `after` (the records a request read and left); `stampBefore` is the file's stamp read
    // before the write's work began. What is kept follows the change when nothing else was
    // committed meanwhile; otherwise it is read again at the next placement.
    void noteWrite(const Graph &before, const Graph &after, const DatabaseStamp &stampBefore);

    // How many times the project was read: the first time, then after each commit of another
    // writer (for the tests).
    int reads() const { return reads_; }

private:
    struct Entry
    {
        QPointF pos;
        NodeFootprint footprint;
    };
    using ByRight = std::set<std::pair<double, QString>>;

    // Reads the `limit` nodes that may reach farthest right (all of them when there are fewer).
    bool readRightmost(const QSqlDatabase &db, qint64 limit, QString *error);
    // Reads every node that may reach `least` or farther right.
    bool readReaching(const QSqlDatabase &db, double least, QString *error);
    // Keeps the nodes of the rows (`lastReach`: how far the last row's may reach); the number of
    // rows, -1 when the read failed.
    qint64 keep(SqliteStatement &nodes, double *lastReach, QString *error);
    void put(const QString &id, const Entry &entry);
    void drop(const QString &id);
    static double rightOf(const Entry &entry);

    QString path_;
    DatabaseStamp stamp_;
    bool loaded_ = false;
    int reads_ = 0;
    // Every node whose right end lies beyond `floor_` is among the entries (-inf: every node).
    double floor_ = 0;
    // How many nodes a read past all of those read asks for (grown at each).
    qint64 limit_ = 0;
    // The right end of the edge the last placement went beside (none: no node had relations).
    std::optional<double> lastEdge_;
    OccupiedSpots spots_;
    QHash<QString, Entry> entries_;
    // The entries by the right end of what they cover.
    ByRight all_;
    // Nodes known to have no relation (found so, or created so by a write of this process): the
    // others are asked about, rightmost first, when a placement needs the rightmost that has.
    QSet<QString> unlinked_;
};
