#include "sqlprojectstore.h"

#include "filedigest.h"
#include "projectpaths.h"
#include "recordids.h"
#include "sqlvalues.h"
#include "storeerrors.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVarLengthArray>

namespace {

// The schema, in creation order. Every statement can run again on a complete database.
const char *const schemaStatements[] = {
    "CREATE TABLE IF NOT EXISTS nodes(id TEXT PRIMARY KEY, label TEXT, type TEXT, shape TEXT, "
    "color TEXT, size REAL, media_path TEXT, description TEXT, valid_start TEXT, valid_end TEXT, "
    "show_label INTEGER, anchored INTEGER, visible INTEGER, hypothesis INTEGER, x REAL, y REAL, "
    "geo_lat REAL, geo_lon REAL)",
    "CREATE TABLE IF NOT EXISTS node_attrs(id TEXT PRIMARY KEY, node_id TEXT, k TEXT, v TEXT, "
    "UNIQUE(node_id, k, v), FOREIGN KEY(node_id) REFERENCES nodes(id) ON DELETE CASCADE)",
    "CREATE TABLE IF NOT EXISTS node_medias(node_id TEXT, name TEXT, file TEXT, description TEXT, "
    "tags TEXT, date TEXT, author TEXT, sha256 TEXT, PRIMARY KEY(node_id, name), "
    "FOREIGN KEY(node_id) REFERENCES nodes(id) ON DELETE CASCADE)",
    "CREATE TABLE IF NOT EXISTS group_members(group_id TEXT NOT NULL, node_id TEXT NOT NULL, "
    "offset_x REAL NOT NULL DEFAULT 0, offset_y REAL NOT NULL DEFAULT 0, "
    "PRIMARY KEY(group_id, node_id), "
    "FOREIGN KEY(group_id) REFERENCES nodes(id) ON DELETE CASCADE, "
    "FOREIGN KEY(node_id) REFERENCES nodes(id) ON DELETE CASCADE)",
    "CREATE TABLE IF NOT EXISTS edges(id TEXT PRIMARY KEY, src TEXT, dst TEXT, label TEXT, "
    "show_label INTEGER, hypothesis INTEGER, type TEXT, direction TEXT, description TEXT, "
    "valid_start TEXT, valid_end TEXT, color TEXT, width REAL, visible INTEGER)",
    "CREATE TABLE IF NOT EXISTS edge_attrs(id TEXT PRIMARY KEY, edge_id TEXT, k TEXT, v TEXT, "
    "UNIQUE(edge_id, k, v), FOREIGN KEY(edge_id) REFERENCES edges(id) ON DELETE CASCADE)",
    "CREATE INDEX IF NOT EXISTS idx_edges_src ON edges(src)",
    "CREATE INDEX IF NOT EXISTS idx_edges_dst ON edges(dst)",
    "CREATE TABLE IF NOT EXISTS api_keys(key TEXT PRIMARY KEY, role TEXT NOT NULL, "
    "created_at TEXT NOT NULL, last_used TEXT)",
    "CREATE TABLE IF NOT EXISTS maps(id INTEGER PRIMARY KEY AUTOINCREMENT, file TEXT, uuid TEXT, "
    "label TEXT, description TEXT, x REAL, y REAL, rotation REAL, z REAL, w REAL, h REAL, "
    "anchored INTEGER, show_grid INTEGER, grid_step INTEGER, grid_width REAL, grid_color TEXT, "
    "anonymize INTEGER)",
    "CREATE TABLE IF NOT EXISTS shapes(id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT UNIQUE, "
    "kind TEXT, x REAL, y REAL, w REAL, h REAL, px REAL, py REAL, z REAL, rotation REAL, "
    "label TEXT, desc_html TEXT, fill TEXT, pen_color TEXT, pen_width REAL, locked INTEGER)",
    "CREATE TABLE IF NOT EXISTS scene_options(key TEXT PRIMARY KEY, value TEXT)",
};

// Investigation links (a node that opens another project) came after the schema above: the
// table is made by the first save, so that opening an older project changes nothing in it.
const char *const createLinksSql =
    "CREATE TABLE IF NOT EXISTS node_links(node_id TEXT PRIMARY KEY, is_link INTEGER, path TEXT, "
    "FOREIGN KEY(node_id) REFERENCES nodes(id) ON DELETE CASCADE)";

const char *const insertNodeSql =
    "INSERT INTO nodes(id,label,type,shape,color,size,media_path,description,valid_start,"
    "valid_end,show_label,anchored,visible,hypothesis,x,y,geo_lat,geo_lon) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
const char *const insertEdgeSql =
    "INSERT INTO edges(id,src,dst,label,show_label,hypothesis,type,direction,description,"
    "valid_start,valid_end,color,width,visible) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

bool isBlank(const QString &text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

QVariant optionalReal(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}


void setErrorIfEmpty(QString *error, const QString &text)
{
    if (error && error->isEmpty())
        *error = text;
}

bool prepare(QSqlQuery &query, const char *statement, QString *error)
{
    if (query.prepare(QString::fromLatin1(statement)))
        return true;
    setError(error, query.lastError().text());
    return false;
}

bool execPrepared(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    setError(error, query.lastError().text());
    return false;
}

// Prepares, binds `values` in order and executes; the driver's text on failure.
bool execWith(QSqlQuery &query, const QString &statement, const QVariantList &values, QString *error)
{
    if (!query.prepare(statement)) {
        setError(error, query.lastError().text());
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    return execPrepared(query, error);
}

// Makes the folder exist; `mayExist` false skips the look-up for a folder known to be new.
bool makeFolder(const QString &path, bool mayExist)
{
    if (mayExist && QFileInfo(path).isDir())
        return true;
    return QDir().mkpath(path);
}

// Row ids of one attribute table for one save. Copies of a record (a pasted or cloned node)
// keep the ids of their attributes; the second use of an id gets a fresh one instead of
// failing the whole save on the primary key.
class AttributeRowIds
{
public:
    explicit AttributeRowIds(qsizetype expected) { used_.reserve(expected); }

    QString take(const Attribute &attr)
    {
        QString id = isBlank(attr.id) ? newRecordId() : attr.id;
        if (used_.contains(id))
            id = newRecordId();
        used_.insert(id);
        return id;
    }

private:
    QSet<QString> used_;
};

// Indexes of the attributes of one owner to write: an exact (key, value) repeat is written once,
// as the table allows one row per owner, key and value.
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

bool writeAttributeRows(QSqlQuery &insert, AttributeRowIds &ids, const QString &ownerId,
                        const QList<Attribute> &attrs, QString *error)
{
    for (qsizetype i : distinctAttributes(attrs)) {
        const Attribute &attr = attrs.at(i);
        insert.bindValue(0, ids.take(attr));
        insert.bindValue(1, ownerId);
        insert.bindValue(2, attr.key);
        insert.bindValue(3, attr.value);
        if (!execPrepared(insert, error))
            return false;
    }
    return true;
}


bool flagOf(const QSqlQuery &query, int column)
{
    return query.value(column).toInt() != 0;
}

std::optional<double> optionalRealOf(const QSqlQuery &query, int column)
{
    const QVariant v = query.value(column);
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

} // namespace

QString newApiKey()
{
    const QString seed = newRecordId() + QString::number(QRandomGenerator::system()->generate64());
    return QString::fromLatin1(
        QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha256).toHex());
}

SqlProjectStore::SqlProjectStore(const QString &dbPath)
    : dbPath_(dbPath),
      connectionName_(QStringLiteral("kalvio-%1").arg(reinterpret_cast<quintptr>(this)))
{
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db_.setDatabaseName(dbPath_);
}

SqlProjectStore::~SqlProjectStore()
{
    if (db_.isValid() && db_.isOpen())
        db_.close();
    db_ = QSqlDatabase();
    if (!connectionName_.isEmpty())
        QSqlDatabase::removeDatabase(connectionName_);
}

bool SqlProjectStore::open(QString *error)
{
    if (db_.isOpen())
        return true;
    if (!db_.open()) {
        setError(error, QStringLiteral("SQLite open failed: ") + db_.lastError().text());
        return false;
    }
    {
        QSqlQuery query(db_);
        execPragma(query, "PRAGMA journal_mode=DELETE", error);
        execPragma(query, "PRAGMA foreign_keys=ON", error);
        execPragma(query, "PRAGMA synchronous=NORMAL", error);
    }
    QString schemaError;
    if (!initSchema(&schemaError)) {
        setError(error, QStringLiteral("initSchema() failed: ") + schemaError);
        return false;
    }
    return true;
}

bool SqlProjectStore::execPragma(QSqlQuery &query, const char *statement, QString *error)
{
    if (execSqlReporting(query, statement, error))
        return true;
    qWarning().noquote() << "[SQL] pragma failed:" << statement << query.lastError().text();
    return false;
}

bool SqlProjectStore::execStatement(QSqlQuery &query, const char *statement, QString *error)
{
    if (query.exec(QString::fromLatin1(statement)))
        return true;
    setError(error, query.lastError().text());
    qWarning().noquote() << "[SQL] statement failed:" << statement << query.lastError().text();
    return false;
}

bool SqlProjectStore::initSchema(QString *error)
{
    QSqlQuery query(db_);
    for (const char *statement : schemaStatements) {
        if (!execStatement(query, statement, error))
            return false;
    }
    return true;
}

bool SqlProjectStore::runInTransaction(const std::function<bool()> &body)
{
    if (!db_.transaction()) {
        qWarning().noquote() << "[SQL] BEGIN failed:" << db_.lastError().text();
        return false;
    }
    if (body()) {
        if (db_.commit())
            return true;
        qWarning().noquote() << "[SQL] COMMIT failed:" << db_.lastError().text();
        return false;
    }
    if (!db_.rollback())
        qWarning().noquote() << "[SQL] ROLLBACK failed:" << db_.lastError().text();
    return false;
}

bool SqlProjectStore::ensureProjectFolders(const QString &projectDir, QString *error)
{
    QDir dir(projectDir);
    if (!dir.exists() && !QDir().mkpath(projectDir)) {
        setError(error, tr("Impossible de créer le dossier principal: %1").arg(projectDir));
        return false;
    }
    for (const QString &name : {QStringLiteral("nodes"), QStringLiteral("maps")}) {
        const QString path = dir.filePath(name);
        if (!QDir().mkpath(path)) {
            setError(error, tr("Impossible de créer: %1").arg(path));
            return false;
        }
    }
    return true;
}

bool SqlProjectStore::copyIntoProject(const QString &source, const QString &target, QString *error)
{
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists() || !sourceInfo.isFile()) {
        setError(error, tr("Fichier source introuvable: %1").arg(source));
        return false;
    }
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() || targetInfo.isSymLink()) {
        const QString canonicalSource = sourceInfo.canonicalFilePath();
        if (!canonicalSource.isEmpty() && canonicalSource == targetInfo.canonicalFilePath())
            return true;
        QFile::remove(target);
    }
    if (QFile::copy(source, target))
        return true;
    setError(error, tr("Copie échouée de %1 vers %2").arg(source, target));
    return false;
}

