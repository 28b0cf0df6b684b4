#include "apiserver.h"

#include "apibodyrules.h"
#include "apilistroutes.h"
#include "apilists.h"
#include "apirecordroutes.h"
#include "apitcpserver.h"
#include "apiupdateroutes.h"
#include "apiuploadroute.h"
#include "apiwriteroutes.h"
#include "model/projectlock.h"
#include "model/projectpaths.h"
#include "model/projectplacement.h"
#include "model/projectrecords.h"
#include "model/sqlprojectstore.h"
#include "model/storabletext.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <mutex>

namespace {

// The HTTP layer's debug output dumps every header, keys included: it stays off whatever the
// logging rules say. The filter runs after the rules each time they change.
QLoggingCategory::CategoryFilter previousLogFilter = nullptr;

void silenceHttpServerDebug(QLoggingCategory *category)
{
    if (previousLogFilter)
        previousLogFilter(category);
    if (qstrncmp(category->categoryName(), "qt.httpserver", 13) == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
    }
}

void installLogFilter()
{
    static std::once_flag once;
    std::call_once(once, [] { previousLogFilter = QLoggingCategory::installFilter(silenceHttpServerDebug); });
}

// Compares every byte of the longer text, whatever the first difference, so that the time
// taken tells nothing of how much of a key was right.
bool sameKey(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::max(a.size(), b.size());
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned x = i < a.size() ? uchar(a.at(i)) : 0u;
        const unsigned y = i < b.size() ? uchar(b.at(i)) : 0u;
        diff |= x ^ y;
    }
    return diff == 0;
}

} // namespace

ApiServer::ApiServer(QObject *parent) : QObject(parent)
{
    installLogFilter();
    worker_ = new QThread(this);
    worker_->setObjectName(QStringLiteral("kalvio-api"));
    workerContext_ = new QObject;
    workerContext_->moveToThread(worker_);
    worker_->start();
    using M = QHttpServerRequest::Method;
    const QStringList id{QStringLiteral("id")};
    // Registration order of the route table.
    // Answered by serve() on the GUI thread, from the window's tabs.
    Route &projects = addRoute(M::Get, "/api/projects", {}, [](ApiRequest &) { return ApiReply::failure(500); });
    projects.onProject = false;
    addRoute(M::Get, "/api/nodes", {}, apiListNodes).parts = SummaryPart::Nodes;
    addRoute(M::Get, "/api/edges", {}, apiListEdges).parts = SummaryPart::Edges;
    addRoute(M::Get, "/api/medias", {}, apiListMedias).parts = SummaryPart::Nodes | SummaryPart::NodeMedias;
    addRoute(M::Get, "/api/node", id, apiGetNode);
    addRoute(M::Get, "/api/edge", id, apiGetEdge);
    addRoute(M::Get, "/api/media", {QStringLiteral("sha")}, apiGetMedia);
    addRoute(M::Get, "/api/nodes/types", {}, apiNodeTypes).parts = SummaryPart::NodeTypes;
    addRoute(M::Get, "/api/edges/types", {}, apiEdgeTypes).parts = SummaryPart::EdgeTypes;
    addRoute(M::Get, "/api/nodes/attributes", {}, apiNodeAttributeNames).parts =
        SummaryPart::Nodes | SummaryPart::NodeAttributes;
    addRoute(M::Get, "/api/edges/attributes", {}, apiEdgeAttributeNames).parts =
        SummaryPart::Edges | SummaryPart::EdgeAttributes;
    addRoute(M::Get, "/api/nodes/by-type", {QStringLiteral("type")}, apiNodesByType).parts = SummaryPart::Nodes;
    addRoute(M::Get, "/api/nodes/by-attr", {QStringLiteral("attr")}, apiNodesByAttribute);
    addRoute(M::Get, "/api/edges/by-type", {QStringLiteral("type")}, apiEdgesByType).parts = SummaryPart::Edges;
    addRoute(M::Get, "/api/edges/by-attr", {QStringLiteral("attr")}, apiEdgesByAttribute);
    addRoute(M::Get, "/api/nodes/by-label", {QStringLiteral("label")}, apiNodesByLabel).parts = SummaryPart::NodeLabels;
    addRoute(M::Get, "/api/edges/by-label", {QStringLiteral("label")}, apiEdgesByLabel).parts = SummaryPart::EdgeLabels;

    auto writing = [](Route &route, Body body, Check check = {}) {
        route.body = body;
        route.check = std::move(check);
        route.writes = true;
    };
    writing(addRoute(M::Post, "/api/node", {}, apiCreateNode), Body::Json, apiCheckNewNode);
    writing(addRoute(M::Post, "/api/edge", {}, apiCreateEdge), Body::Json, apiCheckNewEdge);
    writing(addRoute(M::Post, "/api/node/attribute", id, apiSetNodeAttribute), Body::Json, apiCheckAttribute);
    writing(addRoute(M::Post, "/api/edge/attribute", id, apiSetEdgeAttribute), Body::Json, apiCheckAttribute);
    Route &upload = addRoute(M::Post, "/api/node/media", id, apiAddUploadedMedia);
    writing(upload, Body::Raw, apiStageUpload);
    upload.bodyLimit = kUploadLimit;
    writing(addRoute(M::Put, "/api/node", id, apiUpdateNode), Body::Json, apiCheckNodeUpdate);
    writing(addRoute(M::Put, "/api/edge", id, apiUpdateEdge), Body::Json, apiCheckEdgeUpdate);
    writing(addRoute(M::Delete, "/api/edge", id, apiDeleteEdge), Body::None);
    writing(addRoute(M::Delete, "/api/node", id, apiDeleteNode), Body::None);
}

