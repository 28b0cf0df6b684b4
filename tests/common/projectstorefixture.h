#pragma once

#include <QDebug>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

// Helpers of the project store tests.

// A store on `dbPath`, opened (a failure is logged; the test's own checks then fail).
template<typename Store>
std::unique_ptr<Store> openProjectStore(const QString &dbPath)
{
    auto store = std::make_unique<Store>(dbPath);
    QString error;
    if (!store->open(&error))
        qWarning() << "open failed:" << error;
    return store;
}

struct Graph;

// Saves `graph` as the project "<dir>/<name>/<name>.kalvio.db" (folders made); its path, empty
// on failure (logged).
QString saveTestProject(const QString &dir, const QString &name, const Graph &graph);

// The whole graph of the project at `dbPath` (empty when it cannot be read).
Graph loadTestProject(const QString &dbPath);

// Runs one statement on the connection; a failure is logged.
bool execSql(const QSqlDatabase &db, const QString &sql);

// Another program's connection on the database at `dbPath`, open while the object lives.
class OtherProgram
{
public:
    explicit OtherProgram(const QString &dbPath);
    ~OtherProgram();
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    bool isOpen() const { return db_.isOpen(); }
    // execSql on the connection.
    bool exec(const QString &sql) const { return execSql(db_, sql); }

private:
    QSqlDatabase db_;
};

// Every row of a query, its columns joined with "|" and NULL written "NULL"; one line
// "<error: driver text>" when the query fails.
QStringList queryRows(const QSqlDatabase &db, const QString &sql);

// Every file below `dir`, relative to it, sorted.
QStringList filesBelow(const QString &dir);

// The files below "nodes" and "maps" of the project of `dbPath` that no row names (node
// images, medias, background images), relative to the project folder, sorted.
QStringList unnamedStoreFiles(const QString &dbPath);

// The media rows of the project database at `dbPath` whose file is missing or does not hold
// the bytes its row's digest names, one line each ("node|name|file"); empty when every media
// is whole.
QStringList brokenMediaFiles(const QString &dbPath);
