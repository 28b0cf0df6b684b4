#pragma once

#include "graph.h"
#include "rowids.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class SqlProjectStore;

// Record-level reads and writes of an open project store, for callers that touch a few records
// of a large project (the REST API): a read fetches the rows of one node, relation or media
// and nothing else; a write changes exactly the rows that a whole-graph save of the same change
// would (SqlProjectStore::saveGraph), in one transaction, with the same care for files
// (ProjectFiles): nothing the committed project names changes before the commit.
//
// A record read here equals the one a whole load gives (SqlProjectStore::loadGraph), group
// fields and investigation link included.
class ProjectRecords
{
public:
    ProjectRecords(SqlProjectStore &store, const QString &projectDir);

    // Reads: false with the driver's text when a query fails; the optional stays empty when
    // the project holds no such record.
    bool readNode(const QString &id, std::optional<Node> &node, QString *error = nullptr);
    bool readEdge(const QString &id, std::optional<Edge> &edge, QString *error = nullptr);
    // The first media, in the order of the rows, whose digest equals `sha256` whatever its case.
    bool findMediaByDigest(const QString &sha256, std::optional<QPair<QString, Media>> &found,
                           QString *error = nullptr);
    bool nodeExists(const QString &id, bool &exists, QString *error = nullptr);
    bool edgeExists(const QString &id, bool &exists, QString *error = nullptr);
    // The ids of the relations that start or end at the node.
    bool edgeIdsOf(const QString &nodeId, QStringList &ids, QString *error = nullptr);
    // The members of every group, as a whole load gives them (nodes that exist, in row order).
    bool readGroups(QHash<QString, QStringList> &members, QString *error = nullptr);
    // The node (relation) under which the project holds the attribute row `rowId`; empty when
    // none does.
    bool attributeOwner(AttributeTable table, const QString &rowId, QString &owner, QString *error = nullptr);

    // Writes the difference between `before` (records as read from the project) and `after`
    // (the same records changed) in one transaction: records only in `before` are deleted
    // (a node with its attributes, medias, link, memberships and relations), records only in
    // `after` inserted, and changed ones updated row by row. Membership rows of a group are
    // written for the members that `after` holds, so the caller reads every node a changed
    // group lists. No file is removed, but the folder of a deleted node ("nodes/<id>", with
    // everything in it) after the commit, unless a row still names a file inside it.
    bool writeChanges(const Graph &before, const Graph &after, QString *error = nullptr);

private:
    bool readNodeRows(const QString &id, std::optional<Node> &node, QString *error);
    bool readEdgeRows(const QString &id, std::optional<Edge> &edge, QString *error);

    SqlProjectStore &store_;
    QString projectDir_;
};
