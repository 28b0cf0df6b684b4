#include "sqlprojectstore.h"

#include "filedigest.h"
#include "graphoperations.h"
#include "groupoperations.h"
#include "projectfiles.h"
#include "projectpaths.h"
#include "recordids.h"
#include "rowids.h"
#include "savechanges.h"
#include "sharedtexts.h"
#include "sqlitestatement.h"
#include "sqlvalues.h"
#include "storedpathcheck.h"
#include "storeerrors.h"
#include "storerows.h"
#include "storetable.h"
#include "wholecharacters.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVarLengthArray>

#include <deque>
#include <memory>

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
    // Removing a node looks up the groups it belongs to.
    "CREATE INDEX IF NOT EXISTS idx_group_members_node ON group_members(node_id)",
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

void setErrorIfEmpty(QString *error, const QString &text)
{
    if (error && error->isEmpty())
        *error = text;
}

// The tables of Kalvio's schema.
const QSet<QString> &kalvioTableNames()
{
    static const QSet<QString> names = {
        QStringLiteral("nodes"), QStringLiteral("node_attrs"), QStringLiteral("node_medias"),
        QStringLiteral("group_members"), QStringLiteral("edges"), QStringLiteral("edge_attrs"),
        QStringLiteral("api_keys"), QStringLiteral("maps"), QStringLiteral("shapes"),
        QStringLiteral("scene_options"), QStringLiteral("node_links")};
    return names;
}

QStringList groupMemberColumns()
{
    return {QStringLiteral("group_id"), QStringLiteral("node_id"), QStringLiteral("offset_x"),
            QStringLiteral("offset_y")};
}

QStringList linkColumns()
{
    return {QStringLiteral("node_id"), QStringLiteral("is_link"), QStringLiteral("path")};
}

// SQLite's words without what Qt's driver adds after them ("... Unable to fetch row").
QString withoutDriverText(QString text)
{
    for (const char *added : {"Unable to fetch row", "Unable to execute statement"}) {
        if (text.endsWith(QLatin1String(added)))
            return text.chopped(qstrlen(added)).trimmed();
    }
    return text.trimmed();
}

// Rows a whole rewrite writes per run of a statement: a run costs SQLite about what one row does
// (cursors opened on the table and its indexes, closed again), the rows of a run share it.
constexpr int kRowsPerRun = 32;

// The records of a table in the order of their ids.
template<typename Record>
QList<const Record *> inIdOrder(const QHash<QString, Record> &records)
{
    QList<const Record *> sorted;
    sorted.reserve(records.size());
    for (const Record &record : records)
        sorted.append(&record);
    std::sort(sorted.begin(), sorted.end(), [](const Record *a, const Record *b) { return a->id < b->id; });
    return sorted;
}

// Whether every node and relation id is whole. The store writes half of a surrogate pair as
// U+FFFD, so two ids that differ only there would be one row, refusing the whole save.
bool holdsWholeIds(const Graph &graph)
{
    const auto whole = [](const QString &id) { return isWhole(id); };
    return std::all_of(graph.nodes.keyBegin(), graph.nodes.keyEnd(), whole)
           && std::all_of(graph.edges.keyBegin(), graph.edges.keyEnd(), whole);
}

// The images and medias of `graph` whose file the save found missing.
QStringList missingNodeFiles(const Graph &graph, const ProjectFiles &files)
{
    QStringList lines;
    for (const Node &node : graph.nodes) {
        if (!node.mediaPath.isEmpty() && files.isMissing(node.mediaPath))
            lines << StoredPathCheck::imageLine(node, node.mediaPath);
        for (const Media &media : node.medias) {
            if (files.isMissing(media.file.trimmed()))
                lines << StoredPathCheck::mediaLine(node, media, media.file.trimmed());
        }
    }
    lines.sort();
    return lines;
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
    if (!openConnection(error))
        return false;
    setPragmas(error);
    QString schemaError;
    if (!initSchema(&schemaError)) {
        setError(error, QStringLiteral("initSchema() failed: ") + schemaError);
        return false;
    }
    return true;
}

bool SqlProjectStore::openExisting(QString *error)
{
    if (db_.isOpen())
        return isKalvioProject(error);
    // SQLite would make an empty database of a missing file.
    if (!QFileInfo(dbPath_).isFile()) {
        setError(error, tr("Base introuvable: %1").arg(dbPath_));
        return false;
    }
    if (!openConnection(error))
        return false;
    if (!isKalvioProject(error)) {
        db_.close();
        return false;
    }
    // Logged only: callers go on with the same text for the load or save that follows, whose
    // own failure must not hide behind a refused pragma (a project another program holds in WAL).
    setPragmas(nullptr);
    return true;
}

bool SqlProjectStore::openForReading(QString *error)
{
    if (db_.isOpen())
        return isKalvioProject(error);
    if (!QFileInfo(dbPath_).isFile()) {
        setError(error, tr("Base introuvable: %1").arg(dbPath_));
        return false;
    }
    db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=100"));
    if (!openConnection(error))
        return false;
    SqliteStatement::disableSchemaCode(db_);
    if (!isKalvioProject(error)) {
        db_.close();
        return false;
    }
    return true;
}

bool SqlProjectStore::openConnection(QString *error)
{
    if (!db_.open()) {
        setError(error, QStringLiteral("SQLite open failed: ") + db_.lastError().text());
        return false;
    }
    return true;
}

