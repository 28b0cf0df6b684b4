#include "apiserver.h"

#include "apilistroutes.h"
#include "apilists.h"
#include "apirecordroutes.h"
#include "apitcpserver.h"
#include "apiupdateroutes.h"
#include "apiuploadroute.h"
#include "apiwriteroutes.h"
#include "model/sqlprojectstore.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHttpServer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScopeGuard>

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

QHttpServerResponse statusReply(int status)
{
    return QHttpServerResponse(QHttpServerResponse::StatusCode(status));
}

// Compact JSON; QJsonObject keeps every object's keys in ascending order.
QHttpServerResponse jsonReply(const QJsonObject &members, int status)
{
    return QHttpServerResponse(QByteArrayLiteral("application/json; charset=utf-8"),
                               QJsonDocument(members).toJson(QJsonDocument::Compact),
                               QHttpServerResponse::StatusCode(status));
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
    using M = QHttpServerRequest::Method;
    const QStringList id{QStringLiteral("id")};
    // Registration order of the route table.
    Route &projects = addRoute(M::Get, "/api/projects", {}, [this](ApiRequest &) {
        if (!provider_)
            return ApiReply::failure(500);
        return ApiReply::success(200, {{QStringLiteral("projects"), provider_()}});
    });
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
    addRoute(M::Get, "/api/nodes/by-attr", {QStringLiteral("attr")}, apiNodesByAttribute).parts =
        SummaryPart::Nodes | SummaryPart::NodeAttributes;
    addRoute(M::Get, "/api/edges/by-type", {QStringLiteral("type")}, apiEdgesByType).parts = SummaryPart::Edges;
    addRoute(M::Get, "/api/edges/by-attr", {QStringLiteral("attr")}, apiEdgesByAttribute).parts =
        SummaryPart::Edges | SummaryPart::EdgeAttributes;
    addRoute(M::Get, "/api/nodes/by-label", {QStringLiteral("label")}, apiNodesByLabel).parts = SummaryPart::NodeLabels;
    addRoute(M::Get, "/api/edges/by-label", {QStringLiteral("label")}, apiEdgesByLabel).parts = SummaryPart::EdgeLabels;

    auto writing = [](Route &route, Body body, Check check = {}) {
        route.body = body;
        route.check = std::move(check);
        route.writes = true;
    };
    writing(addRoute(M::Post, "/api/node", {}, apiCreateNode), Body::Json);
    writing(addRoute(M::Post, "/api/edge", {}, apiCreateEdge), Body::Json, apiCheckNewEdge);
    writing(addRoute(M::Post, "/api/node/attribute", id, apiSetNodeAttribute), Body::Json, apiCheckAttribute);
    writing(addRoute(M::Post, "/api/edge/attribute", id, apiSetEdgeAttribute), Body::Json, apiCheckAttribute);
    Route &upload = addRoute(M::Post, "/api/node/media", id, apiAddUploadedMedia);
    writing(upload, Body::Raw, apiStageUpload);
    upload.bodyLimit = kUploadLimit;
    writing(addRoute(M::Put, "/api/node", id, apiUpdateNode), Body::Json, apiCheckNodeUpdate);
    writing(addRoute(M::Put, "/api/edge", id, apiUpdateEdge), Body::Json);
    writing(addRoute(M::Delete, "/api/edge", id, apiDeleteEdge), Body::None);
    writing(addRoute(M::Delete, "/api/node", id, apiDeleteNode), Body::None);
}

ApiServer::~ApiServer()
{
    if (http_) {
        delete http_;
        http_ = nullptr;
        emit stopped();
    }
    delete listening_;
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

ApiServer::AuthResult ApiServer::authorize(const QHttpServerRequest &request) const
{
    QByteArray value = request.value(QByteArrayLiteral("authorization"));
    if (value.isEmpty())
        value = request.value(QByteArrayLiteral("Authorization"));
    return authorizeValue(value, true);
}

ApiServer::AuthResult ApiServer::authorizeValue(const QByteArray &authorization, bool recordUse) const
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
    const QList<ApiKey> keys = keyStore_->listApiKeys(&error);
    if (!error.isEmpty())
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
    if (recordUse)
        keyStore_->touchApiKey(found->key);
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
    http_->route(QStringLiteral("/health"),
                 [] { return QHttpServerResponse(QByteArrayLiteral("text/plain"), QByteArrayLiteral("ok")); });
    http_->route(QStringLiteral("/version"), [] {
        return QHttpServerResponse(QByteArrayLiteral("text/plain"), QByteArrayLiteral("Kalvio API v1"));
    });
    for (const Route &route : std::as_const(routes_)) {
        const Route *r = &route;
        http_->route(route.path, route.method,
                     [this, r](const QHttpServerRequest &request) { return serve(request, *r); });
    }
}

