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
const char *const kCreateLinksSql =
    "CREATE TABLE IF NOT EXISTS node_links(node_id TEXT PRIMARY KEY, is_link INTEGER, path TEXT, "
    "FOREIGN KEY(node_id) REFERENCES nodes(id) ON DELETE CASCADE)";

namespace {

QVariant storedReal(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

std::optional<double> rowOptionalReal(const QSqlQuery &query, int column)
{
    const QVariant v = query.value(column);
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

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

} // namespace

bool rowFlag(const QSqlQuery &query, int column)
{
    return query.value(column).toInt() != 0;
}

QVariantList nodeRowValues(const Node &node, const QString &storedMediaPath)
{
    return {node.id,
            node.label,
            node.type,
            shapeName(node.shape),
            colorToHexRgb(node.color),
            node.size,
            storedMediaPath,
            node.description,
            dateToIsoText(node.validity.start),
            dateToIsoText(node.validity.end),
            int(node.showLabel),
            int(node.anchored),
            int(node.visible),
            int(node.hypothesis),
            node.pos.x(),
            node.pos.y(),
            storedReal(node.geoLat),
            storedReal(node.geoLon)};
}

Node nodeFromRow(const QSqlQuery &query, int first, const QString &projectDir)
{
    const int c = first;
    Node node;
    node.id = textOf(query, c);
    node.label = textOf(query, c + 1);
    node.type = textOf(query, c + 2);
    node.shape = shapeFromName(textOf(query, c + 3));
    node.color = colorFromText(textOf(query, c + 4));
    node.size = query.value(c + 5).toDouble();
    node.mediaPath = resolveProjectPath(textOf(query, c + 6), projectDir);
    node.description = textOf(query, c + 7);
    node.validity.start = dateFromIsoText(textOf(query, c + 8));
    node.validity.end = dateFromIsoText(textOf(query, c + 9));
    node.showLabel = rowFlag(query, c + 10);
    node.anchored = rowFlag(query, c + 11);
    node.visible = rowFlag(query, c + 12);
    node.hypothesis = rowFlag(query, c + 13);
    node.pos = QPointF(query.value(c + 14).toDouble(), query.value(c + 15).toDouble());
    node.geoLat = rowOptionalReal(query, c + 16);
    node.geoLon = rowOptionalReal(query, c + 17);
    return node;
}

QVariantList edgeRowValues(const Edge &edge)
{
    return {edge.id,
            edge.src,
            edge.dst,
            edge.label,
            int(edge.showLabel),
            int(edge.hypothesis),
            edge.type,
            directionName(edge.direction),
            edge.description,
            dateToIsoText(edge.validity.start),
            dateToIsoText(edge.validity.end),
            colorToHexRgb(edge.color),
            edge.width,
            int(edge.visible)};
}

Edge edgeFromRow(const QSqlQuery &query, int first)
{
    const int c = first;
    Edge edge;
    edge.id = textOf(query, c);
    edge.src = textOf(query, c + 1);
    edge.dst = textOf(query, c + 2);
    edge.label = textOf(query, c + 3);
    edge.showLabel = rowFlag(query, c + 4);
    edge.hypothesis = rowFlag(query, c + 5);
    edge.type = textOf(query, c + 6);
    edge.direction = directionFromName(textOf(query, c + 7));
    edge.description = textOf(query, c + 8);
    edge.validity.start = dateFromIsoText(textOf(query, c + 9));
    edge.validity.end = dateFromIsoText(textOf(query, c + 10));
    edge.color = colorFromText(textOf(query, c + 11));
    edge.width = query.value(c + 12).toDouble();
    edge.visible = rowFlag(query, c + 13);
    return edge;
}

Media mediaFromRow(const QSqlQuery &query, int first, const QString &projectDir)
{
    Media media;
    media.name = textOf(query, first);
    media.file = resolveProjectPath(textOf(query, first + 1), projectDir);
    media.description = textOf(query, first + 2);
    media.tags = textOf(query, first + 3);
    media.date = dateFromIsoText(textOf(query, first + 4));
    media.author = textOf(query, first + 5);
    media.sha256 = textOf(query, first + 6);
    return media;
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

bool isBlankText(const QString &text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

QString AttributeRowIds::take(const Attribute &attr)
{
    QString id = isBlankText(attr.id) ? newRecordId() : attr.id;
    if (used_.contains(id))
        id = newRecordId();
    used_.insert(id);
    return id;
}

bool writeAttributeRows(QSqlQuery &insert, AttributeRowIds &ids, const QString &ownerId,
                        const QList<Attribute> &attrs, QString *error)
{
    for (qsizetype i : distinctAttributes(attrs)) {
        const Attribute &attr = attrs.at(i);
        insert.bindValue(0, ids.take(attr));
        insert.bindValue(1, ownerId);
        insert.bindValue(2, attr.key);
        insert.bindValue(3, attr.value);
        if (!execStoreQuery(insert, error))
            return false;
    }
    return true;
}

QString nodeFilesDir(const QString &projectDir, const QString &nodeId)
{
    return QDir(projectDir).filePath(QStringLiteral("nodes/") + nodeFolderName(nodeId));
}

bool writeNodeMediaRows(QSqlQuery &insert, const Node &node, const QList<Media> &medias,
                        ProjectFiles &files, QString *error)
{
    const QString mediasDir = nodeFilesDir(files.projectDir(), node.id) + QStringLiteral("/medias");
    QString stored;
    for (const Media &media : medias) {
        if (!files.store(media.file.trimmed(), mediasDir, &stored, error))
            return false;
        const QString checksum =
            stored.isEmpty() ? QString() : fileSha256(resolveProjectPath(stored, files.projectDir()));
        insert.bindValue(0, node.id);
        insert.bindValue(1, media.name);
        insert.bindValue(2, stored);
        insert.bindValue(3, media.description);
        insert.bindValue(4, media.tags);
        insert.bindValue(5, dateToIsoText(media.date));
        insert.bindValue(6, media.author);
        insert.bindValue(7, checksum);
        if (!execStoreQuery(insert, error))
            return false;
    }
    return true;
}