bool SqlProjectStore::isKalvioProject(QString *error)
{
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))) {
        // Not SQLite at all ("file is not a database"): the driver's text says it. A schema
        // SQLite cannot read is said in French.
        QString text = query.lastError().text();
        query.finish();
        explainSchemaRefusal(&text, false);
        setError(error, text);
        return false;
    }
    QSet<QString> tables;
    while (query.next())
        tables.insert(query.value(0).toString());
    for (const char *table : {"nodes", "node_attrs", "node_medias", "group_members", "edges", "edge_attrs"}) {
        if (!tables.contains(QLatin1String(table))) {
            setError(error, notProjectText());
            return false;
        }
    }
    // A table of Kalvio's name that lacks a column Kalvio reads (another program's table, a
    // virtual table) is refused by name rather than failing the load in SQLite's words.
    return checkReadableColumns(nodesTable(), error) && checkReadableColumns(nodeAttributesTable(), error)
           && checkReadableColumns(nodeMediasTable(), error)
           && checkTableColumns(QStringLiteral("group_members"), groupMemberColumns(), ColumnUse::Reading, error)
           && checkReadableColumns(edgesTable(), error) && checkReadableColumns(edgeAttributesTable(), error)
           && checkTableColumns(QStringLiteral("node_links"), linkColumns(), ColumnUse::Reading, error);
}

QString SqlProjectStore::notProjectText()
{
    return tr("Ce fichier n'est pas un projet Kalvio.");
}

bool SqlProjectStore::openForSaving(QString *error)
{
    const QFileInfo file(dbPath_);
    if (!file.exists() || file.size() == 0)
        return open(error);
    if (!openExisting(error))
        return false;
    QString schemaError;
    if (!initSchema(&schemaError)) {
        setError(error, QStringLiteral("initSchema() failed: ") + schemaError);
        return false;
    }
    return true;
}

void SqlProjectStore::setPragmas(QString *error)
{
    // What a file brings to run (triggers, views, functions of its schema) never runs on
    // Kalvio's connections, and every write removes the triggers and views Kalvio does not
    // write before it writes (runInWriteTransaction).
    SqliteStatement::disableSchemaCode(db_);
    QSqlQuery query(db_);
    // Leaving WAL, SQLite first writes the "-wal" into the main file. While another program
    // holds the project in WAL, SQLite refuses at once and the mode stays (the next write tries
    // again); the open goes on.
    execPragma(query, "PRAGMA journal_mode=DELETE", error);
    execPragma(query, "PRAGMA foreign_keys=ON", error);
    execPragma(query, "PRAGMA synchronous=NORMAL", error);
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

bool SqlProjectStore::runInWriteTransaction(const std::function<bool()> &body, QString *error)
{
    schemaRemovals_.clear();
    setJournalModeForWriting();
    QSqlQuery query(db_);
    if (!beginWrite(query)) {
        qWarning().noquote() << "[SQL] BEGIN IMMEDIATE failed:" << query.lastError().text();
        setErrorIfEmpty(error, query.lastError().databaseText());
        return false;
    }
    if (removeForeignSchema(error) && body()) {
        if (query.exec(QStringLiteral("COMMIT")))
            return true;
        qWarning().noquote() << "[SQL] COMMIT failed:" << query.lastError().text();
        setErrorIfEmpty(error, query.lastError().databaseText());
        // A refused commit leaves the transaction open: nothing of it may stay.
    }
    schemaRemovals_.clear();
    if (!query.exec(QStringLiteral("ROLLBACK")))
        qWarning().noquote() << "[SQL] ROLLBACK failed:" << query.lastError().text();
    explainSchemaRefusal(error, true);
    return false;
}

bool SqlProjectStore::beginWrite(QSqlQuery &query)
{
    busyWaitStopped_ = false;
    if (!busyWait_)
        return query.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // SQLite waits a tenth of a second at a time, and the caller is told between two waits.
    QSqlQuery timeout(db_);
    int previous = 5000;
    if (timeout.exec(QStringLiteral("PRAGMA busy_timeout")) && timeout.next())
        previous = timeout.value(0).toInt();
    timeout.exec(QStringLiteral("PRAGMA busy_timeout=100"));
    QElapsedTimer waited;
    waited.start();
    bool begun = false;
    // SQLITE_BUSY, whatever extended code comes with it.
    constexpr int kSqliteBusy = 5;
    while (!(begun = query.exec(QStringLiteral("BEGIN IMMEDIATE")))
           && (query.lastError().nativeErrorCode().toInt() & 0xff) == kSqliteBusy) {
        if (!busyWait_(waited.elapsed())) {
            busyWaitStopped_ = true;
            break;
        }
    }
    timeout.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(previous));
    return begun;
}

bool SqlProjectStore::runInTransaction(const std::function<bool()> &body, QString *error)
{
    if (!db_.transaction()) {
        qWarning().noquote() << "[SQL] BEGIN failed:" << db_.lastError().text();
        setErrorIfEmpty(error, db_.lastError().databaseText());
        return false;
    }
    if (body()) {
        if (db_.commit())
            return true;
        qWarning().noquote() << "[SQL] COMMIT failed:" << db_.lastError().text();
        setErrorIfEmpty(error, db_.lastError().databaseText());
        // A refused commit leaves the transaction open: nothing of it may stay.
    }
    if (!db_.rollback())
        qWarning().noquote() << "[SQL] ROLLBACK failed:" << db_.lastError().text();
    return false;
}

void SqlProjectStore::setJournalModeForWriting()
{
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode")) || !query.next())
        return;
    if (query.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0)
        return;
    // Leaving WAL needs the database to itself; while another connection holds it open the
    // mode stays, and the write is as safe in it.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) || !query.next())
        qWarning().noquote() << "[SQL] pragma failed: PRAGMA journal_mode=DELETE" << query.lastError().text();
}

