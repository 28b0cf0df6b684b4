/*
 * Shared helpers of the project store for writing and reading SQLite rows. Attribute rows are made
 * distinct and given stable ids, node images and medias are copied into the project folder, and
 * group membership rows are walked. Result columns are read back as typed values. RowBinder binds
 * values column by column into one prepared statement that inserts `rows` rows per run, and it
 * only executes once a run is full, so every row must be bound in full before each exec. Texts
 * bound through QSqlQuery pass through utf16BoundText, while RowBinder binds UTF-8 when the text
 * converts and the UTF-16 text otherwise.
 */
#include "storerows.h"

#include "filedigest.h"
#include "projectfiles.h"
#include "projectpaths.h"
#include "recordids.h"
#include "sqlvalues.h"
#include "storeerrors.h"

#include <QDir>
#include <QPair>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVarLengthArray>

// node_id is the key, so each node has at most one row, and the cascade removes that row with its
// node.
const char *const kCreateLinksSql =
    "CREATE TABLE IF NOT EXISTS node_links(node_id TEXT PRIMARY KEY, is_link INTEGER, path TEXT, "
    "FOREIGN KEY(node_id) REFERENCES nodes(id) ON DELETE CASCADE)";

// Indexes of the attributes of one owner to write, the first of each (key, value) pair.
QVarLengthArray<qsizetype, 16> distinctAttributes(const QList<Attribute> &attrs)
{
    QVarLengthArray<qsizetype, 16> kept;
    // Up to 16 attributes, a pairwise scan of the indexes kept so far is used; above that, a set
    // of (key, value) pairs. Both keep the list's order and the first index of each pair: keys a,
    // b, a with values 1, 2, 1 give indexes 0 and 1.
    constexpr qsizetype scanLimit = 16;
    if (attrs.size() <= scanLimit) {
        for (qsizetype i = 0; i < attrs.size(); ++i) {
            bool seen = false;
            for (qsizetype j : kept) {
                if (attrs.at(j).key == attrs.at(i).key && attrs.at(j).value == attrs.at(i).value) {
                    seen = true;
                    break;
                }
            }
            if (!seen)
                kept.append(i);
        }
        return kept;
    }
    QSet<QPair<QString, QString>> seen;
    seen.reserve(attrs.size());
    for (qsizetype i = 0; i < attrs.size(); ++i) {
        const auto pair = qMakePair(attrs.at(i).key, attrs.at(i).value);
        if (!seen.contains(pair)) {
            seen.insert(pair);
            kept.append(i);
        }
    }
    return kept;
}


qint64 rowInteger(const QSqlQuery &query, int column)
{
    const QVariant value = query.value(column);
    // As SQLite reads a real as an integer; Qt's own conversion of a real beyond the range of
    // its integers (1e300 in a project file) would be undefined.
    if (value.typeId() == QMetaType::Double)
        return SqliteStatement::integerOfReal(value.toDouble());
    return value.toLongLong();
}

bool rowFlag(const QSqlQuery &query, int column)
{
    return rowInteger(query, column) != 0;
}

double rowReal(const QSqlQuery &query, int column)
{
    return query.value(column).toDouble();
}

bool rowIsNull(const QSqlQuery &query, int column)
{
    return query.value(column).isNull();
}

namespace {

// Collects a row's values into a list, in the order that nodeRow or edgeRow gives them.
struct VariantRow
{
    QVariantList values;
    void text(const QString &v) { values.append(v); }
    void integer(qint64 v) { values.append(int(v)); }
    void real(double v) { values.append(v); }
    // A missing real is stored as a null QVariant, which binds as SQL NULL.
    void optionalReal(const std::optional<double> &v) { values.append(v ? QVariant(*v) : QVariant()); }
};

// Binds texts to a prepared query of the Qt driver, from the parameter `column` on.
struct QueryRow
{
    QSqlQuery &query;
    int column;
    // column advances after each text, so successive calls fill successive parameters, and the
    // caller reads it afterwards to bind what follows.
    void text(const QString &v) { query.bindValue(column++, utf16BoundText(v)); }
};

} // namespace

QVariantList nodeRowValues(const Node &node, const QString &storedMediaPath)
{
    VariantRow row;
    row.values.reserve(18);
    nodeRow(row, node, storedMediaPath);
    return row.values;
}

QVariantList edgeRowValues(const Edge &edge)
{
    VariantRow row;
    row.values.reserve(14);
    edgeRow(row, edge);
    return row.values;
}

