/*
 * Test helpers around the project database. They run raw SQL through execSql and queryRows, save
 * and load whole graphs through SqlProjectStore, and check the project folder against the rows:
 * media digests, and files that no row names. OtherProgram holds a second, separately named SQLite
 * connection on the same file, alongside the store's own connection.
 */
#include "projectstorefixture.h"

#include "model/filedigest.h"
#include "model/projectpaths.h"
#include "model/sqlprojectstore.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

bool execSql(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    const bool ok = query.exec(sql);
    // The statement is logged together with the driver's error, so the test output shows which
    // statement failed.
    if (!ok)
        qWarning() << sql << query.lastError().text();
    return ok;
}

QStringList queryRows(const QSqlDatabase &db, const QString &sql)
{
    QStringList values;
    QSqlQuery query(db);
    if (!query.exec(sql))
        return {QStringLiteral("<error: %1>").arg(query.lastError().text())};
    const int columns = query.record().count();
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < columns; ++i)
            row << (query.value(i).isNull() ? QStringLiteral("NULL") : query.value(i).toString());
        values << row.join(QLatin1Char('|'));
    }
    return values;
}

QStringList filesBelow(const QString &dir)
{
    QStringList files;
    // Hidden files are included and folders left out. Sorting makes the list comparable whatever
    // order the iterator walks in.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

QString saveTestProject(const QString &dir, const QString &name, const Graph &graph)
{
    // For dir "/tmp/t" and name "p" the database is "/tmp/t/p/p.kalvio.db", and "/tmp/t/p" is the
    // folder the graph is saved against.
    const QString folder = QDir(dir).filePath(name);
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".kalvio.db"));
    SqlProjectStore store(path);
    QString error;
    if (!store.open(&error) || !store.saveGraph(graph, folder, &error)) {
        qWarning() << "project not saved:" << error;
        return QString();
    }
    return path;
}

Graph loadTestProject(const QString &dbPath)
{
    Graph g;
    SqlProjectStore store(dbPath);
    // When the file cannot be opened, the empty default graph is returned. The folder passed to
    // loadGraph is the database's own folder.
    if (store.openExisting())
        store.loadGraph(g, QFileInfo(dbPath).absolutePath());
    return g;
}

QStringList brokenMediaFiles(const QString &dbPath)
{
    SqlProjectStore store(dbPath);
    if (!store.openExisting())
        return {QStringLiteral("<no project at %1>").arg(dbPath)};
    const QString projectDir = QFileInfo(dbPath).absolutePath();
    QStringList broken;
    QSqlQuery query(store.database());
    query.exec(QStringLiteral("SELECT node_id, name, file, sha256 FROM node_medias"));
    while (query.next()) {
        const QString file = resolveProjectPath(query.value(2).toString(), projectDir);
        // The stored path is resolved against the project folder, and the file's digest is
        // compared with the stored sha256 text. Any inequality marks the row.
        if (fileSha256(file) != query.value(3).toString())
            broken << QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString()}.join('|');
    }
    return broken;
}

QStringList unnamedStoreFiles(const QString &dbPath)
{
    SqlProjectStore store(dbPath);
    if (!store.openExisting())
        return {QStringLiteral("<no project at %1>").arg(dbPath)};
    const QString projectDir = QFileInfo(dbPath).absolutePath();
    QSet<QString> named;
    // Paths from all three columns are resolved, then made relative to the project folder, so they
    // compare with the relative names that filesBelow gives.
    for (const char *sql : {"SELECT media_path FROM nodes", "SELECT file FROM node_medias", "SELECT file FROM maps"}) {
        for (const QString &stored : queryRows(store.database(), QString::fromLatin1(sql)))
            named.insert(QDir(projectDir).relativeFilePath(resolveProjectPath(stored, projectDir)));
    }
    QStringList unnamed;
    for (const QString &file : filesBelow(projectDir)) {
        if ((file.startsWith(QLatin1String("nodes/")) || file.startsWith(QLatin1String("maps/"))) && !named.contains(file))
            unnamed << file;
    }
    return unnamed;
}

OtherProgram::OtherProgram(const QString &dbPath)
{
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
    db_.setDatabaseName(dbPath);
    if (!db_.open())
        qWarning() << "other program's connection not open:" << db_.lastError().text();
}

OtherProgram::~OtherProgram()
{
    // The handle is closed and released before removeDatabase, since Qt's removeDatabase expects
    // no QSqlDatabase to still refer to the connection.
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
}