bool SqlProjectStore::removeForeignSchema(QString *error)
{
    // The indexes of the schema as SQLite keeps their text.
    static const QSet<QString> kalvioIndexes = [] {
        QSet<QString> texts;
        for (const char *statement : schemaStatements) {
            QString text = QString::fromLatin1(statement);
            if (text.startsWith(QLatin1String("CREATE INDEX IF NOT EXISTS ")))
                texts.insert(text.replace(QLatin1String(" IF NOT EXISTS"), QString()));
        }
        return texts;
    }();
    struct Foreign
    {
        QString type;
        QString name;
        QString table;
    };
    QList<Foreign> foreign;
    {
        QSqlQuery query(db_);
        // Triggers first: those of a view go with it.
        if (!query.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN "
                                       "('trigger','view','index') ORDER BY type='index', type='view', name"))) {
            setError(error, query.lastError().databaseText());
            return false;
        }
        while (query.next()) {
            const QString type = query.value(0).toString();
            const QString table = query.value(2).toString();
            // Indexes of the analyst's own tables are theirs, and a constraint's own index has
            // no text.
            if (type == QLatin1String("index")
                && (query.value(3).isNull() || !kalvioTableNames().contains(table)
                    || kalvioIndexes.contains(query.value(3).toString())))
                continue;
            foreign.append({type, query.value(1).toString(), table});
        }
    }
    if (foreign.isEmpty())
        return true;
    QSqlQuery drop(db_);
    for (const Foreign &object : std::as_const(foreign)) {
        const QString quoted = QLatin1Char('"') + QString(object.name).replace(QLatin1Char('"'), QLatin1String("\"\""))
                               + QLatin1Char('"');
        if (!drop.exec(QStringLiteral("DROP %1 IF EXISTS %2").arg(object.type.toUpper(), quoted))) {
            setError(error, drop.lastError().databaseText());
            return false;
        }
        if (object.type == QLatin1String("trigger"))
            schemaRemovals_.append(tr("déclencheur « %1 » (table %2)").arg(object.name, object.table));
        else if (object.type == QLatin1String("view"))
            schemaRemovals_.append(tr("vue « %1 »").arg(object.name));
        else
            schemaRemovals_.append(tr("index « %1 » (table %2)").arg(object.name, object.table));
    }
    qWarning().noquote() << "[SQL] removed from the schema:" << schemaRemovals_.join(QStringLiteral(", "));
    // A view may have stood where a table of Kalvio's goes.
    QString schemaError;
    if (!initSchema(&schemaError)) {
        setError(error, schemaError);
        return false;
    }
    return true;
}

bool SqlProjectStore::checkGraphTables(QString *error)
{
    return checkTableColumns(nodesTable(), error) && checkTableColumns(nodeAttributesTable(), error)
           && checkTableColumns(nodeMediasTable(), error)
           && checkTableColumns(QStringLiteral("group_members"), groupMemberColumns(), ColumnUse::Writing, error)
           && checkTableColumns(edgesTable(), error) && checkTableColumns(edgeAttributesTable(), error)
           && checkTableColumns(QStringLiteral("node_links"), linkColumns(), ColumnUse::Writing, error);
}

namespace {

QStringList columnsOf(const StoreTable &table)
{
    QStringList columns;
    for (int i = 0; i < table.columnCount(); ++i)
        columns << QString::fromLatin1(table.column(i));
    return columns;
}

} // namespace

bool SqlProjectStore::checkTableColumns(const StoreTable &table, QString *error)
{
    return checkTableColumns(QString::fromLatin1(table.name()), columnsOf(table), ColumnUse::Writing, error);
}

bool SqlProjectStore::checkReadableColumns(const StoreTable &table, QString *error)
{
    return checkTableColumns(QString::fromLatin1(table.name()), columnsOf(table), ColumnUse::Reading, error);
}

bool SqlProjectStore::checkTableColumns(const QString &table, const QStringList &columns, ColumnUse use,
                                        QString *error)
{
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("PRAGMA table_xinfo(%1)").arg(table))) {
        setError(error, query.lastError().databaseText());
        return false;
    }
    QSet<QString> wanted;
    for (const QString &column : columns)
        wanted.insert(column.toLower());
    QString problem;
    bool exists = false;
    while (query.next() && problem.isEmpty()) {
        exists = true;
        // cid, name, type, notnull, dflt_value, pk, hidden (a computed column makes its own value)
        const QString name = query.value(1).toString();
        if (wanted.remove(name.toLower()))
            continue;
        if (use == ColumnUse::Writing && query.value(3).toInt() != 0 && query.value(4).isNull()
            && query.value(6).toInt() == 0)
            problem = tr("elle a une colonne obligatoire, « %1 », que Kalvio ne remplit pas").arg(name);
    }
    // A table that does not exist yet is made as Kalvio writes it.
    if (!exists)
        return true;
    if (problem.isEmpty() && !wanted.isEmpty()) {
        QStringList missing = wanted.values();
        missing.sort();
        problem = use == ColumnUse::Writing ? tr("il lui manque la colonne « %1 » que Kalvio écrit").arg(missing.first())
                                            : tr("il lui manque la colonne « %1 » que Kalvio lit").arg(missing.first());
    }
    if (problem.isEmpty())
        return true;
    if (use == ColumnUse::Reading)
        setError(error, tr("La table « %1 » du projet n’a pas la forme que Kalvio lit: %2. Kalvio n’ouvre pas ce "
                           "projet, qui reste tel qu’il était.")
                            .arg(table, problem));
    else
        setError(error, tr("La table « %1 » du projet n’a pas la forme que Kalvio écrit: %2. %3").arg(table, problem,
                                                                                                   writeRefusedText()));
    return false;
}

QString SqlProjectStore::writeRefusedText()
{
    return tr("L’enregistrement est refusé et le projet reste tel qu’il était ; enregistrez le graphe dans un "
              "nouveau projet avec « Enregistrer sous… ».");
}

