#pragma once

#include "graph.h"
#include "projectpaths.h"
#include "sqlitestatement.h"
#include "sqlvalues.h"

#include <QCoreApplication>
#include <QSet>
#include <QString>
#include <QVarLengthArray>
#include <QVariantList>

#include <functional>

class ProjectFiles;
class QSqlDatabase;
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
// The updates of every column but the id of one row, the id bound last.
extern const char *const kUpdateNodeSql;
extern const char *const kUpdateEdgeSql;
// The side table of investigation links; made by the first write that needs it, so that
// opening an older project changes nothing in it.
extern const char *const kCreateLinksSql;

// The values of a node's row in column order, with its main image stored as `storedMediaPath`,
// given to `out`: text(QString, a null one for NULL), integer(qint64), real(double),
// optionalReal(std::optional<double>, NULL when unset).
template<typename Out>
void nodeRow(Out &out, const Node &node, const QString &storedMediaPath)
{
    out.text(node.id);
    out.text(node.label);
    out.text(node.type);
    out.text(shapeName(node.shape));
    out.text(colorToHexRgb(node.color));
    out.real(node.size);
    out.text(storedMediaPath);
    out.text(node.description);
    out.text(dateToIsoText(node.validity.start));
    out.text(dateToIsoText(node.validity.end));
    out.integer(node.showLabel);
    out.integer(node.anchored);
    out.integer(node.visible);
    out.integer(node.hypothesis);
    out.real(node.pos.x());
    out.real(node.pos.y());
    out.optionalReal(node.geoLat);
    out.optionalReal(node.geoLon);
}

template<typename Out>
void edgeRow(Out &out, const Edge &edge)
{
    out.text(edge.id);
    out.text(edge.src);
    out.text(edge.dst);
    out.text(edge.label);
    out.integer(edge.showLabel);
    out.integer(edge.hypothesis);
    out.text(edge.type);
    out.text(directionName(edge.direction));
    out.text(edge.description);
    out.text(dateToIsoText(edge.validity.start));
    out.text(dateToIsoText(edge.validity.end));
    out.text(colorToHexRgb(edge.color));
    out.real(edge.width);
    out.integer(edge.visible);
}

// The values of a media's row from "name" to "author" (kMediaColumns without its checksum), with
// its file stored as `storedFile`.
template<typename Out>
void mediaRow(Out &out, const Media &media, const QString &storedFile)
{
    out.text(media.name);
    out.text(storedFile);
    out.text(media.description);
    out.text(media.tags);
    out.text(dateToIsoText(media.date));
    out.text(media.author);
}

// The same rows as variants, as the Qt driver binds them.
QVariantList nodeRowValues(const Node &node, const QString &storedMediaPath);
QVariantList edgeRowValues(const Edge &edge);

// Binds the values of one row to a prepared insert (columns in order) or update (every column
// but the first, then the first: the id goes to "WHERE id=?"), keeping the texts until it runs.
class RowBinder
{
public:
    RowBinder(SqliteStatement &statement, bool idLast, int columns)
        : statement_(statement), idLast_(idLast), columns_(columns)
    {
    }
    void text(const QString &value)
    {
        held_[column_] = value;
        statement_.bindText(parameter(), held_[column_]);
        ++column_;
    }
    void integer(qint64 value) { statement_.bindInteger(parameter(), value), ++column_; }
    void real(double value) { statement_.bindReal(parameter(), value), ++column_; }
    void optionalReal(const std::optional<double> &value)
    {
        if (value)
            statement_.bindReal(parameter(), *value);
        else
            statement_.bindNull(parameter());
        ++column_;
    }
    // Runs the statement with the row bound; ready for the next row.
    bool exec(QString *error);

private:
    int parameter() const { return idLast_ ? (column_ == 0 ? columns_ : column_) : column_ + 1; }

    SqliteStatement &statement_;
    bool idLast_;
    int columns_;
    int column_ = 0;
    QString held_[24];
};

// Column readers of a row, for the Qt driver's queries and SQLite's own statements alike.
inline QString rowText(const QSqlQuery &query, int column) { return textOf(query, column); }
double rowReal(const QSqlQuery &query, int column);
bool rowIsNull(const QSqlQuery &query, int column);
// An integer flag column as a bool.
bool rowFlag(const QSqlQuery &query, int column);
inline QString rowText(const SqliteStatement &row, int column) { return row.text(column); }
inline double rowReal(const SqliteStatement &row, int column) { return row.real(column); }
inline bool rowIsNull(const SqliteStatement &row, int column) { return row.isNull(column); }
inline bool rowFlag(const SqliteStatement &row, int column) { return row.integer(column) != 0; }

template<typename Row>
std::optional<double> rowOptionalReal(const Row &row, int column)
{
    if (rowIsNull(row, column))
        return std::nullopt;
    return rowReal(row, column);
}

// A node from the columns of kNodeColumns starting at `first`; paths resolved against the
// project folder. Fields without a column keep their defaults.
template<typename Row>
Node nodeFromRow(const Row &row, int first, const QString &projectDir)
{
    const int c = first;
    Node node;
    node.id = rowText(row, c);
    node.label = rowText(row, c + 1);
    node.type = rowText(row, c + 2);
    node.shape = shapeFromName(rowText(row, c + 3));
    node.color = colorFromText(rowText(row, c + 4));
    node.size = rowReal(row, c + 5);
    node.mediaPath = resolveProjectPath(rowText(row, c + 6), projectDir);
    node.description = rowText(row, c + 7);
    node.validity.start = dateFromIsoText(rowText(row, c + 8));
    node.validity.end = dateFromIsoText(rowText(row, c + 9));
    node.showLabel = rowFlag(row, c + 10);
    node.anchored = rowFlag(row, c + 11);
    node.visible = rowFlag(row, c + 12);
    node.hypothesis = rowFlag(row, c + 13);
    node.pos = QPointF(rowReal(row, c + 14), rowReal(row, c + 15));
    node.geoLat = rowOptionalReal(row, c + 16);
    node.geoLon = rowOptionalReal(row, c + 17);
    return node;
}

