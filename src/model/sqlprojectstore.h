#pragma once

#include "apikey.h"
#include "graph.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

class ProjectFiles;
struct SaveChanges;
class StoreTable;
struct AttributeRow;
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

    // Opens the database and creates the tables that are missing (a new project).
    bool open(QString *error = nullptr);
    // Opens an existing project: no table is made; a project in WAL mode is put back into
    // Kalvio's journal mode ("delete"), SQLite writing the "-wal" into the main file first
    // (while another program holds it in WAL, it stays so and the open goes on). A missing file,
    // or one without Kalvio's graph tables (an empty file, another program's database), is
    // refused ("Ce fichier n'est pas un projet Kalvio."); so, in French naming the table, is one
    // whose tables Kalvio cannot read (a column missing, a schema SQLite refuses).
    bool openExisting(QString *error = nullptr);
    // Opens an existing project to read it alone: nothing is written into the file (its journal
    // mode stays as it is), and a read waits a tenth of a second at most for another program's
    // write. Refused as openExisting() refuses.
    bool openForReading(QString *error = nullptr);
    // Whether the open database holds Kalvio's graph tables; the refusal's text when not.
    bool isKalvioProject(QString *error = nullptr);
    // "Ce fichier n'est pas un projet Kalvio."
    static QString notProjectText();
    // Opens the database a save writes: a new or empty file becomes a project (open()); an
    // existing file must be one (openExisting()), its missing tables are then made.
    bool openForSaving(QString *error = nullptr);
    // Creates every table and index that is missing; changes nothing in a complete database.
    bool initSchema(QString *error = nullptr);
    // Told while a write waits for another program that holds the database's write lock, with
    // the time waited so far (ms), every tenth of a second or so; returning false gives up: the
    // write fails ("database is locked") and busyWaitStopped() is true. Without one, SQLite's
    // own wait applies (a few seconds), then the write fails the same way.
    using BusyWait = std::function<bool(qint64 waitedMs)>;
    void setBusyWait(BusyWait wait) { busyWait_ = std::move(wait); }
    bool busyWaitStopped() const { return busyWaitStopped_; }
    // Runs `body` between BEGIN and COMMIT; rolls back when it returns false. The body writes
    // its own error text; a BEGIN or a COMMIT that fails writes the driver's into `error` when
    // it is still empty ("database is locked": another program holds the project).
    bool runInTransaction(const std::function<bool()> &body, QString *error = nullptr);
    // The same for a transaction that writes: it takes the database's write lock at its start
    // (BEGIN IMMEDIATE), waiting for another writer, rather than when it first writes, where
    // SQLite would refuse it at once if another connection were committing meanwhile.
    // Every write of the store runs in one. Before its body, holding the lock, it removes from
    // the schema what Kalvio does not write and what could act on its rows: triggers, views,
    // indexes of others on Kalvio's tables (schemaRemovals()). A database still in another
    // journal mode (WAL, which another program held at opening) is put back into Kalvio's
    // ("delete") first. A refusal that the project's own tables cause is said in French, naming the
    // table (a CHECK rule, a function their default values or computed columns call).
    bool runInWriteTransaction(const std::function<bool()> &body, QString *error = nullptr);
    // What the last write transaction removed from the schema, one French line each
    // ("déclencheur « t1 » (table node_attrs)"); empty when it was rolled back.
    const QStringList &schemaRemovals() const { return schemaRemovals_; }
    // Refuses, with a French text naming the table, graph tables that Kalvio's rows cannot go
    // into: a column Kalvio writes is missing, or one it does not write wants a value.
    bool checkGraphTables(QString *error);

    // Creates the project folder and its "nodes" and "maps" folders when missing.
    bool ensureProjectFolders(const QString &projectDir, QString *error = nullptr);
    // The file rule of every path the project keeps (ProjectFiles::store), through the files of
    // the save in progress when there is one.
    bool storeProjectFile(const QString &path, const QString &targetDir, const QString &projectDir,
                          QString *stored, QString *error, const QString &targetName = QString(),
                          const QString &fallbackName = QString());
    // Makes a folder with its parents inside the project folder (ProjectFiles::makeFolder),
    // through the files of the save in progress when there is one.
    bool makeProjectFolder(const QString &dir, const QString &projectDir, QString *error);

    // Replaces the graph tables by `graph` in one transaction and copies node images and medias
    // into the project folder. Over a project that holds rows, only the records whose rows
    // differ from the stored ones are written (SaveChanges); the tables then hold exactly what
    // a whole rewrite gives. The graph itself is not changed. Every node gets its folder in
    // "nodes" and that folder's "medias" folder. No file in the project folder is changed or
    // removed (ProjectFiles): a failed or interrupted save leaves the previous project whole,
    // files included (the copies and folders it made stay beside them), and a file no row names
    // any more stays where it is.
    bool saveGraph(const Graph &graph, const QString &projectDir, QString *error = nullptr);

    // The write steps of a save, for tests that stop a save part-way.
    enum class SaveStep { Nodes, Medias, Relations, Graph };
    // Told after each step of a save's transaction; returning false fails the save there (it is
    // rolled back). Tests only.
    using StepHook = std::function<bool(SaveStep step)>;
    void setStepHook(StepHook hook) { stepHook_ = std::move(hook); }
    // Fills `graph` (emptied first) from the graph tables; stored paths come back absolute.
    // A node's investigation link lives in the table "node_links", which only a save creates:
    // an older project opens as it is, its nodes without links.
    bool loadGraph(Graph &graph, const QString &projectDir, QString *error = nullptr);
    // What the last load mended in the graph it read, one French line each (a group that
    // contained itself); empty for a sound project.
    const QStringList &loadNotes() const { return loadNotes_; }
    // The paths the last load left out, one French line each: rows naming a file outside the
    // project folder (StoredPathCheck), which Kalvio never reads. Their records come without
    // that path.
    const QStringList &refusedPaths() const { return refusedPaths_; }
    // What the last save could not keep, one French line each: the images and medias whose
    // file is missing (their rows keep the path).
    const QStringList &missingFiles() const { return missingFiles_; }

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
    // The key's last use: `when`, or now when it is invalid.
    bool touchApiKey(const QString &key, const QDateTime &when = QDateTime());
    std::optional<ApiKey> apiKeyInfo(const QString &key, QString *error = nullptr);
    QList<ApiKey> listApiKeys(QString *error = nullptr);

    // Whether the database has a table of that name.
    bool hasTable(const QString &name);

    QSqlDatabase database() const { return db_; }
    QString databasePath() const { return dbPath_; }
    QString connectionName() const { return connectionName_; }