bool SqlProjectStore::storeProjectFile(const QString &path, const QString &targetDir,
                                       const QString &projectDir, QString *stored, QString *error,
                                       const QString &targetName, const QString &fallbackName)
{
    if (isBlank(path) || isResourcePath(path) || isBuiltInIconPath(path) || isLinkPath(path)) {
        *stored = projectRelativePath(path, projectDir);
        return true;
    }
    const QString source =
        QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir(projectDir).filePath(path));
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists() || !sourceInfo.isFile()) {
        *stored = projectRelativePath(path, projectDir);
        return true;
    }
    QString name = targetName.isEmpty() ? sourceInfo.fileName() : targetName;
    if (name.isEmpty())
        name = fallbackName;
    const QString target = QDir(targetDir).filePath(name);
    // Whatever the ids and names, nothing is replaced outside the project folder.
    const bool plainName = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
    if (!plainName || !isInsideDir(targetDir, projectDir)) {
        setError(error, tr("Destination hors du dossier du projet: %1").arg(target));
        return false;
    }
    if (!copyIntoProject(source, target, error))
        return false;
    *stored = relativeToProject(target, projectDir);
    return true;
}

bool SqlProjectStore::hasTable(const QString &name)
{
    QSqlQuery query(db_);
    return execWith(query, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"),
                    {name}, nullptr)
        && query.next();
}

