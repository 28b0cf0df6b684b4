#pragma once

#include "apirequest.h"
#include "apisocket.h"
#include "model/apikey.h"
#include "model/projectsummaries.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrlQuery>

#include <atomic>
#include <functional>
#include <memory>

class ProjectPlacement;
class QHttpServer;
class QHttpServerResponder;
class QTcpServer;
class QTcpSocket;
class QThread;
class QTimer;
class SqlProjectStore;

// The local REST API: an HTTP server on a chosen address and port that answers "/health" and
// "/version" and serves the open projects under "/api/". Every API route runs one request
// frame: key, role, project, a store of its own, the records the route reads and writes, the
// reply. The keys come from the key store (the project opened by openDb); the projects from
// the window's callbacks, asked at each request.
//
// The key, the role and the project are checked on the GUI thread; the project's database is
// read and written on the API's worker thread, one request after the other, so that the window
// never waits for a request. A request holds the project's lock (ProjectLock) while it works, as
// the window's saves do: a write alone, a read beside other readers. A request whose project is
// locked waits without holding up the others: the worker serves the next request it can, and
// the requests of one project keep their order (a read passes a waiting write only where the
// holder lets readers in: the file a save as leaves). The replies of one connection go out in
// the order of its requests, and the changes reach the window (ChangeListener) on the GUI
// thread, handed over before the lock is released. Connections are guarded ahead of the HTTP
// layer (ApiSocket).
class ApiServer : public QObject
{
    Q_OBJECT

public:
    // Path of the database of the open project named `name` (trimmed, not empty); empty when
    // no open project answers to it.
    using DbResolver = std::function<QString(const QString &name)>;
    // One object per open project ("key", "file", "path").
    using ProjectsProvider = std::function<QJsonArray()>;
    // Told of every change a write request saved into a project, with that project's
    // database path, so that the open tabs of the project make the same change.
    using ChangeListener = std::function<void(const QString &dbPath, const ApiEdit &edit)>;

    struct AuthResult
    {
        // Meaningful only when `ok`.
        ApiKeyRole role = ApiKeyRole::Read;
        // The request carries a key that the key store holds.
        bool ok = false;
    };

    // Largest request body of a route, and of the media upload.
    static constexpr qint64 kBodyLimit = 16 * 1024 * 1024;
    static constexpr qint64 kUploadLimit = 209715200;
    // How long a request waits for a save of the window on its project (503 beyond), counted
    // from its first try.
    static constexpr int kLockWaitMs = 120000;

    explicit ApiServer(QObject *parent = nullptr);
    ~ApiServer() override;

    // (Re)starts listening; false (stopped) when the address is null (a host name does not
    // read as an address, and listening on the null address would open every interface) or
    // when listening fails.
    bool start(const QHostAddress &address, quint16 port);
    // Stops listening; always emits stopped(). Key store and callbacks stay.
    void stop();
    bool isListening() const { return http_ != nullptr; }
    QHostAddress address() const { return address_; }
    quint16 port() const { return port_; }

    // Opens the key store on a project database (keys made when missing); false, and no key
    // store (every API route then answers 401), on failure.
    bool openDb(const QString &dbPath);
    void setDbResolver(DbResolver resolver);
    void setProjectsProvider(ProjectsProvider provider);
    void setChangeListener(ChangeListener listener);
    // The window no longer shows this database: the tab on it was saved as another file, while
    // holding the database's lock. Requests resolved to it before and not run yet are refused
    // with 404, as a project that no tab answers to, instead of writing into a file nothing keeps;
    // once the resolver gives the database again, it is served again.
    void projectLeft(const QString &dbPath);

    // Deadlines, connection cap, descriptor reserve and body budget of the connections; they
    // take effect at the next start.
    void setConnectionLimits(const ApiConnectionLimits &limits) { limits_ = limits; }

