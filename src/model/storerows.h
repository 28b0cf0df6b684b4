#pragma once

#include "graph.h"
#include "projectpaths.h"
#include "recordids.h"
#include "sqlitestatement.h"
#include "sqlvalues.h"
#include "storetable.h"

#include <QCoreApplication>
#include <QSet>
#include <QString>
#include <QStringEncoder>
#include <QVarLengthArray>
#include <QVariantList>

#include <cmath>
#include <functional>

class ProjectFiles;
class QSqlDatabase;
class QSqlQuery;

// The rows of the graph tables as the project store writes and reads them, in one place for the
// whole-graph save and load and the record-level reads and writes, so that both give the same
// rows.

// The side table of investigation links; made by the first write that needs it, so that
// opening an older project changes nothing in it.
extern const char *const kCreateLinksSql;

// The values of a node's row in the column order of nodesTable(), with its main image stored as
// `storedMediaPath`, given to `out`: text(QString, a null one for NULL), integer(qint64), real(double),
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

// The values of a relation's row in the column order of edgesTable().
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

// The values of a media's row from "name" to "author" (the columns of nodeMediasTable() between
// the node's id and the checksum), with its file stored as `storedFile`.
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

// Writes rows of one table through one statement made from the table's column list: an insert
// (values in column order), an insert that leaves out a row whose key is taken, or an update
// (every column but the first, then the first, which goes to "WHERE id=?"). A row is given
// value by value in column order (nodeRow, edgeRow); exec() refuses one that gave another
// number of values than the table has columns, where SQLite would write NULL for a value left
// out or each value after a missing one into the column before its own.
//
// An insert may take `rows` rows per run of its statement ("VALUES (...),(...)"): exec() then
// runs it once every `rows` rows, and the rows of a run are written together. A statement run
// costs SQLite as much as the row it writes (its cursors opened and closed): a large save writes
// its rows that way, the last rows of a table through a binder of one row (binderFor()).
class RowBinder
{
public:
    enum Kind { Insert, InsertOrIgnore, Update };

    RowBinder(const QSqlDatabase &db, const StoreTable &table, Kind kind = Insert, int rows = 1);
    RowBinder(const RowBinder &) = delete;
    RowBinder &operator=(const RowBinder &) = delete;

    // False with the driver's text when the statement did not compile.
    bool prepared(QString *error) const;
    // The values of the row, in column order. Texts are kept until the row has run.
    void text(const QString &value);
    void integer(qint64 value);
    void real(double value);
    void optionalReal(const std::optional<double> &value);
    // Ends the row given since the last exec(); runs the statement once it holds `rows` rows.
    bool exec(QString *error);
    // Rows per run of the statement.
    int rows() const { return rows_; }
    // Rows the last run wrote (fewer than its rows when an insert left some out).
    int changes() const { return statement_.changes(); }
    // Whether the last exec() ran the statement (the end of a run).
    bool ran() const { return ran_; }

private:
    // The 1-based parameter of the next value; 0 past the last column of the row.
    int nextParameter();

    SqliteStatement statement_;
    const StoreTable &table_;
    bool idLast_;
    int rows_;
    // Values given for the current row, rows of the current run already ended.
    int given_ = 0;
    int row_ = 0;
    bool ran_ = false;
    QStringEncoder utf8_;
    // The texts of the run as bound: UTF-8, or the text itself when it does not encode (a lone
    // surrogate, which SqliteStatement::bindText writes as U+FFFD).
    QVarLengthArray<QByteArray, 18> held_;
    QVarLengthArray<QString, 18> heldUtf16_;
};

// `full` for the rows of a table that fill whole runs of it, `single` for the rest: the row
// `index` of `count`.
inline RowBinder &binderFor(RowBinder &full, RowBinder &single, qsizetype index, qsizetype count)
{
    return index < count - count % full.rows() ? full : single;
}

// Column readers of a row, for the Qt driver's queries and SQLite's own statements alike.
inline QString rowText(const QSqlQuery &query, int column) { return textOf(query, column); }
double rowReal(const QSqlQuery &query, int column);
bool rowIsNull(const QSqlQuery &query, int column);
// An integer column as SQLite reads it (a real's integer part, held within the range).
qint64 rowInteger(const QSqlQuery &query, int column);
// An integer flag column as a bool.
bool rowFlag(const QSqlQuery &query, int column);
inline QString rowText(const SqliteStatement &row, int column) { return row.text(column); }
inline double rowReal(const SqliteStatement &row, int column) { return row.real(column); }
inline bool rowIsNull(const SqliteStatement &row, int column) { return row.isNull(column); }
inline bool rowFlag(const SqliteStatement &row, int column) { return row.integer(column) != 0; }