bool SqlProjectStore::ensureGraphSchema(QString *error)
{
    if (hasNodesTable())
        return true;
    QString schemaError;
    const bool created = initSchema(&schemaError);
    if (created && hasNodesTable())
        return true;
    // An index or a view named "nodes" blocks the table: the creation fails on the index and
    // silently skips the view. Anything else that makes the schema fail is reported as it is.
    QSqlQuery query(db_);
    const bool blocked =
        execWith(query, QStringLiteral("SELECT type FROM sqlite_master WHERE name=? AND type<>'table'"),
                 {QStringLiteral("nodes")}, nullptr)
        && query.next();
    query.finish();
    if (!created && !blocked) {
        setErrorIfEmpty(error, QStringLiteral("initSchema() a échoué: ") + schemaError);
        return false;
    }
    qWarning() << "[SQL] no table 'nodes': repairing the graph tables";
    for (const char *statement : {"DROP VIEW IF EXISTS nodes", "DROP INDEX IF EXISTS nodes",
                                  "DROP TABLE IF EXISTS node_medias", "DROP TABLE IF EXISTS node_attrs",
                                  "DROP TABLE IF EXISTS edge_attrs", "DROP TABLE IF EXISTS edges",
                                  "DROP TABLE IF EXISTS nodes"}) {
        query.exec(QString::fromLatin1(statement));
    }
    schemaError.clear();
    if (!initSchema(&schemaError)) {
        setErrorIfEmpty(error, QStringLiteral("initSchema() post-réparation a échoué: ") + schemaError);
        return false;
    }
    return true;
}