namespace {

// The statement of a binder: `rows` rows per run for an insert.
QByteArray binderSql(const StoreTable &table, RowBinder::Kind kind, int rows)
{
    // An update always covers a single row.
    if (kind == RowBinder::Update)
        return table.updateSql();
    QByteArray sql = kind == RowBinder::InsertOrIgnore ? table.insertOrIgnoreSql() : table.insertSql();
    // A run that fails part-way keeps the rows before (OR FAIL) rather than taking them back
    // (the default, ABORT): the write fails and is rolled back whole anyway, and SQLite then
    // keeps no journal of its own for each run, which would copy every page the run touches.
    if (kind == RowBinder::Insert && rows > 1)
        sql.replace("INSERT INTO", "INSERT OR FAIL INTO");
    // Repeats the VALUES tuple once for each extra row. Example: "INSERT INTO t(a,b) VALUES(?,?)"
    // with 3 rows becomes "... VALUES(?,?),(?,?),(?,?)", because mid starts at the tuple's opening
    // parenthesis.
    const QByteArray values = sql.mid(sql.lastIndexOf("VALUES(") + 6);
    for (int row = 1; row < rows; ++row)
        sql += ',' + values;
    return sql;
}

} // namespace

// A row count below 1 is taken as 1, and an update always binds one row with its id placed last.
// held_ and heldUtf16_ have one slot per parameter of the run, so each bound text keeps its own
// buffer until that parameter is bound again.
RowBinder::RowBinder(const QSqlDatabase &db, const StoreTable &table, Kind kind, int rows)
    : statement_(db, binderSql(table, kind, kind == Update ? 1 : std::max(rows, 1)).constData()),
      table_(table), idLast_(kind == Update), rows_(kind == Update ? 1 : std::max(rows, 1)),
      utf8_(QStringConverter::Utf8, QStringConverter::Flag::Stateless),
      held_(table.columnCount() * rows_), heldUtf16_(table.columnCount() * rows_)
{
}

bool RowBinder::prepared(QString *error) const
{
    if (statement_.isValid())
        return true;
    setError(error, statement_.errorText());
    return false;
}

// Maps the n-th value given for the current row to its 1-based SQL parameter. Values beyond the
// column count map to 0 and are dropped, but given_ still counts them, so exec refuses that row.
// For an update with 5 columns, values 0 to 4 go to parameters 5, 1, 2, 3, 4. For an insert with 4
// columns, value 1 of row 2 goes to parameter 2*4+1+1 = 10.
int RowBinder::nextParameter()
{
    const int column = given_++;
    const int columns = table_.columnCount();
    if (column >= columns)
        return 0;
    if (idLast_)
        return column == 0 ? columns : column;
    return row_ * columns + column + 1;
}

void RowBinder::text(const QString &value)
{
    const int parameter = nextParameter();
    if (!parameter)
        return;
    // A null QString binds SQL NULL, which is kept apart from an empty text.
    if (value.isNull()) {
        statement_.bindNull(parameter);
        return;
    }
    QByteArray &bytes = held_[parameter - 1];
    // requiredSpace is an upper bound; the end pointer returned by the encoder gives the real
    // length.
    bytes.resize(utf8_.requiredSpace(value.size()));
    const char *end = utf8_.appendToBuffer(bytes.data(), value);
    if (!utf8_.hasError()) {
        statement_.bindUtf8(parameter, bytes.constData(), end - bytes.constData());
        return;
    }
    // When the encoder reports an error, for example on a lone surrogate, its state is reset for
    // the next text and the UTF-16 copy is bound instead.
    utf8_.resetState();
    heldUtf16_[parameter - 1] = value;
    statement_.bindText(parameter, heldUtf16_[parameter - 1]);
}

void RowBinder::integer(qint64 value)
{
    if (const int parameter = nextParameter())
        statement_.bindInteger(parameter, value);
}

void RowBinder::real(double value)
{
    if (const int parameter = nextParameter())
        statement_.bindReal(parameter, value);
}

void RowBinder::optionalReal(const std::optional<double> &value)
{
    if (const int parameter = nextParameter()) {
        if (value)
            statement_.bindReal(parameter, *value);
        else
            statement_.bindNull(parameter);
    }
}

bool RowBinder::exec(QString *error)
{
    const int given = given_;
    // given_ is reset whatever the outcome, so the next row always starts again at its first
    // column.
    given_ = 0;
    ran_ = false;
    if (given != table_.columnCount()) {
        // The rows of the run so far are dropped with it: the write fails.
        row_ = 0;
        setError(error, QCoreApplication::translate("SqlProjectStore",
                                                    "Ligne de la table %1 incomplète: %2 valeur(s) pour %3 "
                                                    "colonne(s). Rien n’a été écrit (erreur interne de Kalvio).")
                            .arg(QLatin1String(table_.name()))
                            .arg(given)
                            .arg(table_.columnCount()));
        return false;
    }
    // Until the run holds rows_ rows, exec returns true without touching the database, and ran_
    // tells whether this call executed. With rows_ 3, the first two calls only count and the third
    // runs the statement.
    if (++row_ < rows_)
        return true;
    row_ = 0;
    ran_ = true;
    if (statement_.exec())
        return true;
    setError(error, statement_.errorText());
    return false;
}