void SqlProjectStore::explainSchemaRefusal(QString *error, bool writing)
{
    if (!error)
        return;
    static const QRegularExpression malformed(QStringLiteral("malformed database schema \\(([^)]*)\\)"));
    static const QRegularExpression check(QStringLiteral("CHECK constraint failed: ?(.*)$"));
    static const QRegularExpression function(
        QStringLiteral("(unsafe use of|unknown function:|no such function:) ?([A-Za-z_][A-Za-z0-9_$]*)"));
    const QString ending = writing ? writeRefusedText()
                                   : tr("Kalvio n’ouvre pas ce projet, qui reste tel qu’il était.");
    QString french;
    qsizetype at = -1;
    if (const QRegularExpressionMatch m = malformed.match(*error); m.hasMatch()) {
        // The schema itself cannot be read (a computed column, an index or a trigger calling a
        // function SQLite refuses there): named by the table it belongs to.
        const QString object = m.captured(1);
        const QString table = tableOfSchemaObject(object);
        french = object == table
            ? tr("La définition de la table « %1 » du projet ne peut pas être lue: elle appelle une fonction ou "
                 "une forme que SQLite refuse. %2").arg(table, ending)
            : tr("La définition de la table « %1 » du projet ne peut pas être lue: son élément « %2 » appelle une "
                 "fonction ou une forme que SQLite refuse. %3").arg(table, object, ending);
        at = m.capturedStart();
    } else if (const QRegularExpressionMatch m = check.match(*error); m.hasMatch()) {
        const QString rule = withoutDriverText(m.captured(1));
        const QString table = kalvioTableHolding(rule, true);
        french = table.isEmpty()
            ? tr("Une règle (CHECK %1) d’une table du projet refuse une ligne que Kalvio y écrit. %2").arg(rule, ending)
            : tr("Une règle de la table « %1 » du projet (CHECK %2) refuse une ligne que Kalvio y écrit. %3")
                  .arg(table, rule, ending);
        at = m.capturedStart();
    } else if (const QRegularExpressionMatch m = function.match(*error); m.hasMatch()) {
        // A default value or a computed column of a column Kalvio does not write.
        const QString name = m.captured(2);
        const QString table = kalvioTableHolding(name, false);
        const QString how = m.captured(1) == QLatin1String("unsafe use of")
            ? tr("que Kalvio n’exécute pas dans un projet")
            : tr("inconnue de Kalvio");
        french = table.isEmpty()
            ? tr("Une table du projet calcule une valeur avec la fonction « %1 », %2. %3").arg(name, how, ending)
            : tr("La table « %1 » du projet calcule une valeur avec la fonction « %2 », %3. %4")
                  .arg(table, name, how, ending);
        at = m.capturedStart();
    }
    if (at < 0)
        return;
    // What stands before SQLite's words ("group_members insert failed: ") stays.
    *error = error->left(at) + french;
}