bool SqlProjectStore::report(const QString &phase, qint64 done, qint64 total)
{
    if (!progress_ || (total > 0 && done % 1024 != 0 && done != total))
        return true;
    return progress_(phase, done, total);
}

qint64 SqlProjectStore::countRows(const char *table)
{
    QSqlQuery query(db_);
    if (!progress_ || !query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)) || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

bool SqlProjectStore::saveGraph(const Graph &graph, const QString &projectDir, QString *error)
{
    if (!ensureProjectFolders(projectDir, error))
        return false;
    if (!ensureGraphSchema(error))
        return false;
    return runInTransaction([&] { return writeGraph(graph, projectDir, error); });
}

bool SqlProjectStore::writeGraph(const Graph &graph, const QString &projectDir, QString *error)
{
    {
        QSqlQuery query(db_);
        for (const char *statement : {createLinksSql, "DELETE FROM node_links",
                                      "DELETE FROM edge_attrs", "DELETE FROM edges",
                                      "DELETE FROM group_members", "DELETE FROM node_medias",
                                      "DELETE FROM node_attrs", "DELETE FROM nodes"}) {
            if (!execSqlReporting(query, statement, error))
                return false;
        }
    }
    // The node folders, in the iteration order of graph.nodes (stable: the graph is const).
    QStringList nodeDirs;
    QList<bool> dirIsNew;
    return writeNodes(graph, projectDir, nodeDirs, dirIsNew, error)
        && writeNodeAttributes(graph, error)
        && writeMedias(graph, projectDir, nodeDirs, dirIsNew, error)
        && writeEdges(graph, error)
        && writeEdgeAttributes(graph, error)
        && writeGroups(graph, error)
        && writeInvestigationLinks(graph, error);
}

