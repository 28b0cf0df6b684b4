#pragma once

#include "apiquery.h"
#include "model/graph.h"
#include "model/projectsummaries.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class ProjectPlacement;
class ProjectRecords;
class SqlProjectStore;

// A change a write route made, in a form that can be made again on another graph (an open tab
// of the same project): false when that graph no longer holds the record it changes.
using ApiEdit = std::function<bool(Graph &graph)>;

// What a route's work sees of one request, filled by the request frame of ApiServer: the query,
// the project named by "db", the body of the routes that take one, and the project's store.
// A route reads the records it needs through loadNode() and loadEdge() into `graph` (a copy
// of each goes into `before`); a write route changes `graph`, and the frame writes the
// difference from `before` into the project. The lists read the summary of the parts they
// need. Nothing of it outlives the request, which runs on the API's worker thread.
struct ApiRequest
{
    // Fully decoded; "+" is a plus sign.
    ApiQuery query;
    // The "db" item, trimmed; empty for the routes without a project.
    QString project;
    // The database the resolver gave for the project, and the folder that holds it.
    QString dbPath;
    QString projectDir;
    // The request's body as it came, and as a JSON object for the routes that take one.
    QByteArray rawBody;
    QJsonObject body;
    // The numbers of the body as written (apiWrittenNumbers): QJsonDocument keeps 15 to 17
    // digits of them.
    QMap<QStringList, QString> writtenNumbers;
    // The records read for the request, as the route leaves them, and as they were read.
    Graph graph;
    Graph before;
    GraphSummary summary;
    // The request's store and its record reads and writes once the project is open (null
    // before).
    SqlProjectStore *store = nullptr;
    ProjectRecords *records = nullptr;
    // Where nodes created without a position go in the project, kept by the server between
    // requests.
    ProjectPlacement *placement = nullptr;

    // The number the body holds under `path` as written; empty when there is none.
    QString written(const QStringList &path) const { return writtenNumbers.value(path); }

    // A query item, decoded and trimmed.
    QString item(const char *name) const { return query.queryItemValue(QString::fromLatin1(name)).trimmed(); }

    // Reads the node (relation) into `graph` and `before` when the project holds it; false
    // when the store fails (the route answers 500).
    bool loadNode(const QString &id);
    bool loadEdge(const QString &id);

    // The node (relation) that the "id" item names, read into `graph`; null when the store
    // fails (`status` 500) or the project holds no such record (`status` 404).
    Node *requestedNode(int *status);
    Edge *requestedEdge(int *status);
};

// The outcome of a route's work: a failure status (sent bare, naming no cause), or a success
// with the route's members, to which the frame adds "result" (and "project" for the project
// routes).
struct ApiReply
{
    int status = 200;
    QJsonObject members;
    // Write routes: run once the change is written (files, what the write stored), before the
    // reply.
    std::function<void(ApiRequest &request, ApiReply &reply)> afterSave;
    // Write routes: the change for the open tabs of the project, handed over after the write.
    ApiEdit edit;

    static ApiReply failure(int status) { return success(status, {}); }
    static ApiReply success(int status, QJsonObject members)
    {
        ApiReply reply;
        reply.status = status;
        reply.members = std::move(members);
        return reply;
    }
};