QString SqlProjectStore::tableOfSchemaObject(const QString &name)
{
    // SQLite refuses every statement on a schema it cannot read; with "writable_schema" on, this
    // connection reads the schema table as it is (nothing is written).
    QSqlQuery query(db_);
    query.exec(QStringLiteral("PRAGMA writable_schema=ON"));
    QString table;
    if (query.prepare(QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE name=?"))) {
        query.addBindValue(name);
        if (query.exec() && query.next())
            table = query.value(0).toString();
    }
    query.finish();
    query.exec(QStringLiteral("PRAGMA writable_schema=OFF"));
    return table.isEmpty() ? name : table;
}

QString SqlProjectStore::kalvioTableHolding(const QString &text, bool checkRule)
{
    if (text.isEmpty())
        return QString();
    const QRegularExpression call(QStringLiteral("\\b%1\\s*\\(").arg(QRegularExpression::escape(text)),
                                  QRegularExpression::CaseInsensitiveOption);
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table' AND sql IS NOT NULL")))
        return QString();
    while (query.next()) {
        const QString name = query.value(0).toString();
        const QString sql = query.value(1).toString();
        if (!kalvioTableNames().contains(name))
            continue;
        const bool holds = checkRule ? sql.contains(QLatin1String("CHECK"), Qt::CaseInsensitive) && sql.contains(text)
                                     : sql.contains(call);
        if (holds)
            return name;
    }
    return QString();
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

bool SqlProjectStore::storeProjectFile(const QString &path, const QString &targetDir,
                                       const QString &projectDir, QString *stored, QString *error,
                                       const QString &targetName, const QString &fallbackName)
{
    if (files_)
        return files_->store(path, targetDir, stored, error, targetName, fallbackName);
    ProjectFiles files(projectDir);
    return files.store(path, targetDir, stored, error, targetName, fallbackName);
}

bool SqlProjectStore::makeProjectFolder(const QString &dir, const QString &projectDir, QString *error)
{
    if (files_)
        return files_->makeFolder(dir, error);
    ProjectFiles files(projectDir);
    return files.makeFolder(dir, error);
}

bool SqlProjectStore::hasTable(const QString &name)
{
    return databaseHasTable(db_, name);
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
        execStoreSql(query, QStringLiteral("SELECT type FROM sqlite_master WHERE name=? AND type<>'table'"),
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
    // A window told a thousand times a second would spend more on itself than the rows take:
    // between a phase's ends, once every few hundredths of a second.
    if (total > 0 && done != total && done > 1024 && progressClock_.isValid() && progressClock_.elapsed() < 40)
        return true;
    progressClock_.start();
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
    return saveGraphWith(graph, projectDir, error, {});
}

bool SqlProjectStore::saveGraphWith(const Graph &graph, const QString &projectDir, QString *error,
                                    const std::function<bool(ProjectFiles &files)> &more)
{
    // Records the project would hold under one id are one first, as a component's run makes
    // them: one takes the other's place, and the rest of the project is saved.
    if (!holdsWholeIds(graph)) {
        Graph whole = graph;
        makeTextsWhole(whole);
        return saveGraphWith(whole, projectDir, error, more);
    }
    if (!ensureProjectFolders(projectDir, error))
        return false;
    if (!ensureGraphSchema(error))
        return false;
    ProjectFiles files(projectDir);
    files_ = &files;
    // The writer keeps every reference whole by construction (children of written records
    // only, the children of removed records removed with them): SQLite's checks of each row,
    // nine tenths of a large save, are left out for the save's own transaction. Other
    // connections keep theirs.
    QSqlQuery pragma(db_);
    pragma.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    // Room for the indexes of a large project (SQLite's default is 2 MB): the transaction keeps
    // them in memory rather than spilling them to the file and reading them back at every row.
    // Taken only as pages are read, and only for saves (a load reads each page once); stores
    // live for one command. A size the connection was given is kept.
    if (pragma.exec(QStringLiteral("PRAGMA cache_size")) && pragma.next() && pragma.value(0).toInt() == -2000)
        pragma.exec(QStringLiteral("PRAGMA cache_size=-262144"));
    missingFiles_.clear();
    // A file no row names any more stays where it is: nothing in the project folder is the
    // store's to delete, whoever put it there (an analyst's notes, a linked project and its
    // journal, the copies of a killed or failed save).
    const bool saved = runInWriteTransaction(
        [&] {
            return checkGraphTables(error) && writeGraph(graph, files, error) && stepDone(SaveStep::Graph, error)
                   && (!more || more(files));
        },
        error);
    if (!pragma.exec(QStringLiteral("PRAGMA foreign_keys=ON")))
        qWarning().noquote() << "[SQL] pragma failed: PRAGMA foreign_keys=ON" << pragma.lastError().text();
    files_ = nullptr;
    if (!saved) {
        missingFiles_.clear();
        return false;
    }
    missingFiles_ = missingNodeFiles(graph, files) + missingFiles_;
    return true;
}

bool SqlProjectStore::stepDone(SaveStep step, QString *error)
{
    if (!stepHook_ || stepHook_(step))
        return true;
    setErrorIfEmpty(error, tr("Enregistrement interrompu."));
    return false;
}

bool SqlProjectStore::writeGraph(const Graph &graph, ProjectFiles &files, QString *error)
{
    {
        QSqlQuery query(db_);
        if (!execSqlReporting(query, kCreateLinksSql, error))
            return false;
    }
    // A project saved before: only the records whose rows differ are written, unless so many
    // differ that writing everything again is as quick.
    if (hasGraphRows(db_)) {
        SaveChanges changes;
        const auto progress = [this](const QString &phase, qint64 done, qint64 total) { report(phase, done, total); };
        if (!findSaveChanges(db_, graph, files, changes, progress, error))
            return false;
        // A changed record costs a few statements (its rows deleted, then written again) where a
        // rewrite inserts it once: past a quarter of the records, the rewrite is as quick. A
        // small project reaches that quarter with a handful of edits, when either way takes a
        // few milliseconds: below kFewChanges changed records, the changes are written as in a
        // large project, so that the rows of what did not change stay as they are there too.
        constexpr qsizetype kFewChanges = 256;
        const qsizetype records = graph.nodes.size() + graph.edges.size();
        if (!changes.rewriteAll && (changes.size() <= records / 4 || changes.size() < kFewChanges))
            return writeChanges(graph, changes, files, error);
    }
    {
        QSqlQuery query(db_);
        for (const char *statement : {"DELETE FROM node_links",
                                      "DELETE FROM edge_attrs", "DELETE FROM edges",
                                      "DELETE FROM group_members", "DELETE FROM node_medias",
                                      "DELETE FROM node_attrs", "DELETE FROM nodes"}) {
            if (!execSqlReporting(query, statement, error))
                return false;
        }
    }
    // Rows in the order of their ids: each table's own index, and the attribute index by owner,
    // grow at their end rather than at random places (a third of a large save).
    const QList<const Node *> nodes = inIdOrder(graph.nodes);
    const QList<const Edge *> edges = inIdOrder(graph.edges);
    return writeNodes(nodes, files, error) && stepDone(SaveStep::Nodes, error)
        && writeNodeAttributes(nodes, error)
        && writeMedias(nodes, files, error) && stepDone(SaveStep::Medias, error)
        && writeEdges(edges, error)
        && writeEdgeAttributes(edges, error) && stepDone(SaveStep::Relations, error)
        && writeGroups(graph, error)
        && writeInvestigationLinks(graph, error);
}

bool SqlProjectStore::writeChanges(const Graph &graph, const SaveChanges &changes, ProjectFiles &files,
                                   QString *error)
{
    // Every node has its folder and its "medias" folder, also one whose rows stay as they are
    // (folders removed by hand since). Those saved before cost one look each.
    for (const Node &node : graph.nodes) {
        if (!files.makeNodeFolders(node.id, error))
            return false;
    }
    // The rows that go: those of removed records, and the attributes and medias written again.
    {
        QSqlQuery nodeAttrs(db_), nodeMedias(db_), nodes(db_), edgeAttrs(db_), edges(db_);
        if (!prepareStoreSql(nodeAttrs, "DELETE FROM node_attrs WHERE node_id=?", error)
            || !prepareStoreSql(nodeMedias, "DELETE FROM node_medias WHERE node_id=?", error)
            || !prepareStoreSql(nodes, "DELETE FROM nodes WHERE id=?", error)
            || !prepareStoreSql(edgeAttrs, "DELETE FROM edge_attrs WHERE edge_id=?", error)
            || !prepareStoreSql(edges, "DELETE FROM edges WHERE id=?", error))
            return false;
        auto run = [error](QSqlQuery &query, const QString &id) {
            query.bindValue(0, utf16BoundText(id));
            return execStoreQuery(query, error);
        };
        for (const QString &id : changes.deletedNodes) {
            if (!run(nodeAttrs, id) || !run(nodeMedias, id) || !run(nodes, id))
                return false;
        }
        for (const QString &id : changes.deletedEdges) {
            if (!run(edgeAttrs, id) || !run(edges, id))
                return false;
        }
        for (const QString &id : changes.nodeAttributes) {
            if (!run(nodeAttrs, id))
                return false;
        }
        for (const QString &id : changes.nodeMedias) {
            if (!run(nodeMedias, id))
                return false;
        }
        for (const QString &id : changes.edgeAttributes) {
            if (!run(edgeAttrs, id))
                return false;
        }
    }

    const qint64 total = changes.size();
    qint64 done = 0;
    const QString phase = tr("Enregistrement des changements");
    {
        RowBinder inserted(db_, nodesTable()), updated(db_, nodesTable(), RowBinder::Update),
            attrs(db_, nodeAttributesTable(), RowBinder::InsertOrIgnore);
        if (!inserted.prepared(error) || !updated.prepared(error) || !attrs.prepared(error))
            return false;
        QString image;
        const auto writeNode = [&](RowBinder &row, const QString &id) {
            const Node &node = *graph.nodes.constFind(id);
            if (!storeNodeImage(files, node, &image, error))
                return false;
            nodeRow(row, node, image);
            if (!row.exec(error))
                return false;
            report(phase, ++done, total);
            return true;
        };
        for (const QString &id : changes.newNodes) {
            if (!writeNode(inserted, id))
                return false;
        }
        for (const QString &id : changes.changedNodes) {
            if (!writeNode(updated, id))
                return false;
        }
        for (const QString &id : changes.nodeAttributes) {
            if (!writeAttributeRows(attrs, nullptr, id, graph.nodes.constFind(id)->attrs, error))
                return false;
            report(phase, ++done, total);
        }
    }
    if (!stepDone(SaveStep::Nodes, error))
        return false;
    {
        QSqlQuery insert(db_);
        if (!prepareStoreSql(insert, nodeMediasTable().insertSql(), error))
            return false;
        for (const QString &id : changes.nodeMedias) {
            const Node &node = *graph.nodes.constFind(id);
            if (!writeNodeMediaRows(insert, node, node.medias, files, error))
                return false;
            report(phase, ++done, total);
        }
    }
    if (!stepDone(SaveStep::Medias, error))
        return false;
    {
        RowBinder inserted(db_, edgesTable()), updated(db_, edgesTable(), RowBinder::Update),
            attrs(db_, edgeAttributesTable(), RowBinder::InsertOrIgnore);
        if (!inserted.prepared(error) || !updated.prepared(error) || !attrs.prepared(error))
            return false;
        for (const QString &id : changes.newEdges) {
            edgeRow(inserted, *graph.edges.constFind(id));
            if (!inserted.exec(error))
                return false;
            report(phase, ++done, total);
        }
        for (const QString &id : changes.changedEdges) {
            edgeRow(updated, *graph.edges.constFind(id));
            if (!updated.exec(error))
                return false;
            report(phase, ++done, total);
        }
        for (const QString &id : changes.edgeAttributes) {
            const Edge &edge = *graph.edges.constFind(id);
            if (!writeAttributeRows(attrs, nullptr, edge.id, edgeAttributeRows(edge), error))
                return false;
            report(phase, ++done, total);
        }
    }
    if (!stepDone(SaveStep::Relations, error))
        return false;
    if (changes.groups && !writeGroups(graph, error))
        return false;
    if (changes.links) {
        QSqlQuery query(db_);
        if (!execSqlReporting(query, "DELETE FROM node_links", error) || !writeInvestigationLinks(graph, error))
            return false;
    }
    return true;
}

bool SqlProjectStore::writeNodes(const QList<const Node *> &nodes, ProjectFiles &files, QString *error)
{
    RowBinder runs(db_, nodesTable(), RowBinder::Insert, kRowsPerRun), single(db_, nodesTable());
    if (!runs.prepared(error) || !single.prepared(error))
        return false;
    QString mediaPath;
    const QString phase = tr("Enregistrement des nœuds");
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const Node &node = *nodes.at(i);
        // Every node has its folder and its "medias" folder, with files or without.
        if (!files.makeNodeFolders(node.id, error) || !storeNodeImage(files, node, &mediaPath, error))
            return false;
        RowBinder &row = binderFor(runs, single, i, nodes.size());
        nodeRow(row, node, mediaPath);
        if (!row.exec(error))
            return false;
        report(phase, i + 1, nodes.size());
    }
    return true;
}

bool SqlProjectStore::writeNodeAttributes(const QList<const Node *> &nodes, QString *error)
{
    QList<AttributeRow> rows;
    rows.reserve(nodes.size() * 3);
    for (const Node *node : nodes)
        appendAttributeRows(rows, node->id, node->attrs);
    return writeAttributeTable(nodeAttributesTable(), rows, nodes.size(), tr("Enregistrement des attributs des nœuds"),
                               error);
}

bool SqlProjectStore::writeAttributeTable(const StoreTable &table, const QList<AttributeRow> &rows, qint64 owners,
                                          const QString &phase, QString *error)
{
    RowBinder runs(db_, table, RowBinder::InsertOrIgnore, kRowsPerRun),
        single(db_, table, RowBinder::InsertOrIgnore);
    if (!runs.prepared(error) || !single.prepared(error))
        return false;
    // A run that left rows out (their ids taken by copies of their records written before) is
    // written again row by row, in its order, each row left out under a new id: the rows it
    // wrote are the last ones of the table (each insert takes the next rowid).
    const QByteArray dropLast = QByteArray("DELETE FROM ") + table.name() + " WHERE rowid > (SELECT max(rowid) FROM "
                                + table.name() + ") - ?";
    const auto writeAgainOneByOne = [&](qsizetype first, qsizetype end, int written) {
        SqliteStatement drop(db_, dropLast.constData());
        drop.bindInteger(1, written);
        if (!drop.exec()) {
            setError(error, drop.errorText());
            return false;
        }
        for (qsizetype i = first; i < end; ++i) {
            if (!writeAttributeRows(single, nullptr, *rows.at(i).owner, {*rows.at(i).attr}, error))
                return false;
        }
        return true;
    };
    qint64 done = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const AttributeRow &row = rows.at(i);
        RowBinder &binder = binderFor(runs, single, i, rows.size());
        if (&binder == &single) {
            if (!writeAttributeRows(single, nullptr, *row.owner, {*row.attr}, error))
                return false;
        } else {
            binder.text(storedAttributeId(*row.owner, *row.attr));
            binder.text(*row.owner);
            binder.text(row.attr->key);
            binder.text(row.attr->value);
            if (!binder.exec(error))
                return false;
            if (binder.ran() && binder.changes() < binder.rows()
                && !writeAgainOneByOne(i + 1 - binder.rows(), i + 1, binder.changes()))
                return false;
        }
        // Told by record, as the other phases.
        if (i + 1 == rows.size() || rows.at(i + 1).owner != row.owner)
            report(phase, std::min(++done, owners - 1), owners);
    }
    if (owners > 0)
        report(phase, owners, owners);
    return true;
}

bool SqlProjectStore::writeMedias(const QList<const Node *> &nodes, ProjectFiles &files, QString *error)
{
    QSqlQuery insert(db_);
    if (!prepareStoreSql(insert, nodeMediasTable().insertSql(), error))
        return false;
    const QString phase = tr("Enregistrement des médias");
    qint64 done = 0;
    for (const Node *record : nodes) {
        const Node &node = *record;
        report(phase, ++done, nodes.size());
        if (!node.medias.isEmpty() && !writeNodeMediaRows(insert, node, node.medias, files, error))
            return false;
    }
    return true;
}

bool SqlProjectStore::writeEdges(const QList<const Edge *> &edges, QString *error)
{
    RowBinder runs(db_, edgesTable(), RowBinder::Insert, kRowsPerRun), single(db_, edgesTable());
    if (!runs.prepared(error) || !single.prepared(error))
        return false;
    const QString phase = tr("Enregistrement des relations");
    for (qsizetype i = 0; i < edges.size(); ++i) {
        RowBinder &row = binderFor(runs, single, i, edges.size());
        edgeRow(row, *edges.at(i));
        if (!row.exec(error))
            return false;
        report(phase, i + 1, edges.size());
    }
    return true;
}

bool SqlProjectStore::writeEdgeAttributes(const QList<const Edge *> &edges, QString *error)
{
    QList<AttributeRow> rows;
    rows.reserve(edges.size() * 3);
    // The rows made from a relation's map live until they are written.
    std::deque<QList<Attribute>> fromMaps;
    for (const Edge *edge : edges) {
        if (edge->attrs.isEmpty() && !edge->attrMap.isEmpty()) {
            fromMaps.push_back(edgeAttributeRows(*edge));
            appendAttributeRows(rows, edge->id, fromMaps.back());
        } else {
            appendAttributeRows(rows, edge->id, edge->attrs);
        }
    }
    return writeAttributeTable(edgeAttributesTable(), rows, edges.size(),
                               tr("Enregistrement des attributs des relations"), error);
}

bool SqlProjectStore::writeGroups(const Graph &graph, QString *error)
{
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("DELETE FROM group_members"))) {
        setError(error, query.lastError().text());
        return false;
    }
    if (!prepareStoreSql(query, "INSERT INTO group_members(group_id,node_id,offset_x,offset_y) VALUES(?,?,?,?)",
                 error))
        return false;
    bool written = true;
    forEachGroupRow(graph, [&](const QString &groupId, const QString &memberId, QPointF offset) {
        query.bindValue(0, utf16BoundText(groupId));
        query.bindValue(1, utf16BoundText(memberId));
        query.bindValue(2, offset.x());
        query.bindValue(3, offset.y());
        if (query.exec())
            return true;
        setError(error, QStringLiteral("group_members insert failed: %1").arg(query.lastError().text()));
        written = false;
        return false;
    });
    return written;
}

