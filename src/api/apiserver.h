#pragma once

#include "apirequest.h"
#include "apisocket.h"
#include "model/apikey.h"
#include "model/projectsummaries.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <memory>

class QHttpServer;
class QTcpServer;
class SqlProjectStore;

// The local REST API: an HTTP server on a chosen address and port that answers "/health" and
// "/version" and serves the open projects under "/api/". Every API route runs one request
// frame: key, role, project, a store and a whole graph of its own, the route's work, the
// reply. The keys come from the key store (the project opened by openDb); the projects from
// the window's callbacks, asked at each request. Everything runs on the GUI thread, one
// request at a time. Connections are guarded ahead of the HTTP layer (ApiSocket).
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

    // Deadlines, connection cap, descriptor reserve and body budget of the connections; they
    // take effect at the next start.
    void setConnectionLimits(const ApiConnectionLimits &limits) { limits_ = limits; }
    const ApiConnectionLimits &connectionLimits() const { return limits_; }

    // The bearer key of the request, looked up in the key store; its last use is recorded.
    AuthResult authorize(const QHttpServerRequest &request) const;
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
    };

    void setupRoutes();
    Route &addRoute(QHttpServerRequest::Method method, const char *path, QStringList required, Work work);
    const Route *findRoute(QHttpServerRequest::Method method, const QString &path) const;
    AuthResult authorizeValue(const QByteArray &authorization, bool recordUse) const;
    FrameHead frameHead(const Route &route, const QByteArray &authorization,
                        QHttpServerRequest::Method method, const ApiQuery &query,
                        bool recordUse) const;
    // The guard's look at a request before its body is read.
    ApiHeadVerdict checkRequestHead(const ApiRequestHead &head) const;
    QHttpServerResponse serve(const QHttpServerRequest &http, const Route &route) const;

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
};