bool SqlProjectStore::writeNodes(const Graph &graph, const QString &projectDir,
                                 QStringList &nodeDirs, QList<bool> &dirIsNew, QString *error)
{
    const QString nodesDir = QDir(projectDir).filePath(QStringLiteral("nodes"));
    // One listing instead of one look-up per node: most folders exist from earlier saves.
    const QStringList listed =
        QDir(nodesDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
    const QSet<QString> existing(listed.cbegin(), listed.cend());
    nodeDirs.reserve(graph.nodes.size());
    dirIsNew.reserve(graph.nodes.size());

    QSqlQuery insert(db_);
    if (!prepare(insert, insertNodeSql, error))
        return false;
    QString mediaPath;
    for (const Node &node : graph.nodes) {
        const QString folder = nodeFolderName(node.id);
        const QString nodeDir = nodesDir + QLatin1Char('/') + folder;
        const bool isNew = !existing.contains(folder);
        if (isNew && !QDir().mkpath(nodeDir)) {
            setError(error, tr("Impossible de créer: %1").arg(nodeDir));
            return false;
        }
        nodeDirs.append(nodeDir);
        dirIsNew.append(isNew);
        if (!storeProjectFile(node.mediaPath, nodeDir, projectDir, &mediaPath, error))
            return false;

        insert.bindValue(0, node.id);
        insert.bindValue(1, node.label);
        insert.bindValue(2, node.type);
        insert.bindValue(3, shapeName(node.shape));
        insert.bindValue(4, colorToHexRgb(node.color));
        insert.bindValue(5, node.size);
        insert.bindValue(6, mediaPath);
        insert.bindValue(7, node.description);
        insert.bindValue(8, dateToIsoText(node.validity.start));
        insert.bindValue(9, dateToIsoText(node.validity.end));
        insert.bindValue(10, int(node.showLabel));
        insert.bindValue(11, int(node.anchored));
        insert.bindValue(12, int(node.visible));
        insert.bindValue(13, int(node.hypothesis));
        insert.bindValue(14, node.pos.x());
        insert.bindValue(15, node.pos.y());
        insert.bindValue(16, optionalReal(node.geoLat));
        insert.bindValue(17, optionalReal(node.geoLon));
        if (!execPrepared(insert, error))
            return false;
        report(tr("Enregistrement des nœuds"), nodeDirs.size(), graph.nodes.size());
    }
    return true;
}

bool SqlProjectStore::writeNodeAttributes(const Graph &graph, QString *error)
{
    QSqlQuery insert(db_);
    if (!prepare(insert, "INSERT INTO node_attrs(id,node_id,k,v) VALUES(?,?,?,?)", error))
        return false;
    AttributeRowIds ids(graph.nodes.size() * 4);
    qint64 done = 0;
    for (const Node &node : graph.nodes) {
        if (!writeAttributeRows(insert, ids, node.id, node.attrs, error))
            return false;
        report(tr("Enregistrement des attributs des nœuds"), ++done, graph.nodes.size());
    }
    return true;
}

bool SqlProjectStore::writeMedias(const Graph &graph, const QString &projectDir,
                                  const QStringList &nodeDirs, const QList<bool> &dirIsNew,
                                  QString *error)
{
    QSqlQuery insert(db_);
    if (!prepare(insert,
                 "INSERT INTO node_medias(node_id,name,file,description,tags,date,author,sha256) "
                 "VALUES(?,?,?,?,?,?,?,?)",
                 error))
        return false;
    qsizetype index = 0;
    for (const Node &node : graph.nodes) {
        const QString mediasDir = nodeDirs.at(index) + QStringLiteral("/medias");
        if (!makeFolder(mediasDir, !dirIsNew.at(index))) {
            setError(error, tr("Impossible de créer: %1").arg(mediasDir));
            return false;
        }
        ++index;
        report(tr("Enregistrement des médias"), index, graph.nodes.size());
        if (node.medias.isEmpty())
            continue;

        // Files of one node that share a file name (from different folders) must not replace
        // each other: files already in the medias folder keep their names, the others get a
        // free one ("report (2).pdf"). A source named twice is copied once.
        const QString mediasCanonical = QFileInfo(mediasDir).canonicalFilePath();
        QSet<QString> taken;
        QList<QString> targetNames(node.medias.size());
        QList<bool> pending(node.medias.size(), false);
        for (qsizetype i = 0; i < node.medias.size(); ++i) {
            const QString path = node.medias.at(i).file.trimmed();
            if (path.isEmpty() || isResourcePath(path))
                continue;
            const QFileInfo source(QDir::isAbsolutePath(path) ? path : QDir(projectDir).filePath(path));
            if (!source.isFile())
                continue;
            if (source.canonicalPath() == mediasCanonical) {
                targetNames[i] = source.fileName();
                taken.insert(source.fileName().toLower());
            } else {
                pending[i] = true;
            }
        }
        QHash<QString, QString> nameOfSource;
        for (qsizetype i = 0; i < node.medias.size(); ++i) {
            if (!pending.at(i))
                continue;
            const QString path = node.medias.at(i).file.trimmed();
            const QFileInfo source(QDir::isAbsolutePath(path) ? path : QDir(projectDir).filePath(path));
            const QString key = source.canonicalFilePath();
            auto known = nameOfSource.constFind(key);
            if (known != nameOfSource.cend()) {
                targetNames[i] = *known;
                continue;
            }
            targetNames[i] = uniqueFileName(source.fileName(), taken);
            taken.insert(targetNames.at(i).toLower());
            nameOfSource.insert(key, targetNames.at(i));
        }

        QString stored;
        for (qsizetype i = 0; i < node.medias.size(); ++i) {
            const Media &media = node.medias.at(i);
            if (!storeProjectFile(media.file.trimmed(), mediasDir, projectDir, &stored, error,
                                  targetNames.at(i)))
                return false;
            const QString checksum =
                stored.isEmpty() ? QString() : fileSha256(resolveProjectPath(stored, projectDir));
            insert.bindValue(0, node.id);
            insert.bindValue(1, media.name);
            insert.bindValue(2, stored);
            insert.bindValue(3, media.description);
            insert.bindValue(4, media.tags);
            insert.bindValue(5, dateToIsoText(media.date));
            insert.bindValue(6, media.author);
            insert.bindValue(7, checksum);
            if (!execPrepared(insert, error))
                return false;
        }
    }
    return true;
}

bool SqlProjectStore::writeEdges(const Graph &graph, QString *error)
{
    QSqlQuery insert(db_);
    if (!prepare(insert, insertEdgeSql, error))
        return false;
    qint64 done = 0;
    for (const Edge &edge : graph.edges) {
        insert.bindValue(0, edge.id);
        insert.bindValue(1, edge.src);
        insert.bindValue(2, edge.dst);
        insert.bindValue(3, edge.label);
        insert.bindValue(4, int(edge.showLabel));
        insert.bindValue(5, int(edge.hypothesis));
        insert.bindValue(6, edge.type);
        insert.bindValue(7, directionName(edge.direction));
        insert.bindValue(8, edge.description);
        insert.bindValue(9, dateToIsoText(edge.validity.start));
        insert.bindValue(10, dateToIsoText(edge.validity.end));
        insert.bindValue(11, colorToHexRgb(edge.color));
        insert.bindValue(12, edge.width);
        insert.bindValue(13, int(edge.visible));
        if (!execPrepared(insert, error))
            return false;
        report(tr("Enregistrement des relations"), ++done, graph.edges.size());
    }
    return true;
}

bool SqlProjectStore::writeEdgeAttributes(const Graph &graph, QString *error)
{
    QSqlQuery insert(db_);
    if (!prepare(insert, "INSERT INTO edge_attrs(id,edge_id,k,v) VALUES(?,?,?,?)", error))
        return false;
    AttributeRowIds ids(graph.edges.size() * 4);
    qint64 done = 0;
    for (const Edge &edge : graph.edges) {
        report(tr("Enregistrement des attributs des relations"), ++done, graph.edges.size());
        if (!edge.attrs.isEmpty()) {
            if (!writeAttributeRows(insert, ids, edge.id, edge.attrs, error))
                return false;
            continue;
        }
        for (auto it = edge.attrMap.cbegin(); it != edge.attrMap.cend(); ++it) {
            insert.bindValue(0, ids.take(Attribute{}));
            insert.bindValue(1, edge.id);
            insert.bindValue(2, it.key());
            insert.bindValue(3, it.value().toString());
            if (!execPrepared(insert, error))
                return false;
        }
    }
    return true;
}

bool SqlProjectStore::writeGroups(const Graph &graph, QString *error)
{
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("DELETE FROM group_members"))) {
        setError(error, query.lastError().text());
        return false;
    }
    if (!prepare(query, "INSERT INTO group_members(group_id,node_id,offset_x,offset_y) VALUES(?,?,?,?)",
                 error))
        return false;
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
            const QPointF offset = member->parentGroup == groupId ? member->groupOffset : QPointF();
            query.bindValue(0, groupId);
            query.bindValue(1, memberId);
            query.bindValue(2, offset.x());
            query.bindValue(3, offset.y());
            if (!query.exec()) {
                setError(error, QStringLiteral("group_members insert failed: %1").arg(query.lastError().text()));
                return false;
            }
        }
    }
    return true;
}