// A real column that places or sizes something drawn: a value no drawing can hold (1e999, which
// SQLite keeps as an infinite real, or the text 'nan') reads as a failed conversion, 0 as NULL.
template<typename Row>
double rowDrawableReal(const Row &row, int column)
{
    const double value = rowReal(row, column);
    return std::isfinite(value) ? value : 0.0;
}

template<typename Row>
std::optional<double> rowOptionalReal(const Row &row, int column)
{
    if (rowIsNull(row, column))
        return std::nullopt;
    return rowReal(row, column);
}

// A node from the columns of nodesTable() starting at `first`; paths resolved against the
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
    node.size = rowDrawableReal(row, c + 5);
    node.mediaPath = resolveProjectPath(rowText(row, c + 6), projectDir);
    node.description = rowText(row, c + 7);
    node.validity.start = dateFromIsoText(rowText(row, c + 8));
    node.validity.end = dateFromIsoText(rowText(row, c + 9));
    node.showLabel = rowFlag(row, c + 10);
    node.anchored = rowFlag(row, c + 11);
    node.visible = rowFlag(row, c + 12);
    node.hypothesis = rowFlag(row, c + 13);
    node.pos = QPointF(rowDrawableReal(row, c + 14), rowDrawableReal(row, c + 15));
    node.geoLat = rowOptionalReal(row, c + 16);
    node.geoLon = rowOptionalReal(row, c + 17);
    return node;
}

// A relation from the columns of edgesTable() starting at `first`.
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
    media.id = newRecordId();
    return media;
}

// Statement helpers writing the driver's text into `error` on failure.
bool prepareStoreSql(QSqlQuery &query, const char *statement, QString *error);
bool execStoreQuery(QSqlQuery &query, QString *error);
// Prepares, binds `values` in order and executes.
bool execStoreSql(QSqlQuery &query, const QString &statement, const QVariantList &values, QString *error);

// A reading statement with its texts bound in order, whose rows give texts as the database holds
// them (a query of the driver reads them through SQLite's UTF-16 side, which turns U+FFFE and
// U+FFFF into U+FFFD).
class StoreQuery : public SqliteStatement
{
public:
    StoreQuery(const QSqlDatabase &db, const QByteArray &sql, const QStringList &texts = {});
    // True, with the driver's text in `error`, when the statement did not compile or a row
    // could not be read.
    bool failedWith(QString *error) const;

private:
    QStringList texts_;
};

bool isBlankText(const QString &text);

// Whether the database has a table of that name.
bool databaseHasTable(const QSqlDatabase &db, const QString &name);

// The row id a save gives the attribute `attr` of the record `ownerId`: its own, or for an
// attribute without one (made by an import, the assistant, ...) an id derived from the owner,
// the key and the value, the same at every save: a later save finds the row unchanged instead
// of writing it again under a new id.
QString storedAttributeId(const QString &ownerId, const Attribute &attr);
// The id derived from the owner, the key and the value (storedAttributeId's for `occurrence` 1);
// further occurrences give other ids, the same for the same row wherever it is read.
QString derivedAttributeId(const QString &ownerId, const Attribute &attr, int occurrence);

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
// order, each row with the id the save gives it (storedAttributeId).
QList<Attribute> edgeAttributeRows(const Edge &edge);

// The indexes of the attributes of one owner that a save writes: the first of each exact
// (key, value) pair, as the table allows one row per owner, key and value.
QVarLengthArray<qsizetype, 16> distinctAttributes(const QList<Attribute> &attrs);

// One attribute row a save writes: its owner's id and the attribute, both in the graph.
struct AttributeRow
{
    const QString *owner;
    const Attribute *attr;
};
// Appends the attribute rows of one owner: the first of each (key, value) pair (distinctAttributes).
void appendAttributeRows(QList<AttributeRow> &rows, const QString &ownerId, const QList<Attribute> &attrs);

// Inserts the attribute rows of one owner with `insert` ("INSERT INTO ..._attrs(id,owner,k,v)"
// prepared), one row per distinct (key, value) pair. With `ids`, row ids come from it; without,
// `insert` is an "INSERT OR IGNORE" and a row whose id is taken is written again under a new one.
bool writeAttributeRows(QSqlQuery &insert, AttributeRowIds *ids, const QString &ownerId,
                        const QList<Attribute> &attrs, QString *error);
bool writeAttributeRows(RowBinder &insert, AttributeRowIds *ids, const QString &ownerId,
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
