#pragma once

#include "apikey.h"
#include "graph.h"

#include <QCoreApplication>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

class QSqlQuery;

// A new REST API key: 64 lower-case hexadecimal characters, the SHA-256 of a fresh UUID
// followed by a 64-bit number from the system's secure generator.
QString newApiKey();

// One SQLite connection on one project database. Callers construct it with the database path,
// call open() and initSchema(), run their operations and destroy it. Every operation returns
// false on failure and, when the caller passes one, writes a French or driver text into the
// error text; traces go to the warning log as "[SQL] ...".
//
// The background images and shapes of a project (maps, shapes) are written by SceneProjectStore,
// a subclass next to the canvas, built on runInTransaction(), ensureProjectFolders() and
// storeProjectFile().
class SqlProjectStore
{
    Q_DECLARE_TR_FUNCTIONS(SqlProjectStore)

public:
    explicit SqlProjectStore(const QString &dbPath);
    ~SqlProjectStore();
    SqlProjectStore(const SqlProjectStore &) = delete;
    SqlProjectStore &operator=(const SqlProjectStore &) = delete;

    bool open(QString *error = nullptr);
    // Creates every table and index that is missing; changes nothing in a complete database.
    bool initSchema(QString *error = nullptr);
    // Runs `body` between BEGIN and COMMIT; rolls back when it returns false. The body writes
    // its own error text.
    bool runInTransaction(const std::function<bool()> &body);

    // Creates the project folder and its "nodes" and "maps" folders when missing.
    bool ensureProjectFolders(const QString &projectDir, QString *error = nullptr);
    // Copies `source` onto `target`, replacing a different file of that name; a source that
    // already is the target is left alone.
    bool copyIntoProject(const QString &source, const QString &target, QString *error = nullptr);
    // The file rule of every path the project keeps: an empty or resource path, or one whose
    // file is missing, is stored as it is (made relative when absolute); an existing file is
    // copied into `targetDir` (inside the project folder) unless it already is there, under
    // `targetName` (default: its own file name, `fallbackName` when that is empty), and the
    // copy's path relative to the project folder is stored.
    bool storeProjectFile(const QString &path, const QString &targetDir, const QString &projectDir,
                          QString *stored, QString *error, const QString &targetName = QString(),
                          const QString &fallbackName = QString());

    // Replaces the graph tables by `graph` in one transaction and copies node images and medias
    // into the project folder. The graph itself is not changed.
    bool saveGraph(const Graph &graph, const QString &projectDir, QString *error = nullptr);
    // Fills `graph` (emptied first) from the graph tables; stored paths come back absolute.
    // A node's investigation link lives in the table "node_links", which only a save creates:
    // an older project opens as it is, its nodes without links.
    bool loadGraph(Graph &graph, const QString &projectDir, QString *error = nullptr);

    // Told every thousand rows or so of saveGraph and loadGraph: the phase ("Enregistrement des
    // nœuds"), the rows done and their number. A load stops when it returns false (the graph
    // then is incomplete, "Chargement annulé"); a save never stops halfway through its
    // transaction, whatever it returns.
    using Progress = std::function<bool(const QString &phase, qint64 done, qint64 total)>;
    void setProgress(Progress progress) { progress_ = std::move(progress); }

    // REST API keys: at most one key per role is used, created on demand.
    bool ensureApiKeys(QString *error = nullptr);
    bool ensureApiKey(ApiKeyRole role, QString *error);
    QString apiKeyForRole(ApiKeyRole role, QString *error = nullptr);
    bool deleteApiKey(const QString &key, QString *error = nullptr);
    bool touchApiKey(const QString &key);
    std::optional<ApiKey> apiKeyInfo(const QString &key, QString *error = nullptr);
    QList<ApiKey> listApiKeys(QString *error = nullptr);

    QSqlDatabase database() const { return db_; }
    QString connectionName() const { return connectionName_; }

protected:
    // Passes a step to progress_ every so many rows (and at the last, or with no total);
    // false when told to stop.
    bool report(const QString &phase, qint64 done, qint64 total);

private:
    bool execPragma(QSqlQuery &query, const char *statement, QString *error);
    bool execStatement(QSqlQuery &query, const char *statement, QString *error);
    bool hasTable(const QString &name);
    bool hasNodesTable() { return hasTable(QStringLiteral("nodes")); }
    bool ensureGraphSchema(QString *error);
    bool writeGraph(const Graph &graph, const QString &projectDir, QString *error);
    bool writeNodes(const Graph &graph, const QString &projectDir, QStringList &nodeDirs,
                    QList<bool> &dirIsNew, QString *error);
    bool writeNodeAttributes(const Graph &graph, QString *error);
    bool writeMedias(const Graph &graph, const QString &projectDir, const QStringList &nodeDirs,
                     const QList<bool> &dirIsNew, QString *error);
    bool writeEdges(const Graph &graph, QString *error);
    bool writeEdgeAttributes(const Graph &graph, QString *error);
    bool writeGroups(const Graph &graph, QString *error);
    bool writeInvestigationLinks(const Graph &graph, QString *error);
    qint64 countRows(const char *table);

    Progress progress_;
    QSqlDatabase db_;
    QString dbPath_;
    QString connectionName_;
};