bool prepareStoreSql(QSqlQuery &query, const char *statement, QString *error)
{
    if (query.prepare(QString::fromLatin1(statement)))
        return true;
    setError(error, query.lastError().text());
    return false;
}

bool execStoreQuery(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    setError(error, query.lastError().text());
    return false;
}

bool execStoreSql(QSqlQuery &query, const QString &statement, const QVariantList &values, QString *error)
{
    if (!query.prepare(statement)) {
        setError(error, query.lastError().text());
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value.typeId() == QMetaType::QString ? QVariant(utf16BoundText(value.toString())) : value);
    return execStoreQuery(query, error);
}

StoreQuery::StoreQuery(const QSqlDatabase &db, const QByteArray &sql, const QStringList &texts)
    : SqliteStatement(db, sql.constData()), texts_(texts)
{
    // The texts are bound to parameters 1 to n in list order, from the copy kept in texts_.
    for (qsizetype i = 0; i < texts_.size(); ++i)
        bindText(int(i) + 1, texts_.at(i));
}

bool StoreQuery::failedWith(QString *error) const
{
    // Reports a statement that failed to prepare just like one that failed while running, and
    // writes its error text either way.
    if (isValid() && !failed())
        return false;
    setError(error, errorText());
    return true;
}

bool databaseHasTable(const QSqlDatabase &db, const QString &name)
{
    QSqlQuery query(db);
    // No error is passed on: a query that fails reads the same as a table that is missing.
    return execStoreSql(query, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"), {name},
                        nullptr)
           && query.next();
}

// An empty text counts as blank.
bool isBlankText(const QString &text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

QString storedAttributeId(const QString &ownerId, const Attribute &attr)
{
    // A blank id, such as spaces only, is replaced by the derived id of the first occurrence, so
    // the same attributes saved twice get the same ids.
    if (!isBlankText(attr.id))
        return attr.id;
    return derivedAttributeId(ownerId, attr, 1);
}

QString derivedAttributeId(const QString &ownerId, const Attribute &attr, int occurrence)
{
    // Name-based: the owner and the (key, value) pair, distinct within an owner; the first
    // occurrence's name is the one files already hold.
    static const QUuid space(QStringLiteral("{6f1c2d4e-8a3b-4c5d-9e7f-0a1b2c3d4e5f}"));
    // U+001F separates the parts, so owner "a" with key "bc" and owner "ab" with key "c" give
    // different names. Only occurrences after the first add their number, and the name-based UUID
    // turns the same name into the same id every time.
    QString name = ownerId + QChar(0x1f) + attr.key + QChar(0x1f) + attr.value;
    if (occurrence > 1)
        name += QChar(0x1f) + QString::number(occurrence);
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces);
}

QString AttributeRowIds::take(const QString &ownerId, const Attribute &attr)
{
    QString id = storedAttributeId(ownerId, attr);
    // An id already given out by this same set gets a fresh random id instead, and used_ records
    // every id it hands out, fresh ones included.
    if (used_.contains(id))
        id = newRecordId();
    used_.insert(id);
    return id;
}

QList<Attribute> edgeAttributeRows(const Edge &edge)
{
    // The attrs list wins whenever it has rows. Only an edge that has nothing but attrMap gets
    // rows built from the map, with each value turned into text by toString.
    if (!edge.attrs.isEmpty() || edge.attrMap.isEmpty())
        return edge.attrs;
    QList<Attribute> rows;
    rows.reserve(edge.attrMap.size());
    for (auto it = edge.attrMap.cbegin(); it != edge.attrMap.cend(); ++it) {
        Attribute row{QString(), it.key(), it.value().toString()};
        // The id the save gives the row: the same rows every time, for the editors as for the file.
        row.id = storedAttributeId(edge.id, row);
        rows.append(row);
    }
    return rows;
}

bool writeAttributeRows(QSqlQuery &insert, AttributeRowIds *ids, const QString &ownerId,
                        const QList<Attribute> &attrs, QString *error)
{
    for (qsizetype i : distinctAttributes(attrs)) {
        const Attribute &attr = attrs.at(i);
        // Parameters 0 to 3 are the id, the owner, the key and the value, in that order.
        insert.bindValue(0, utf16BoundText(ids ? ids->take(ownerId, attr) : storedAttributeId(ownerId, attr)));
        insert.bindValue(1, utf16BoundText(ownerId));
        insert.bindValue(2, utf16BoundText(attr.key));
        insert.bindValue(3, utf16BoundText(attr.value));
        if (!execStoreQuery(insert, error))
            return false;
        // Without `ids`, an id in use elsewhere leaves the row out ("INSERT OR IGNORE"): it gets
        // a new one. The owner's (key, value) pairs are distinct and its old rows gone, so the id
        // is what the row collided on.
        if (!ids && insert.numRowsAffected() == 0) {
            insert.bindValue(0, newRecordId());
            if (!execStoreQuery(insert, error))
                return false;
        }
    }
    return true;
}