ApiServer::~ApiServer()
{
    delete http_;
    http_ = nullptr;
    emit stopped();
    delete listening_;
    // The request in progress ends; the queued and waiting ones are dropped with their replies.
    closing_ = true;
    QMetaObject::invokeMethod(
        workerContext_,
        [this] {
            delete retry_;
            retry_ = nullptr;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    worker_->wait();
    // Dropped here, as the requests still queued are with workerContext_.
    waiting_.clear();
    delete workerContext_;
}

bool ApiServer::start(const QHostAddress &address, quint16 port)
{
    if (http_) {
        QHttpServer *old = http_;
        http_ = nullptr;
        delete old;
    }
    emit stopped();
    delete listening_;
    auto *guarded = new ApiTcpServer([this](const ApiRequestHead &head) { return checkRequestHead(head); }, limits_);
    listening_ = guarded;
    if (address.isNull() || !listening_->listen(address, port)) {
        delete listening_;
        listening_ = nullptr;
        return false;
    }
    http_ = new QHttpServer;
    setupRoutes();
    http_->bind(listening_);
    guarded->followHttpLayer();
    address_ = address;
    port_ = listening_->serverPort();
    listening_ = nullptr;
    emit started(address_, port_);
    return true;
}

void ApiServer::stop()
{
    if (http_) {
        QHttpServer *old = http_;
        http_ = nullptr;
        delete old;
    }
    emit stopped();
}

bool ApiServer::openDb(const QString &dbPath)
{
    auto store = std::make_unique<SqlProjectStore>(dbPath);
    ownedStore_ = std::move(store);
    keyStore_ = nullptr;
    QString error;
    if (ownedStore_->open(&error) && ownedStore_->initSchema(&error) && ownedStore_->ensureApiKeys(&error)) {
        keyStore_ = ownedStore_.get();
        // The keys are read by the GUI thread at each request: never waiting for a commit of
        // the worker (the keys read last stand in meanwhile).
        QSqlQuery(keyStore_->database()).exec(QStringLiteral("PRAGMA busy_timeout=0"));
        keyCache_.clear();
        return true;
    }
    qWarning() << "ApiServer DB init error:" << error;
    ownedStore_.reset();
    return false;
}

void ApiServer::setDbResolver(DbResolver resolver)
{
    resolver_ = std::move(resolver);
}

void ApiServer::setProjectsProvider(ProjectsProvider provider)
{
    provider_ = std::move(provider);
}

void ApiServer::setChangeListener(ChangeListener listener)
{
    changeListener_ = std::move(listener);
}

void ApiServer::projectLeft(const QString &dbPath)
{
    const QMutexLocker locker(&leftGuard_);
    leftFiles_.insert(projectFileKey(dbPath));
}

bool ApiServer::isLeft(const QString &dbPath) const
{
    const QMutexLocker locker(&leftGuard_);
    return !leftFiles_.isEmpty() && leftFiles_.contains(projectFileKey(dbPath));
}

ApiServer::AuthResult ApiServer::authorizeValue(const QByteArray &authorization, QString *touch) const
{
    if (!keyStore_)
        return {};
    const QByteArray value = authorization.trimmed();
    if (value.size() < 7 || value.left(7).compare("bearer ", Qt::CaseInsensitive) != 0)
        return {};
    const QString key = QString::fromUtf8(value.mid(7)).trimmed();
    if (key.isEmpty())
        return {};
    QString error;
    QList<ApiKey> keys = keyStore_->listApiKeys(&error);
    if (error.isEmpty())
        keyCache_ = keys;
    else if (error.contains(QLatin1String("locked"), Qt::CaseInsensitive))
        keys = keyCache_; // a commit in progress
    else
        return {};
    // Every stored key is compared, whichever matches.
    const QByteArray given = key.toUtf8();
    const ApiKey *found = nullptr;
    for (const ApiKey &stored : keys) {
        const bool same = sameKey(given, stored.key.toUtf8());
        if (same && !found)
            found = &stored;
    }
    if (!found)
        return {};
    if (touch) {
        // The store keeps the time to the second: within the same second a new write would
        // store the same text, and each write is a commit.
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        if (touched_.value(found->key) != now) {
            touched_.insert(found->key, now);
            *touch = found->key;
        }
    }
    return {found->role, true};
}

bool ApiServer::roleAllows(ApiKeyRole role, QHttpServerRequest::Method method)
{
    using M = QHttpServerRequest::Method;
    switch (method) {
    case M::Get: return true;
    case M::Post:
    case M::Put: return role == ApiKeyRole::Write || role == ApiKeyRole::Admin;
    case M::Delete: return role == ApiKeyRole::Admin;
    default: return false;
    }
}

int ApiServer::parseLimit(const QUrlQuery &query, const QString &name)
{
    return apiParseLimit(query, name);
}

int ApiServer::parseOffset(const QUrlQuery &query)
{
    return apiParseOffset(query);
}

ApiServer::Route &ApiServer::addRoute(QHttpServerRequest::Method method, const char *path, QStringList required,
                                      Work work)
{
    Route route;
    route.method = method;
    route.path = QString::fromLatin1(path);
    route.required = std::move(required);
    route.work = std::move(work);
    routes_.append(std::move(route));
    return routes_.last();
}

const ApiServer::Route *ApiServer::findRoute(QHttpServerRequest::Method method, const QString &path) const
{
    for (const Route &route : routes_) {
        if (route.method == method && route.path == path)
            return &route;
    }
    return nullptr;
}

void ApiServer::setupRoutes()
{
    if (!http_)
        return;
    // Every answer goes through deliver(), so that a connection's replies keep their order.
    auto plain = [this](const char *text) {
        return [this, text](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            Answer answer;
            answer.plainText = QByteArray(text);
            answer.headOnly = request.method() == QHttpServerRequest::Method::Head;
            deliver(std::make_shared<QHttpServerResponder>(std::move(responder)), answer);
        };
    };
    http_->route(QStringLiteral("/health"), plain("ok"));
    http_->route(QStringLiteral("/version"), plain("Kalvio API v1"));
    for (const Route &route : std::as_const(routes_)) {
        const Route *r = &route;
        http_->route(route.path, route.method, [this, r](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            serve(request, std::move(responder), *r);
        });
    }
}

ApiServer::FrameHead ApiServer::frameHead(const Route &route, const QByteArray &authorization,
                                          QHttpServerRequest::Method method, const ApiQuery &query,
                                          bool recordUse) const
{
    QString touch;
    const AuthResult auth = authorizeValue(authorization, recordUse ? &touch : nullptr);
    if (!auth.ok)
        return {401, {}, {}, ApiKeyRole::Read, {}};
    FrameHead head;
    head.role = auth.role;
    head.touchKey = touch;
    if (!route.onProject)
        return head;
    if (!roleAllows(auth.role, method)) {
        head.status = 403;
        return head;
    }
    head.project = query.queryItemValue(QStringLiteral("db")).trimmed();
    auto refused = [&head](int status) {
        head.status = status;
        return head;
    };
    // Decoded, such bytes would become U+FFFD: refused as in a body, not taken for another text.
    if (query.hasUndecodableItem())
        return refused(400);
    if (head.project.isEmpty())
        return refused(400);
    for (const QString &name : route.required) {
        if (query.queryItemValue(name).trimmed().isEmpty())
            return refused(400);
    }
    if (!resolver_)
        return refused(404);
    head.dbPath = resolver_(head.project);
    // A project whose file has gone is not made again, empty, by opening it.
    if (head.dbPath.isEmpty() || !QFileInfo(head.dbPath).isFile())
        return refused(404);
    // A tab shows the database again.
    {
        const QMutexLocker locker(&leftGuard_);
        if (!leftFiles_.isEmpty())
            leftFiles_.remove(projectFileKey(head.dbPath));
    }
    return head;
}

ApiHeadVerdict ApiServer::checkRequestHead(const ApiRequestHead &head)
{
    const Route *route = findRoute(head.method, head.path);
    ApiHeadVerdict verdict{0, route ? route->bodyLimit : kBodyLimit};
    // A request that brings a body learns its fate before sending it. Its key's use is recorded
    // now, whatever that fate: refused here (403, 400, 404), for its size, or served.
    if (route && head.bodyAnnounced) {
        const FrameHead frame = frameHead(*route, head.authorization, head.method, head.query, true);
        verdict.status = frame.status;
        if (!frame.touchKey.isEmpty()) {
            const QString keyStorePath = keyStore_->databasePath();
            QMetaObject::invokeMethod(
                workerContext_,
                [this, keyStorePath, key = frame.touchKey, when = QDateTime::currentDateTimeUtc()] {
                    if (!closing_)
                        recordKeyUse(keyStorePath, key, when);
                },
                Qt::QueuedConnection);
        }
    }
    return verdict;
}

void ApiServer::serve(const QHttpServerRequest &http, QHttpServerResponder &&responder, const Route &route)
{
    const Responder held = std::make_shared<QHttpServerResponder>(std::move(responder));
    QByteArray authorization = http.value(QByteArrayLiteral("authorization"));
    if (authorization.isEmpty())
        authorization = http.value(QByteArrayLiteral("Authorization"));
    const ApiQuery query(http.url());
    const FrameHead head = frameHead(route, authorization, http.method(), query, true);
    Answer refused;
    if (head.status != 0) {
        refused.status = head.status;
        return deliver(held, refused, head.touchKey);
    }
    // The guard refuses larger bodies before they are read; kept for a request it let through.
    if (http.body().size() > route.bodyLimit) {
        refused.status = 413;
        return deliver(held, refused, head.touchKey);
    }
    if (!route.onProject) {
        // "/api/projects" reads the window's tabs, here on the GUI thread.
        Answer answer;
        if (!provider_) {
            answer.status = 500;
            return deliver(held, answer, head.touchKey);
        }
        answer.json = true;
        answer.members = {{QStringLiteral("projects"), provider_()}, {QStringLiteral("result"), QStringLiteral("ok")}};
        return deliver(held, answer, head.touchKey);
    }

    auto job = std::make_shared<Job>();
    job->route = &route;
    ApiRequest &request = job->request;
    request.query = query;
    request.project = head.project;
    request.dbPath = head.dbPath;
    request.projectDir = QFileInfo(head.dbPath).absolutePath();
    request.rawBody = http.body();
    job->touchKey = head.touchKey;
    enqueue(held, job);
}

void ApiServer::deliver(const Responder &responder, Answer answer, const QString &touchKey)
{
    if (touchKey.isEmpty()) {
        send(*responder, answer);
        return;
    }
    auto job = std::make_shared<Job>();
    job->passThrough = true;
    job->answer = std::move(answer);
    job->touchKey = touchKey;
    enqueue(responder, job);
}

void ApiServer::enqueue(const Responder &responder, std::shared_ptr<Job> job)
{
    QTcpSocket *socket = responder->socket();
    // The guard keeps the request open, and the connection from reading on (a request behind
    // this one included), until answered: the replies of a connection keep their order.
    if (auto *guarded = qobject_cast<ApiSocket *>(socket))
        guarded->answerLater();
    const QPointer<QTcpSocket> alive(socket);
    const QString keyStorePath = keyStore_ ? keyStore_->databasePath() : QString();
    const QDateTime when = QDateTime::currentDateTimeUtc();
    // The server outlives every job: its destructor waits for the worker.
    QMetaObject::invokeMethod(
        workerContext_,
        [this, responder, job, alive, keyStorePath, when] {
            if (closing_)
                return;
            auto handOver = [this, responder, job, alive] {
                QMetaObject::invokeMethod(
                    this,
                    [this, responder, job, alive] { finish(responder, alive, *job); },
                    Qt::QueuedConnection);
            };
            // Before the reply, as the frame wants it.
            if (!job->touchKey.isEmpty())
                recordKeyUse(keyStorePath, job->touchKey, when);
            if (job->passThrough || !prepareJob(*job)) {
                handOver();
                return;
            }
            auto waiting = std::make_shared<Waiting>();
            waiting->job = job;
            waiting->handOver = std::move(handOver);
            waiting->file = projectFileKey(job->request.dbPath);
            waiting_.append(std::move(waiting));
            serveWaiting();
        },
        Qt::QueuedConnection);
}

void ApiServer::serveWaiting()
{
    // Key uses kept back by a save of the key store's project.
    const QHash<QPair<QString, QString>, QDateTime> keyUses = std::exchange(keyUsesWaiting_, {});
    for (auto it = keyUses.cbegin(); it != keyUses.cend(); ++it)
        recordKeyUse(it.key().first, it.key().second, it.value());
    // The projects some earlier request waits for: their later writes wait behind it, and their
    // later reads too unless a reader may come in.
    QSet<QString> writesWait;
    QSet<QString> allWait;
    bool served = false;
    for (qsizetype i = 0; i < waiting_.size(); ++i) {
        const std::shared_ptr<Waiting> next = waiting_.at(i);
        Job &job = *next->job;
        const bool writes = job.route->writes;
        if (allWait.contains(next->file) || (writes && writesWait.contains(next->file)))
            continue;
        // The file may have gone since the project was resolved.
        if (!QFileInfo(job.request.dbPath).isFile()) {
            job.answer.status = 404;
            waiting_.removeAt(i);
            next->handOver();
            served = true;
            break;
        }
        ProjectLock lock(job.request.dbPath);
        if (!(writes ? lock.tryLock() : lock.tryLockForReading())) {
            if (!next->waited.isValid()) {
                next->waited.start();
            } else if (next->waited.hasExpired(kLockWaitMs)) {
                job.answer.status = 503;
                waiting_.removeAt(i--);
                next->handOver();
                continue;
            }
            (writes ? writesWait : allWait).insert(next->file);
            continue;
        }
        waiting_.removeAt(i);
        std::shared_ptr<ProjectPlacement> &placement = placements_[job.request.dbPath];
        if (!placement)
            placement = std::make_shared<ProjectPlacement>(job.request.dbPath);
        runLocked(job, *placement);
        // Handed over before the lock goes, so that a save of the window waiting for the lock
        // takes the change in first.
        next->handOver();
        lock.unlock();
        served = true;
        break;
    }
    if (served) {
        // One request at a time: those that arrived meanwhile take their place behind the
        // waiting ones first.
        QMetaObject::invokeMethod(
            workerContext_,
            [this] {
                if (!closing_)
                    serveWaiting();
            },
            Qt::QueuedConnection);
        return;
    }
    if (!waiting_.isEmpty())
        tryAgainSoon();
}

void ApiServer::tryAgainSoon()
{
    // No word comes when a lock is let go: a look every few milliseconds.
    if (!retry_) {
        retry_ = new QTimer(workerContext_);
        retry_->setSingleShot(true);
        retry_->setInterval(5);
        connect(retry_, &QTimer::timeout, workerContext_, [this] {
            if (!closing_)
                serveWaiting();
        });
    }
    if (!retry_->isActive())
        retry_->start();
}

void ApiServer::recordKeyUse(const QString &keyStorePath, const QString &key, const QDateTime &when)
{
    // A save of the window on the key store's project: the use is written once it is over
    // rather than wait for it, which would hold up every project's requests.
    ProjectLock lock(keyStorePath);
    if (!lock.tryLock()) {
        const QDateTime used = when.isValid() ? when : QDateTime::currentDateTimeUtc();
        QDateTime &kept = keyUsesWaiting_[{keyStorePath, key}];
        if (!kept.isValid() || kept < used)
            kept = used;
        tryAgainSoon();
        return;
    }
    const DatabaseStamp before = DatabaseStamp::read(keyStorePath);
    SqlProjectStore keys(keyStorePath);
    if (keys.openExisting())
        keys.touchApiKey(key, when);
    // A commit of this process that moves no node: what placement keeps stays.
    if (const auto kept = placements_.constFind(keyStorePath); kept != placements_.cend())
        (*kept)->noteWrite(Graph(), Graph(), before);
}

bool ApiServer::prepareJob(Job &job) const
{
    const Route &route = *job.route;
    ApiRequest &request = job.request;
    Answer &answer = job.answer;
    auto refuse = [&answer](int status) {
        answer.status = status;
        return false;
    };
    if (route.body == Body::Json) {
        QJsonParseError parseError;
        const QByteArray json = apiJsonText(request.rawBody);
        const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            return refuse(400);
        request.body = document.object();
        // A text the project could not give back as it came is refused, whatever its member.
        if (!jsonTextRefusal(request.body).isEmpty())
            return refuse(400);
        request.writtenNumbers = apiWrittenNumbers(json);
    }
    if (route.check) {
        if (const int status = route.check(request))
            return refuse(status);
    }
    return true;
}

void ApiServer::runLocked(Job &job, ProjectPlacement &placement) const
{
    const Route &route = *job.route;
    ApiRequest &request = job.request;
    Answer &answer = job.answer;
    auto refuse = [&answer](int status) { answer.status = status; };
    // The window left the database while this request waited: it went to the file the tab
    // moved to, or to none (the window switches before it lets the lock go).
    if (isLeft(request.dbPath))
        return refuse(404);
    SqlProjectStore store(request.dbPath);
    QString error;
    if (!store.openExisting(&error))
        return refuse(500);
    ProjectRecords records(store, request.projectDir);
    request.store = &store;
    request.records = &records;
    request.placement = &placement;
    // Read before the work: placement follows this request's write only when nothing else was
    // committed since.
    const DatabaseStamp stampBefore = route.writes ? DatabaseStamp::read(request.dbPath) : DatabaseStamp();
    if (route.parts && !loadGraphSummary(store.database(), route.parts, request.summary, &error))
        return refuse(500);

    ApiReply reply = route.work(request);
    if (reply.status >= 300)
        return refuse(reply.status);
    if (route.writes) {
        if (!records.writeChanges(request.before, request.graph, &error))
            return refuse(500);
        placement.noteWrite(request.before, request.graph, stampBefore);
        if (reply.afterSave)
            reply.afterSave(request, reply);
        job.edit = reply.edit;
    }
    answer.status = reply.status;
    answer.json = true;
    answer.members = reply.members;
    answer.members.insert(QStringLiteral("result"), QStringLiteral("ok"));
    answer.members.insert(QStringLiteral("project"), request.project);
}

void ApiServer::finish(const Responder &responder, const QPointer<QTcpSocket> &socket, Job &job)
{
    // A client that has gone, or a server stopped meanwhile, gets nothing; the change the
    // request made is the window's all the same.
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        send(*responder, job.answer);
    if (auto *guarded = qobject_cast<ApiSocket *>(socket.data()))
        guarded->answered();
    if (job.edit && changeListener_)
        changeListener_(job.request.dbPath, job.edit);
}

void ApiServer::send(QHttpServerResponder &responder, const Answer &answer)
{
    const auto status = QHttpServerResponse::StatusCode(answer.status);
    const QByteArray json = QByteArrayLiteral("application/json; charset=utf-8");
    if (answer.headOnly) {
        // The head that GET would get, and no body: the client reads none after a HEAD, and a
        // body would be taken for the start of the next reply.
        responder.writeStatusLine(status);
        responder.writeHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain"));
        responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(answer.plainText.size()));
        responder.writeBody(QByteArray());
    } else if (!answer.plainText.isNull()) {
        QHttpServerResponse(QByteArrayLiteral("text/plain"), answer.plainText, status).write(std::move(responder));
    } else if (answer.json) {
        // Compact JSON; QJsonObject keeps every object's keys in ascending order.
        QHttpServerResponse(json, apiJsonText(QJsonDocument(answer.members).toJson(QJsonDocument::Compact)), status)
            .write(std::move(responder));
    } else {
        QHttpServerResponse(status).write(std::move(responder));
    }
}