ApiServer::FrameHead ApiServer::frameHead(const Route &route, const QByteArray &authorization,
                                          QHttpServerRequest::Method method, const ApiQuery &query,
                                          bool recordUse) const
{
    const AuthResult auth = authorizeValue(authorization, recordUse);
    if (!auth.ok)
        return {401, {}, {}};
    if (!route.onProject)
        return {};
    if (!roleAllows(auth.role, method))
        return {403, {}, {}};
    FrameHead head;
    head.project = query.queryItemValue(QStringLiteral("db")).trimmed();
    if (head.project.isEmpty())
        return {400, {}, {}};
    for (const QString &name : route.required) {
        if (query.queryItemValue(name).trimmed().isEmpty())
            return {400, {}, {}};
    }
    if (!resolver_)
        return {404, {}, {}};
    head.dbPath = resolver_(head.project);
    if (head.dbPath.isEmpty())
        return {404, {}, {}};
    return head;
}

ApiHeadVerdict ApiServer::checkRequestHead(const ApiRequestHead &head) const
{
    const Route *route = findRoute(head.method, head.path);
    ApiHeadVerdict verdict{0, route ? route->bodyLimit : kBodyLimit};
    // A request that brings a body learns its fate before sending it.
    if (route && head.bodyAnnounced)
        verdict.status = frameHead(*route, head.authorization, head.method, head.query, false).status;
    return verdict;
}

QHttpServerResponse ApiServer::serve(const QHttpServerRequest &http, const Route &route) const
{
    QByteArray authorization = http.value(QByteArrayLiteral("authorization"));
    if (authorization.isEmpty())
        authorization = http.value(QByteArrayLiteral("Authorization"));
    const ApiQuery query(http.url());
    const FrameHead head = frameHead(route, authorization, http.method(), query, true);
    if (head.status != 0)
        return statusReply(head.status);
    // The guard refuses larger bodies before they are read; kept for a request it let through.
    if (http.body().size() > route.bodyLimit)
        return statusReply(413);

    ApiRequest request{http, query, head.project, head.dbPath, QString(), QJsonObject(), Graph(), GraphSummary(), nullptr, {}};
    // Whatever a check set up (a staged file) goes in every outcome.
    const auto cleanup = qScopeGuard([&request] {
        if (request.cleanup)
            request.cleanup();
    });
    if (route.onProject)
        request.projectDir = QFileInfo(head.dbPath).absolutePath();
    if (route.body == Body::Json) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(http.body(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            return statusReply(400);
        request.body = document.object();
    }
    if (route.check) {
        if (const int status = route.check(request))
            return statusReply(status);
    }

    std::unique_ptr<SqlProjectStore> store;
    if (route.onProject) {
        store = std::make_unique<SqlProjectStore>(head.dbPath);
        request.store = store.get();
        QString error;
        if (!store->open(&error) || !store->initSchema(&error))
            return statusReply(500);
        const bool loaded = route.parts ? loadGraphSummary(store->database(), route.parts, request.summary, &error)
                                        : store->loadGraph(request.graph, request.projectDir, &error);
        if (!loaded)
            return statusReply(500);
    }

    ApiReply reply = route.work(request);
    if (reply.status >= 300)
        return statusReply(reply.status);
    if (route.writes) {
        QString error;
        if (!store->saveGraph(request.graph, request.projectDir, &error))
            return statusReply(500);
        if (reply.afterSave)
            reply.afterSave(request, reply);
        if (reply.edit && changeListener_)
            changeListener_(head.dbPath, reply.edit);
    }
    reply.members.insert(QStringLiteral("result"), QStringLiteral("ok"));
    if (route.onProject)
        reply.members.insert(QStringLiteral("project"), head.project);
    return jsonReply(reply.members, reply.status);
}