bool SqlProjectStore::writeInvestigationLinks(const Graph &graph, QString *error)
{
    QSqlQuery insert(db_);
    if (!prepare(insert, "INSERT INTO node_links(node_id,is_link,path) VALUES(?,?,?)", error))
        return false;
    for (const Node &node : graph.nodes) {
        if (!node.isInvestigationLink && node.investigationPath.isEmpty())
            continue;
        insert.bindValue(0, node.id);
        insert.bindValue(1, int(node.isInvestigationLink));
        // As entered: the path names another project, wherever it lies.
        insert.bindValue(2, node.investigationPath);
        if (!execPrepared(insert, error))
            return false;
    }
    return true;
}

bool SqlProjectStore::loadGraph(Graph &graph, const QString &projectDir, QString *error)
{
    graph.nodes.clear();
    graph.edges.clear();
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    auto run = [&](const char *statement) {
        if (query.exec(QString::fromLatin1(statement)))
            return true;
        setError(error, query.lastError().text());
        return false;
    };

    // Rows of each table, for the progress only (counted when someone is told).
    const qint64 nodeRows = countRows("nodes");
    const qint64 nodeAttrRows = countRows("node_attrs");
    const qint64 mediaRows = countRows("node_medias");
    const qint64 edgeRows = countRows("edges");
    const qint64 edgeAttrRows = countRows("edge_attrs");
    qint64 done = 0;
    auto step = [&](const QString &phase, qint64 total) {
        if (report(phase, ++done, std::max(total, done)))
            return true;
        setError(error, tr("Chargement annulé"));
        return false;
    };
    // Texts that repeat from row to row (types, attribute keys) are kept once.
    QHash<QString, QString> shared;
    auto share = [&shared](const QString &text) {
        if (text.isEmpty())
            return text;
        const auto it = shared.constFind(text);
        if (it != shared.cend())
            return *it;
        if (shared.size() < 8192)
            shared.insert(text, text);
        return text;
    };

    if (!run("SELECT id,label,type,shape,color,size,media_path,description,valid_start,valid_end,"
             "show_label,anchored,visible,hypothesis,x,y,geo_lat,geo_lon FROM nodes"))
        return false;
    while (query.next()) {
        if (!step(tr("Chargement des nœuds"), nodeRows))
            return false;
        Node node;
        node.id = textOf(query, 0);
        node.label = textOf(query, 1);
        node.type = share(textOf(query, 2));
        node.shape = shapeFromName(textOf(query, 3));
        node.color = colorFromText(textOf(query, 4));
        node.size = query.value(5).toDouble();
        node.mediaPath = resolveProjectPath(textOf(query, 6), projectDir);
        node.description = textOf(query, 7);
        node.validity.start = dateFromIsoText(textOf(query, 8));
        node.validity.end = dateFromIsoText(textOf(query, 9));
        node.showLabel = flagOf(query, 10);
        node.anchored = flagOf(query, 11);
        node.visible = flagOf(query, 12);
        node.hypothesis = flagOf(query, 13);
        node.pos = QPointF(query.value(14).toDouble(), query.value(15).toDouble());
        node.geoLat = optionalRealOf(query, 16);
        node.geoLon = optionalRealOf(query, 17);
        const QString id = node.id;
        graph.nodes.insert(id, std::move(node));
    }

    if (!run("SELECT id,node_id,k,v FROM node_attrs"))
        return false;
    done = 0;
    while (query.next()) {
        if (!step(tr("Chargement des attributs des nœuds"), nodeAttrRows))
            return false;
        auto node = graph.nodes.find(textOf(query, 1));
        if (node != graph.nodes.end())
            node->attrs.append(Attribute{textOf(query, 0), share(textOf(query, 2)), textOf(query, 3)});
    }

    if (!run("SELECT node_id,name,file,description,tags,date,author,sha256 FROM node_medias"))
        return false;
    done = 0;
    while (query.next()) {
        if (!step(tr("Chargement des médias"), mediaRows))
            return false;
        auto node = graph.nodes.find(textOf(query, 0));
        if (node == graph.nodes.end())
            continue;
        Media media;
        media.name = textOf(query, 1);
        media.file = resolveProjectPath(textOf(query, 2), projectDir);
        media.description = textOf(query, 3);
        media.tags = textOf(query, 4);
        media.date = dateFromIsoText(textOf(query, 5));
        media.author = textOf(query, 6);
        media.sha256 = textOf(query, 7);
        node->medias.append(media);
    }

    if (!run("SELECT id,src,dst,label,show_label,hypothesis,type,direction,description,"
             "valid_start,valid_end,color,width,visible FROM edges"))
        return false;
    done = 0;
    // An end that names a node shares the node's id rather than holding a copy of its own.
    auto endId = [&graph](const QString &id) {
        const auto it = graph.nodes.constFind(id);
        return it != graph.nodes.cend() ? it.key() : id;
    };
    while (query.next()) {
        if (!step(tr("Chargement des relations"), edgeRows))
            return false;
        Edge edge;
        edge.id = textOf(query, 0);
        edge.src = endId(textOf(query, 1));
        edge.dst = endId(textOf(query, 2));
        edge.label = textOf(query, 3);
        edge.showLabel = flagOf(query, 4);
        edge.hypothesis = flagOf(query, 5);
        edge.type = share(textOf(query, 6));
        edge.direction = directionFromName(textOf(query, 7));
        edge.description = textOf(query, 8);
        edge.validity.start = dateFromIsoText(textOf(query, 9));
        edge.validity.end = dateFromIsoText(textOf(query, 10));
        edge.color = colorFromText(textOf(query, 11));
        edge.width = query.value(12).toDouble();
        edge.visible = flagOf(query, 13);
        const QString id = edge.id;
        graph.edges.insert(id, std::move(edge));
    }

    if (!run("SELECT id,edge_id,k,v FROM edge_attrs"))
        return false;
    done = 0;
    while (query.next()) {
        if (!step(tr("Chargement des attributs des relations"), edgeAttrRows))
            return false;
        auto edge = graph.edges.find(textOf(query, 1));
        if (edge == graph.edges.end())
            continue;
        const QString key = share(textOf(query, 2));
        const QString value = textOf(query, 3);
        edge->attrs.append(Attribute{textOf(query, 0), key, value});
        if (!edge->attrMap.contains(key))
            edge->attrMap.insert(key, value);
    }

    for (Node &node : graph.nodes) {
        node.isGroup = false;
        node.groupMembers.clear();
        node.parentGroup.clear();
        node.groupOffset = QPointF();
    }
    QSqlQuery groups(db_);
    groups.setForwardOnly(true);
    if (!groups.exec(QStringLiteral("SELECT group_id, node_id, offset_x, offset_y FROM group_members"))) {
        setError(error, groups.lastError().text());
        return false;
    }
    while (groups.next()) {
        const QString groupId = textOf(groups, 0);
        const QString memberId = textOf(groups, 1);
        auto group = graph.nodes.find(groupId);
        auto member = graph.nodes.find(memberId);
        if (group == graph.nodes.end() || member == graph.nodes.end())
            continue;
        group->isGroup = true;
        if (!group->groupMembers.contains(memberId))
            group->groupMembers.append(memberId);
        member->parentGroup = groupId;
        member->groupOffset = QPointF(groups.value(2).toDouble(), groups.value(3).toDouble());
    }

    if (!hasTable(QStringLiteral("node_links")))
        return true;
    QSqlQuery links(db_);
    links.setForwardOnly(true);
    if (!links.exec(QStringLiteral("SELECT node_id, is_link, path FROM node_links"))) {
        setError(error, links.lastError().text());
        return false;
    }
    while (links.next()) {
        auto node = graph.nodes.find(textOf(links, 0));
        if (node == graph.nodes.end())
            continue;
        node->isInvestigationLink = flagOf(links, 1);
        node->investigationPath = textOf(links, 2);
    }
    return true;
}

