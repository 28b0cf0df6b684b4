#pragma once

#include "graph.h"

#include <QCoreApplication>
#include <QSet>
#include <QString>
#include <QVariantList>

class ProjectFiles;
class QSqlQuery;

// The rows of the graph tables as the project store writes and reads them, in one place for the
// whole-graph save and load and the record-level reads and writes, so that both give the same
// rows.

// Columns of the table "nodes" (18) and "edges" (14), in schema order.
extern const char *const kNodeColumns;
extern const char *const kEdgeColumns;
extern const char *const kMediaColumns;
// The inserts of one row of "nodes" (with nodeRowValues), "edges" (edgeRowValues) and
// "node_medias" (node_id then kMediaColumns).
extern const char *const kInsertNodeSql;
extern const char *const kInsertEdgeSql;
extern const char *const kInsertMediaSql;
// The side table of investigation links; made by the first write that needs it, so that
// opening an older project changes nothing in it.
extern const char *const kCreateLinksSql;

// The values of a node's row in column order, with its main image stored as `storedMediaPath`.
QVariantList nodeRowValues(const Node &node, const QString &storedMediaPath);
// A node from the columns of kNodeColumns starting at `first`; paths resolved against the
// project folder. Fields without a column keep their defaults.
Node nodeFromRow(const QSqlQuery &query, int first, const QString &projectDir);

QVariantList edgeRowValues(const Edge &edge);
Edge edgeFromRow(const QSqlQuery &query, int first);

// A media from "name,file,description,tags,date,author,sha256" starting at `first`.
Media mediaFromRow(const QSqlQuery &query, int first, const QString &projectDir);

// Statement helpers writing the driver's text into `error` on failure.
bool prepareStoreSql(QSqlQuery &query, const char *statement, QString *error);
bool execStoreQuery(QSqlQuery &query, QString *error);
// Prepares, binds `values` in order and executes.
bool execStoreSql(QSqlQuery &query, const QString &statement, const QVariantList &values, QString *error);

bool isBlankText(const QString &text);
// An integer flag column as a bool.
bool rowFlag(const QSqlQuery &query, int column);

// Row ids of one attribute table for one write. Copies of a record (a pasted or cloned node)
// keep the ids of their attributes; the second use of an id gets a fresh one instead of
// failing the whole save on the primary key.
class AttributeRowIds
{
public:
    explicit AttributeRowIds(qsizetype expected) { used_.reserve(expected); }
    QString take(const Attribute &attr);

private:
    QSet<QString> used_;
};

// Inserts the attribute rows of one owner with `insert` ("INSERT INTO ..._attrs(id,owner,k,v)"
// prepared): an exact (key, value) repeat is written once, as the table allows one row per
// owner, key and value.
bool writeAttributeRows(QSqlQuery &insert, AttributeRowIds &ids, const QString &ownerId,
                        const QList<Attribute> &attrs, QString *error);

// Inserts the media rows of `node` with `insert` (node_medias prepared with its eight columns),
// each file put into the node's "medias" folder by `files`, with its checksum computed from the
// stored file.
bool writeNodeMediaRows(QSqlQuery &insert, const Node &node, const QList<Media> &medias,
                        ProjectFiles &files, QString *error);
// The folder of a node's files: "nodes/<folder name of the id>" in the project folder.
QString nodeFilesDir(const QString &projectDir, const QString &nodeId);
