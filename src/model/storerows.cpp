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

const char *const kNodeColumns = "id,label,type,shape,color,size,media_path,description,valid_start,valid_end,"
                                 "show_label,anchored,visible,hypothesis,x,y,geo_lat,geo_lon";
const char *const kEdgeColumns = "id,src,dst,label,show_label,hypothesis,type,direction,description,"
                                 "valid_start,valid_end,color,width,visible";
const char *const kMediaColumns = "name,file,description,tags,date,author,sha256";
const char *const kInsertNodeSql =
    "INSERT INTO nodes(id,label,type,shape,color,size,media_path,description,valid_start,valid_end,"
    "show_label,anchored,visible,hypothesis,x,y,geo_lat,geo_lon) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
const char *const kInsertEdgeSql =
    "INSERT INTO edges(id,src,dst,label,show_label,hypothesis,type,direction,description,valid_start,"
    "valid_end,color,width,visible) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
const char *const kInsertMediaSql =
    "INSERT INTO node_medias(node_id,name,file,description,tags,date,author,sha256) VALUES(?,?,?,?,?,?,?,?)";
const char *const kUpdateNodeSql =
    "UPDATE nodes SET label=?,type=?,shape=?,color=?,size=?,media_path=?,description=?,valid_start=?,"
    "valid_end=?,show_label=?,anchored=?,visible=?,hypothesis=?,x=?,y=?,geo_lat=?,geo_lon=? WHERE id=?";
const char *const kUpdateEdgeSql =
    "UPDATE edges SET src=?,dst=?,label=?,show_label=?,hypothesis=?,type=?,direction=?,description=?,"
    "valid_start=?,valid_end=?,color=?,width=?,visible=? WHERE id=?";
const char *const kCreateLinksSql =
    "CREATE TABLE IF NOT EXISTS node_links(node_id TEXT PRIMARY KEY, is_link INTEGER, path TEXT, "
    "FOREIGN KEY(node_id) REFERENCES nodes(id) ON DELETE CASCADE)";