bool SqlProjectStore::ensureApiKeys(QString *error)
{
    for (ApiKeyRole role : {ApiKeyRole::Read, ApiKeyRole::Write, ApiKeyRole::Admin}) {
        if (!ensureApiKey(role, error))
            return false;
    }
    return true;
}

bool SqlProjectStore::ensureApiKey(ApiKeyRole role, QString *error)
{
    QSqlQuery query(db_);
    if (!execWith(query, QStringLiteral("SELECT key FROM api_keys WHERE role=? LIMIT 1"), {apiRoleName(role)},
                  error))
        return false;
    if (query.next())
        return true;
    query.finish();
    // Keys are kept readable: the configuration dialog shows and copies them.
    return execWith(query, QStringLiteral("INSERT INTO api_keys(key,role,created_at,last_used) VALUES(?,?,?,NULL)"),
                    {newApiKey(), apiRoleName(role), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                    error);
}

QString SqlProjectStore::apiKeyForRole(ApiKeyRole role, QString *error)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlQuery query(db_);
        if (!execWith(query, QStringLiteral("SELECT key FROM api_keys WHERE role=? LIMIT 1"),
                      {apiRoleName(role)}, error))
            return QString();
        if (query.next())
            return query.value(0).toString();
        query.finish();
        if (attempt == 0 && !ensureApiKeys(error))
            return QString();
    }
    return QString();
}