protected:
    // saveGraph, with `more` run in the same transaction after the graph (the scene's images
    // and shapes); its copies go through the same ProjectFiles.
    bool saveGraphWith(const Graph &graph, const QString &projectDir, QString *error,
                       const std::function<bool(ProjectFiles &files)> &more);
    // Passes a step to progress_ every so many rows (and at the last, or with no total);
    // false when told to stop.
    bool report(const QString &phase, qint64 done, qint64 total);
    // What a table's columns are checked for: Kalvio writes rows into it (every column it
    // writes is there, and no other one wants a value), or reads them (every column it reads
    // is there).
    enum class ColumnUse { Writing, Reading };
    // checkGraphTables for one table, with the columns Kalvio writes into it or reads from it
    // (a table that does not exist yet passes).
    bool checkTableColumns(const QString &table, const QStringList &columns, ColumnUse use, QString *error);
    // The same with every column of `table`, for writing and for reading.
    bool checkTableColumns(const StoreTable &table, QString *error);
    bool checkReadableColumns(const StoreTable &table, QString *error);
    // "L’enregistrement est refusé et le projet reste tel qu’il était ; …": the end of every
    // refusal of a write that the project's own tables cause.
    static QString writeRefusedText();
    void noteRefusedPath(const QString &line) { refusedPaths_.append(line); }
    void noteMissingFile(const QString &line) { missingFiles_.append(line); }

private:
    bool openConnection(QString *error);
    void setPragmas(QString *error);
    // BEGIN IMMEDIATE, waiting for another program's lock as busyWait_ allows.
    bool beginWrite(QSqlQuery &query);
    // Replaces SQLite's words for a refusal that the form of the project's own tables causes
    // (a CHECK rule, a function a default value or a computed column calls, a schema SQLite
    // cannot read) by a French sentence naming the table; any other text stays.
    void explainSchemaRefusal(QString *error, bool writing);
    // The table a schema object (table, index, trigger, view) belongs to; the name itself when
    // not found.
    QString tableOfSchemaObject(const QString &name);
    // The first of Kalvio's tables whose definition holds `text`: a CHECK rule (`checkRule`) or
    // a call of the function `text`; empty when none.
    QString kalvioTableHolding(const QString &text, bool checkRule);
    bool execPragma(QSqlQuery &query, const char *statement, QString *error);
    bool execStatement(QSqlQuery &query, const char *statement, QString *error);
    bool hasNodesTable() { return hasTable(QStringLiteral("nodes")); }
    void setJournalModeForWriting();
    bool removeForeignSchema(QString *error);
    bool ensureGraphSchema(QString *error);
    bool writeGraph(const Graph &graph, ProjectFiles &files, QString *error);
    bool writeChanges(const Graph &graph, const SaveChanges &changes, ProjectFiles &files, QString *error);
    bool stepDone(SaveStep step, QString *error);
    bool writeNodes(const QList<const Node *> &nodes, ProjectFiles &files, QString *error);
    bool writeNodeAttributes(const QList<const Node *> &nodes, QString *error);
    bool writeMedias(const QList<const Node *> &nodes, ProjectFiles &files, QString *error);
    bool writeEdges(const QList<const Edge *> &edges, QString *error);
    bool writeEdgeAttributes(const QList<const Edge *> &edges, QString *error);
    // The attribute rows of `owners` records, told by record.
    bool writeAttributeTable(const StoreTable &table, const QList<AttributeRow> &rows, qint64 owners,
                             const QString &phase, QString *error);
    bool writeGroups(const Graph &graph, QString *error);
    bool writeInvestigationLinks(const Graph &graph, QString *error);
    qint64 countRows(const char *table);

    Progress progress_;
    // When progress_ was last told.
    QElapsedTimer progressClock_;
    StepHook stepHook_;
    BusyWait busyWait_;
    bool busyWaitStopped_ = false;
    QStringList loadNotes_;
    QStringList refusedPaths_;
    QStringList missingFiles_;
    QStringList schemaRemovals_;
    // The files of the save in progress, for storeProjectFile.
    ProjectFiles *files_ = nullptr;
    QSqlDatabase db_;
    QString dbPath_;
    QString connectionName_;
};