    static bool roleAllows(ApiKeyRole role, QHttpServerRequest::Method method);
    // The item converted to a 32-bit integer and clamped to 1..500; 100 when it is no number.
    static int parseLimit(const QUrlQuery &query, const QString &name);
    // "offset" up to 2147483647; 0 when below 1 or no number.
    static int parseOffset(const QUrlQuery &query);

signals:
    void started(const QHostAddress &addr, quint16 port);
    void stopped();

private:
    enum class Body { None, Json, Raw };
    using Work = std::function<ApiReply(ApiRequest &)>;
    using Check = std::function<int(ApiRequest &)>;
    struct Route
    {
        QHttpServerRequest::Method method = QHttpServerRequest::Method::Get;
        QString path;
        // Query items required besides "db": trimmed, none may be empty.
        QStringList required;
        // False for "/api/projects": no role rule, no project, no store.
        bool onProject = true;
        // A JSON object (400 otherwise), or the raw bytes, read before the project is opened.
        Body body = Body::None;
        qint64 bodyLimit = kBodyLimit;
        // The parts a list needs, read into the request's summary; none: the whole graph.
        SummaryParts parts;
        // The route's own checks before the project is opened: 0, or the status to answer.
        Check check;
        Work work;
        // The work changed the graph: it is saved before the reply.
        bool writes = false;
    };
    // Steps 1 to 4 of the frame; `status` 0 when they pass.
    struct FrameHead
    {
        int status = 0;
        QString project;
        QString dbPath;
        ApiKeyRole role = ApiKeyRole::Read;
        // The key whose use is to be recorded (once a second at most); empty when none.
        QString touchKey;
    };
    // A reply as data, built on either thread and sent on the GUI thread.
    struct Answer
    {
        int status = 200;
        QJsonObject members;
        bool json = false;
        QByteArray plainText;
        // A HEAD request: the head of the reply alone.
        bool headOnly = false;
    };
    // One request on the worker thread, and what it leaves for the GUI thread.
    struct Job
    {
        const Route *route = nullptr;
        ApiRequest request;
        Answer answer;
        ApiEdit edit;
        // Only carries a ready answer, behind the pending ones of its connection.
        bool passThrough = false;
        QString touchKey;
    };
    using Responder = std::shared_ptr<QHttpServerResponder>;
    // A request on the worker thread waiting for its project's lock.
    struct Waiting
    {
        std::shared_ptr<Job> job;
        // Hands the outcome over to the GUI thread.
        std::function<void()> handOver;
        // projectFileKey of the request's database.
        QString file;
        // Since its first try; invalid before.
        QElapsedTimer waited;
    };

    void setupRoutes();
    Route &addRoute(QHttpServerRequest::Method method, const char *path, QStringList required, Work work);
    const Route *findRoute(QHttpServerRequest::Method method, const QString &path) const;
    // The key's role; `touch`, when given, receives the key when its use is to be recorded.
    AuthResult authorizeValue(const QByteArray &authorization, QString *touch) const;
    FrameHead frameHead(const Route &route, const QByteArray &authorization,
                        QHttpServerRequest::Method method, const ApiQuery &query,
                        bool recordUse) const;
    // The guard's look at a request before its body is read.
    ApiHeadVerdict checkRequestHead(const ApiRequestHead &head);
    void serve(const QHttpServerRequest &http, QHttpServerResponder &&responder, const Route &route);
    // Sends `answer` now, or once the key's use is recorded.
    void deliver(const Responder &responder, Answer answer, const QString &touchKey = QString());
    void enqueue(const Responder &responder, std::shared_ptr<Job> job);
    // Worker thread: the key's last use written into the key store (the GUI thread never writes
    // into a database); while a save holds the key store's project, it is written once the save
    // is over, with the time of the request.
    void recordKeyUse(const QString &keyStorePath, const QString &key, const QDateTime &when = QDateTime());
    // Worker thread: the request's checks before its project is locked; false when they answered
    // it (job.answer).
    bool prepareJob(Job &job) const;
    // Worker thread: the request's work on the project, its lock held; the outcome into
    // job.answer and job.edit.
    void runLocked(Job &job, ProjectPlacement &placement) const;
    // Worker thread: serves the first waiting request whose project can be locked, answers 503
    // to those that waited too long, and comes back while any waits.
    void serveWaiting();
    // Worker thread: serveWaiting again in a moment.
    void tryAgainSoon();
    // Either thread: whether the window left the database (projectLeft) since it was resolved.
    bool isLeft(const QString &dbPath) const;
    // GUI thread: the reply (when its connection is still there), then the change for the
    // window.
    void finish(const Responder &responder, const QPointer<QTcpSocket> &socket, Job &job);
    static void send(QHttpServerResponder &responder, const Answer &answer);

    QTcpServer *listening_ = nullptr;
    QHttpServer *http_ = nullptr;
    QHostAddress address_;
    quint16 port_ = 0;
    SqlProjectStore *keyStore_ = nullptr;
    std::unique_ptr<SqlProjectStore> ownedStore_;
    DbResolver resolver_;
    ProjectsProvider provider_;
    ChangeListener changeListener_;
    QList<Route> routes_;
    ApiConnectionLimits limits_;
    QThread *worker_ = nullptr;
    QObject *workerContext_ = nullptr;
    // The second in which each key's use was last recorded: once a second is enough, as the
    // store keeps the time to the second.
    mutable QHash<QString, QString> touched_;
    // The keys of the last read of the key store, used while a commit keeps it locked.
    mutable QList<ApiKey> keyCache_;
    // The databases the window left (projectFileKey), until the resolver gives them again.
    mutable QMutex leftGuard_;
    mutable QSet<QString> leftFiles_;
    // Where new nodes go in each project, by database path (worker thread only).
    QHash<QString, std::shared_ptr<ProjectPlacement>> placements_;
    // Worker thread only: the requests waiting for their project, in arrival order; the key uses
    // waiting for the key store's project (key store path and key, to the time of the request);
    // the timer that tries them again.
    QList<std::shared_ptr<Waiting>> waiting_;
    QHash<QPair<QString, QString>, QDateTime> keyUsesWaiting_;
    QTimer *retry_ = nullptr;
    // Set by the destructor: what reaches the worker from then on is dropped.
    std::atomic_bool closing_{false};
};