bool SqlProjectStore::writeInvestigationLinks(const Graph &graph, QString *error)
{
    QSqlQuery insert(db_);
    if (!prepareStoreSql(insert, "INSERT INTO node_links(node_id,is_link,path) VALUES(?,?,?)", error))
        return false;
    for (const Node &node : graph.nodes) {
        if (!hasInvestigationLink(node))
            continue;
        insert.bindValue(0, utf16BoundText(node.id));
        insert.bindValue(1, int(node.isInvestigationLink));
        // As entered: the path names another project, wherever it lies.
        insert.bindValue(2, utf16BoundText(node.investigationPath));
        if (!execStoreQuery(insert, error))
            return false;
    }
    return true;
}

bool SqlProjectStore::loadGraph(Graph &graph, const QString &projectDir, QString *error)
{
    loadNotes_.clear();
    refusedPaths_.clear();
    const StoredPathCheck paths(projectDir);
    graph.nodes.clear();
    graph.edges.clear();
    // Rows are read typed through SQLite's own interface: the Qt driver would make a QVariant
    // of every value of a million rows.
    std::unique_ptr<SqliteStatement> query;
    auto run = [&](const QByteArray &statement) {
        query = std::make_unique<SqliteStatement>(db_, statement.constData());
        if (query->isValid())
            return true;
        setError(error, query->errorText());
        return false;
    };
    auto finished = [&] {
        if (!query->failed())
            return true;
        setError(error, query->errorText());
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
    graph.nodes.reserve(nodeRows);
    graph.edges.reserve(edgeRows);
    // The phases' names, translated once rather than at every row.
    const QString loadingNodes = tr("Chargement des nœuds");
    const QString loadingNodeAttributes = tr("Chargement des attributs des nœuds");
    const QString loadingMedias = tr("Chargement des médias");
    const QString loadingEdges = tr("Chargement des relations");
    const QString loadingEdgeAttributes = tr("Chargement des attributs des relations");
    // Texts that repeat from row to row (types, attribute keys and values) are kept once.
    SharedTexts names;
    SharedTexts values;

    if (!run(nodesTable().selectSql()))
        return false;
    while (query->next()) {
        if (!step(loadingNodes, nodeRows))
            return false;
        Node node = nodeFromRow(*query, 0, projectDir);
        paths.leaveOutRefused(node, &refusedPaths_);
        node.type = names.share(node.type);
        const QString id = node.id;
        graph.nodes.emplace(id, std::move(node));
    }
    if (!finished() || !run(nodeAttributesTable().selectSql()))
        return false;
    done = 0;
    // Attribute rows come owner by owner, as saves write them: the owner found for a row serves
    // the rows after it without another lookup (nothing is inserted meanwhile).
    QString lastNodeId;
    auto lastNode = graph.nodes.end();
    while (query->next()) {
        if (!step(loadingNodeAttributes, nodeAttrRows))
            return false;
        qsizetype size = 0;
        const QChar *nodeId = query->utf16(1, &size);
        if (lastNode == graph.nodes.end() || QStringView(nodeId, size) != lastNodeId) {
            lastNodeId = query->text(1);
            lastNode = graph.nodes.find(lastNodeId);
        }
        if (lastNode != graph.nodes.end())
            lastNode->attrs.append(Attribute{query->text(0), names.share(*query, 2), values.share(*query, 3)});
    }

    if (!finished() || !run(nodeMediasTable().selectSql()))
        return false;
    done = 0;
    while (query->next()) {
        if (!step(loadingMedias, mediaRows))
            return false;
        auto node = graph.nodes.find(query->text(0));
        if (node == graph.nodes.end())
            continue;
        Media media = mediaFromRow(*query, 1, projectDir);
        paths.leaveOutRefused(*node, media, &refusedPaths_);
        node->medias.append(std::move(media));
    }
    if (!refusedPaths_.isEmpty())
        qWarning().noquote() << "[SQL] paths outside the project left out:" << refusedPaths_.size();

    if (!finished()
        || !run(edgesTable().selectSql()))
        return false;
    done = 0;
    // An end that names a node shares the node's id rather than holding a copy of its own.
    auto endId = [&graph](const QString &id) {
        const auto it = graph.nodes.constFind(id);
        return it != graph.nodes.cend() ? it.key() : id;
    };
    while (query->next()) {
        if (!step(loadingEdges, edgeRows))
            return false;
        Edge edge = edgeFromRow(*query, 0);
        edge.src = endId(edge.src);
        edge.dst = endId(edge.dst);
        edge.type = names.share(edge.type);
        const QString id = edge.id;
        graph.edges.emplace(id, std::move(edge));
    }

    if (!finished() || !run(edgeAttributesTable().selectSql()))
        return false;
    done = 0;
    QString lastEdgeId;
    auto edge = graph.edges.end();
    while (query->next()) {
        if (!step(loadingEdgeAttributes, edgeAttrRows))
            return false;
        qsizetype size = 0;
        const QChar *edgeId = query->utf16(1, &size);
        if (edge == graph.edges.end() || QStringView(edgeId, size) != lastEdgeId) {
            lastEdgeId = query->text(1);
            edge = graph.edges.find(lastEdgeId);
        }
        if (edge == graph.edges.end())
            continue;
        const QString key = names.share(*query, 2);
        const QString value = values.share(*query, 3);
        edge->attrs.append(Attribute{query->text(0), key, value});
        if (!edge->attrMap.contains(key))
            edge->attrMap.insert(key, value);
    }
    if (!finished())
        return false;

    // The rows as the project keeps them: each pair once, each row known by one id, the same
    // every reader gives.
    for (auto it = graph.edges.begin(); it != graph.edges.end(); ++it)
        keepRowsAsStored(it->attrs, it.key());
    for (auto it = graph.nodes.begin(); it != graph.nodes.end(); ++it) {
        Node &node = *it;
        keepRowsAsStored(node.attrs, it.key());
        node.isGroup = false;
        node.groupMembers.clear();
        node.parentGroup.clear();
        node.groupOffset = QPointF();
    }
    if (!run("SELECT group_id, node_id, offset_x, offset_y FROM group_members"))
        return false;
    while (query->next()) {
        const QString groupId = query->text(0);
        const QString memberId = query->text(1);
        auto group = graph.nodes.find(groupId);
        auto member = graph.nodes.find(memberId);
        if (group == graph.nodes.end() || member == graph.nodes.end())
            continue;
        group->isGroup = true;
        if (!group->groupMembers.contains(memberId))
            group->groupMembers.append(memberId);
        member->parentGroup = groupId;
        member->groupOffset = QPointF(rowDrawableReal(*query, 2), rowDrawableReal(*query, 3));
    }
    if (!finished())
        return false;

    // A group that contains itself would hide its members for good: the cycle is broken here
    // and told (loadNotes), the project keeps it until the next save.
    loadNotes_ = breakGroupCycles(graph);
    for (const QString &note : std::as_const(loadNotes_))
        qWarning().noquote() << "[SQL] group cycle broken on load:" << note;

    if (!hasTable(QStringLiteral("node_links")))
        return true;
    if (!run("SELECT node_id, is_link, path FROM node_links"))
        return false;
    while (query->next()) {
        auto node = graph.nodes.find(query->text(0));
        if (node == graph.nodes.end())
            continue;
        node->isInvestigationLink = rowFlag(*query, 1);
        node->investigationPath = query->text(2);
    }
    return finished();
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
    if (!execStoreSql(query, QStringLiteral("SELECT key FROM api_keys WHERE role=? LIMIT 1"), {apiRoleName(role)},
                  error))
        return false;
    if (query.next())
        return true;
    query.finish();
    // Keys are kept readable: the configuration dialog shows and copies them.
    return runInWriteTransaction(
        [&] {
            return execStoreSql(query,
                                QStringLiteral("INSERT INTO api_keys(key,role,created_at,last_used) VALUES(?,?,?,NULL)"),
                                {newApiKey(), apiRoleName(role), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                                error);
        },
        error);
}

QString SqlProjectStore::apiKeyForRole(ApiKeyRole role, QString *error)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlQuery query(db_);
        if (!execStoreSql(query, QStringLiteral("SELECT key FROM api_keys WHERE role=? LIMIT 1"),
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
    return runInWriteTransaction(
        [&] {
            QSqlQuery query(db_);
            return execStoreSql(query, QStringLiteral("DELETE FROM api_keys WHERE key=?"), {key}, error);
        },
        error);
}

bool SqlProjectStore::touchApiKey(const QString &key, const QDateTime &when)
{
    const QDateTime used = when.isValid() ? when.toUTC() : QDateTime::currentDateTimeUtc();
    return runInWriteTransaction([&] {
        QSqlQuery query(db_);
        return execStoreSql(query, QStringLiteral("UPDATE api_keys SET last_used=? WHERE key=?"),
                            {used.toString(Qt::ISODate), key}, nullptr);
    });
}

std::optional<ApiKey> SqlProjectStore::apiKeyInfo(const QString &key, QString *error)
{
    QSqlQuery query(db_);
    if (!execStoreSql(query, QStringLiteral("SELECT role,created_at,last_used FROM api_keys WHERE key=?"), {key},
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