// Indexes of the attributes of one owner to write, the first of each (key, value) pair.
QVarLengthArray<qsizetype, 16> distinctAttributes(const QList<Attribute> &attrs)
{
    QVarLengthArray<qsizetype, 16> kept;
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


bool rowFlag(const QSqlQuery &query, int column)
{
    return query.value(column).toInt() != 0;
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

struct VariantRow
{
    QVariantList values;
    void text(const QString &v) { values.append(v); }
    void integer(qint64 v) { values.append(int(v)); }
    void real(double v) { values.append(v); }
    void optionalReal(const std::optional<double> &v) { values.append(v ? QVariant(*v) : QVariant()); }
};

// Binds texts to a prepared query of the Qt driver, from the parameter `column` on.
struct QueryRow
{
    QSqlQuery &query;
    int column;
    void text(const QString &v) { query.bindValue(column++, v); }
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

bool RowBinder::exec(QString *error)
{
    column_ = 0;
    if (statement_.exec())
        return true;
    setError(error, statement_.errorText());
    return false;
}

bool prepareStoreStatement(SqliteStatement &statement, QString *error)
{
    if (statement.isValid())
        return true;
    setError(error, statement.errorText());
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
        query.addBindValue(value);
    return execStoreQuery(query, error);
}

bool databaseHasTable(const QSqlDatabase &db, const QString &name)
{
    QSqlQuery query(db);
    return execStoreSql(query, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"), {name},
                        nullptr)
           && query.next();
}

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
    if (!isBlankText(attr.id))
        return attr.id;
    // Name-based: the owner and the (key, value) pair, distinct within an owner.
    static const QUuid space(QStringLiteral("{6f1c2d4e-8a3b-4c5d-9e7f-0a1b2c3d4e5f}"));
    const QString name = ownerId + QChar(0x1f) + attr.key + QChar(0x1f) + attr.value;
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces);
}

QString AttributeRowIds::take(const QString &ownerId, const Attribute &attr)
{
    QString id = storedAttributeId(ownerId, attr);
    if (used_.contains(id))
        id = newRecordId();
    used_.insert(id);
    return id;
}

QList<Attribute> edgeAttributeRows(const Edge &edge)
{
    if (!edge.attrs.isEmpty() || edge.attrMap.isEmpty())
        return edge.attrs;
    QList<Attribute> rows;
    rows.reserve(edge.attrMap.size());
    for (auto it = edge.attrMap.cbegin(); it != edge.attrMap.cend(); ++it)
        rows.append(Attribute{QString(), it.key(), it.value().toString()});
    return rows;
}

bool writeAttributeRows(QSqlQuery &insert, AttributeRowIds *ids, const QString &ownerId,
                        const QList<Attribute> &attrs, QString *error)
{
    for (qsizetype i : distinctAttributes(attrs)) {
        const Attribute &attr = attrs.at(i);
        insert.bindValue(0, ids ? ids->take(ownerId, attr) : storedAttributeId(ownerId, attr));
        insert.bindValue(1, ownerId);
        insert.bindValue(2, attr.key);
        insert.bindValue(3, attr.value);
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

bool writeAttributeRows(SqliteStatement &insert, AttributeRowIds *ids, const QString &ownerId,
                        const QList<Attribute> &attrs, QString *error)
{
    for (qsizetype i : distinctAttributes(attrs)) {
        const Attribute &attr = attrs.at(i);
        QString id = ids ? ids->take(ownerId, attr) : storedAttributeId(ownerId, attr);
        insert.bindText(1, id);
        insert.bindText(2, ownerId);
        insert.bindText(3, attr.key);
        insert.bindText(4, attr.value);
        bool written = insert.exec();
        // As above: an id taken elsewhere gives a new one.
        if (written && !ids && insert.changes() == 0) {
            id = newRecordId();
            insert.bindText(1, id);
            written = insert.exec();
        }
        if (!written) {
            setError(error, insert.errorText());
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
    // The node's folder is made by the first file copied into it.
    return files.store(node.mediaPath, nodeFilesDir(files.projectDir(), node.id), stored, error);
}

QString nodeFilesDir(const QString &projectDir, const QString &nodeId)
{
    return QDir(projectDir).filePath(QStringLiteral("nodes/") + nodeFolderName(nodeId));
}

QString storedMediaChecksum(const QString &stored, const QString &projectDir)
{
    return stored.isEmpty() ? QString() : rememberedFileSha256(resolveProjectPath(stored, projectDir));
}

bool writeNodeMediaRows(QSqlQuery &insert, const Node &node, const QList<Media> &medias,
                        ProjectFiles &files, QString *error)
{
    const QString mediasDir = nodeFilesDir(files.projectDir(), node.id) + QStringLiteral("/medias");
    QString stored;
    for (const Media &media : medias) {
        if (!files.store(media.file.trimmed(), mediasDir, &stored, error))
            return false;
        const QString checksum = storedMediaChecksum(stored, files.projectDir());
        insert.bindValue(0, node.id);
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
        const QString groupId = node.id.trimmed();
        if (groupId.isEmpty() || !graph.nodes.contains(groupId))
            continue;
        QSet<QString> written;
        for (const QString &listed : node.groupMembers) {
            const QString memberId = listed.trimmed();
            if (memberId.isEmpty() || memberId == groupId || written.contains(memberId))
                continue;
            const auto member = graph.nodes.constFind(memberId);
            if (member == graph.nodes.cend())
                continue;
            written.insert(memberId);
            if (!row(groupId, memberId, member->parentGroup == groupId ? member->groupOffset : QPointF()))
                return;
        }
    }
}

bool hasInvestigationLink(const Node &node)
{
    return node.isInvestigationLink || !node.investigationPath.isEmpty();
}