void appendAttributeRows(QList<AttributeRow> &rows, const QString &ownerId, const QList<Attribute> &attrs)
{
    // Each row holds pointers to ownerId and to the attribute, so both must outlive the rows list.
    for (qsizetype i : distinctAttributes(attrs))
        rows.append({&ownerId, &attrs.at(i)});
}

bool writeAttributeRows(RowBinder &insert, AttributeRowIds *ids, const QString &ownerId,
                        const QList<Attribute> &attrs, QString *error)
{
    for (qsizetype i : distinctAttributes(attrs)) {
        const Attribute &attr = attrs.at(i);
        const QString id = ids ? ids->take(ownerId, attr) : storedAttributeId(ownerId, attr);
        // Binds the four columns in table order; it is bound again in full for a retry, because a
        // RowBinder run needs every column.
        auto bindRow = [&](const QString &rowId) {
            insert.text(rowId);
            insert.text(ownerId);
            insert.text(attr.key);
            insert.text(attr.value);
        };
        bindRow(id);
        if (!insert.exec(error))
            return false;
        // As above: an id taken elsewhere gives a new one.
        if (!ids && insert.changes() == 0) {
            bindRow(newRecordId());
            if (!insert.exec(error))
                return false;
        }
    }
    return true;
}

bool storeNodeImage(ProjectFiles &files, const Node &node, QString *stored, QString *error)
{
    // Most nodes have none: their folder's path is not even worked out.
    if (node.mediaPath.isEmpty()) {
        *stored = node.mediaPath;
        return true;
    }
    // files.store copies the image under the node's own folder and writes into `stored` the path
    // to save.
    return files.store(node.mediaPath, nodeFilesDir(files.projectDir(), node.id), stored, error);
}

QString nodeFilesDir(const QString &projectDir, const QString &nodeId)
{
    // The folder is named by nodeFolderName, not by the raw id.
    return QDir(projectDir).filePath(QStringLiteral("nodes/") + nodeFolderName(nodeId));
}

QString storedMediaChecksum(const QString &stored, const QString &projectDir)
{
    // An empty stored path gives an empty checksum and nothing is hashed.
    return stored.isEmpty() ? QString() : rememberedFileSha256(resolveProjectPath(stored, projectDir));
}

bool writeNodeMediaRows(QSqlQuery &insert, const Node &node, const QList<Media> &medias,
                        ProjectFiles &files, QString *error)
{
    const QString mediasDir = nodeFilesDir(files.projectDir(), node.id) + QStringLiteral("/medias");
    QString stored;
    for (const Media &media : medias) {
        // The media's file path is trimmed before storing, and `stored` is reused from one media
        // to the next.
        if (!files.store(media.file.trimmed(), mediasDir, &stored, error))
            return false;
        const QString checksum = storedMediaChecksum(stored, files.projectDir());
        insert.bindValue(0, utf16BoundText(node.id));
        // The node id goes in parameter 0, mediaRow fills the parameters from 1 on, and the
        // checksum takes the parameter left in row.column.
        QueryRow row{insert, 1};
        mediaRow(row, media, stored);
        insert.bindValue(row.column, checksum);
        if (!execStoreQuery(insert, error))
            return false;
    }
    return true;
}

void forEachGroupRow(const Graph &graph,
                     const std::function<bool(const QString &groupId, const QString &memberId, QPointF offset)> &row)
{
    for (const Node &node : graph.nodes) {
        if (!node.isGroup)
            continue;
        // Only a group whose trimmed id is itself a key of graph.nodes gets rows.
        const QString groupId = node.id.trimmed();
        if (groupId.isEmpty() || !graph.nodes.contains(groupId))
            continue;
        QSet<QString> written;
        for (const QString &listed : node.groupMembers) {
            const QString memberId = listed.trimmed();
            // Members are trimmed, and empty ids, the group itself, repeats and ids not in the
            // graph are skipped.
            if (memberId.isEmpty() || memberId == groupId || written.contains(memberId))
                continue;
            const auto member = graph.nodes.constFind(memberId);
            if (member == graph.nodes.cend())
                continue;
            written.insert(memberId);
            // The offset is passed only when the member's parentGroup is this group, and a zero
            // point otherwise. A false from the callback stops the whole walk, not only this
            // group.
            if (!row(groupId, memberId, member->parentGroup == groupId ? member->groupOffset : QPointF()))
                return;
        }
    }
}

bool hasInvestigationLink(const Node &node)
{
    // Either the flag or a non-empty investigation path makes the node count as a link.
    return node.isInvestigationLink || !node.investigationPath.isEmpty();
}