// A relation from the columns of kEdgeColumns starting at `first`.
template<typename Row>
Edge edgeFromRow(const Row &row, int first)
{
    const int c = first;
    Edge edge;
    edge.id = rowText(row, c);
    edge.src = rowText(row, c + 1);
    edge.dst = rowText(row, c + 2);
    edge.label = rowText(row, c + 3);
    edge.showLabel = rowFlag(row, c + 4);
    edge.hypothesis = rowFlag(row, c + 5);
    edge.type = rowText(row, c + 6);
    edge.direction = directionFromName(rowText(row, c + 7));
    edge.description = rowText(row, c + 8);
    edge.validity.start = dateFromIsoText(rowText(row, c + 9));
    edge.validity.end = dateFromIsoText(rowText(row, c + 10));
    edge.color = colorFromText(rowText(row, c + 11));
    edge.width = rowReal(row, c + 12);
    edge.visible = rowFlag(row, c + 13);
    return edge;
}

// A media from "name,file,description,tags,date,author,sha256" starting at `first`.
template<typename Row>
Media mediaFromRow(const Row &row, int first, const QString &projectDir)
{
    Media media;
    media.name = rowText(row, first);
    media.file = resolveProjectPath(rowText(row, first + 1), projectDir);
    media.description = rowText(row, first + 2);
    media.tags = rowText(row, first + 3);
    media.date = dateFromIsoText(rowText(row, first + 4));
    media.author = rowText(row, first + 5);
    media.sha256 = rowText(row, first + 6);
    return media;
}

// Prepares a statement of SQLite's own; false with the driver's text.
bool prepareStoreStatement(SqliteStatement &statement, QString *error);

// Statement helpers writing the driver's text into `error` on failure.
bool prepareStoreSql(QSqlQuery &query, const char *statement, QString *error);
bool execStoreQuery(QSqlQuery &query, QString *error);
// Prepares, binds `values` in order and executes.
bool execStoreSql(QSqlQuery &query, const QString &statement, const QVariantList &values, QString *error);

bool isBlankText(const QString &text);

// Whether the database has a table of that name.
bool databaseHasTable(const QSqlDatabase &db, const QString &name);

// The row id a save gives the attribute `attr` of the record `ownerId`: its own, or for an
// attribute without one (made by an import, the assistant, ...) an id derived from the owner,
// the key and the value, the same at every save: a later save finds the row unchanged instead
// of writing it again under a new id.
QString storedAttributeId(const QString &ownerId, const Attribute &attr);

// Row ids of one attribute table for one write. Copies of a record (a pasted or cloned node)
// keep the ids of their attributes; the second use of an id gets a fresh one instead of
// failing the whole save on the primary key.
class AttributeRowIds
{
public:
    explicit AttributeRowIds(qsizetype expected) { used_.reserve(expected); }
    QString take(const QString &ownerId, const Attribute &attr);

private:
    QSet<QString> used_;
};

// The attributes a save writes for a relation: its list, or when that is empty its map in key
// order, without row ids.
QList<Attribute> edgeAttributeRows(const Edge &edge);

// The indexes of the attributes of one owner that a save writes: the first of each exact
// (key, value) pair, as the table allows one row per owner, key and value.
QVarLengthArray<qsizetype, 16> distinctAttributes(const QList<Attribute> &attrs);

// Inserts the attribute rows of one owner with `insert` ("INSERT INTO ..._attrs(id,owner,k,v)"
// prepared), one row per distinct (key, value) pair. With `ids`, row ids come from it; without,
// `insert` is an "INSERT OR IGNORE" and a row whose id is taken is written again under a new one.
bool writeAttributeRows(QSqlQuery &insert, AttributeRowIds *ids, const QString &ownerId,
                        const QList<Attribute> &attrs, QString *error);
bool writeAttributeRows(SqliteStatement &insert, AttributeRowIds *ids, const QString &ownerId,
                        const QList<Attribute> &attrs, QString *error);

// The checksum a media row holds: the SHA-256 of the file its stored path names, NULL when
// there is none.
QString storedMediaChecksum(const QString &stored, const QString &projectDir);

// Inserts the media rows of `node` with `insert` (node_medias prepared with its eight columns),
// each file put into the node's "medias" folder by `files`, with its checksum computed from the
// stored file.
bool writeNodeMediaRows(QSqlQuery &insert, const Node &node, const QList<Media> &medias,
                        ProjectFiles &files, QString *error);
// The main image path a save stores for `node` (ProjectFiles::store into the node's folder).
bool storeNodeImage(ProjectFiles &files, const Node &node, QString *stored, QString *error);
// The folder of a node's files: "nodes/<folder name of the id>" in the project folder.
QString nodeFilesDir(const QString &projectDir, const QString &nodeId);

// The rows of "group_members" that hold the groups of `graph`, group by group, each member in
// the order of its group's list: ids trimmed, members that are no node, the group itself or a
// repeat left out; the offset is the member's own in the group it names, none in the others.
// `row` returns false to stop.
void forEachGroupRow(const Graph &graph,
                     const std::function<bool(const QString &groupId, const QString &memberId, QPointF offset)> &row);
// Whether the node has a row in "node_links".
bool hasInvestigationLink(const Node &node);