bool SqlProjectStore::deleteApiKey(const QString &key, QString *error)
{
    QSqlQuery query(db_);
    return execWith(query, QStringLiteral("DELETE FROM api_keys WHERE key=?"), {key}, error);
}

bool SqlProjectStore::touchApiKey(const QString &key)
{
    QSqlQuery query(db_);
    return execWith(query, QStringLiteral("UPDATE api_keys SET last_used=? WHERE key=?"),
                    {QDateTime::currentDateTimeUtc().toString(Qt::ISODate), key}, nullptr);
}

std::optional<ApiKey> SqlProjectStore::apiKeyInfo(const QString &key, QString *error)
{
    QSqlQuery query(db_);
    if (!execWith(query, QStringLiteral("SELECT role,created_at,last_used FROM api_keys WHERE key=?"), {key},
                  error))
        return std::nullopt;
    if (!query.next())
        return std::nullopt;
    ApiKey info;
    info.key = key;
    info.role = apiRoleFromName(textOf(query, 0));
    info.createdAt = QDateTime::fromString(textOf(query, 1), Qt::ISODate);
    info.lastUsed = dateFromIsoText(textOf(query, 2));
    return info;
}

QList<ApiKey> SqlProjectStore::listApiKeys(QString *error)
{
    QList<ApiKey> keys;
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT key,role,created_at,last_used FROM api_keys ORDER BY role"))) {
        setError(error, query.lastError().text());
        return keys;
    }
    while (query.next()) {
        ApiKey info;
        info.key = textOf(query, 0);
        info.role = apiRoleFromName(textOf(query, 1));
        info.createdAt = QDateTime::fromString(textOf(query, 2), Qt::ISODate);
        info.lastUsed = dateFromIsoText(textOf(query, 3));
        keys.append(info);
    }
    return keys;
}
