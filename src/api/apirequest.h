#pragma once

#include "apiquery.h"
#include "model/graph.h"
#include "model/projectsummaries.h"

#include <QJsonObject>
#include <QString>

#include <functional>

class QHttpServerRequest;
class SqlProjectStore;

// A change a write route made, in a form that can be made again on another graph (an open tab
// of the same project): false when that graph no longer holds the record it changes.
using ApiEdit = std::function<bool(Graph &graph)>;

// What a route's work sees of one request, filled by the request frame of ApiServer: the query,
// the project named by "db", the JSON body of the routes that take one and, for the routes that
// read a project, its whole graph loaded from the database, or for the lists the summary of
// the parts they need.
// Nothing of it outlives the request.
struct ApiRequest
{
    const QHttpServerRequest &http;
    // Fully decoded, "+" as a space.
    ApiQuery query;
    // The "db" item, trimmed; empty for the routes without a project.
    QString project;
    // The database the resolver gave for the project, and the folder that holds it.
    QString dbPath;
    QString projectDir;
    QJsonObject body;
    Graph graph;
    GraphSummary summary;
    // The request's store once the project is open (null before).
    SqlProjectStore *store = nullptr;
    // Run when the request ends, whatever its outcome (set by a route's check before the
    // project is opened, e.g. to remove a staged file).
    std::function<void()> cleanup;

    // A query item, decoded and trimmed.
    QString item(const char *name) const { return query.queryItemValue(QString::fromLatin1(name)).trimmed(); }
};

// The outcome of a route's work: a failure status (no body), or a success with the route's
// members, to which the frame adds "result" (and "project" for the project routes).
struct ApiReply
{
    int status = 200;
    QJsonObject members;
    // Write routes: run once the graph is saved (files, what the save wrote), before the reply.
    std::function<void(ApiRequest &request, ApiReply &reply)> afterSave;
    // Write routes: the change for the open tabs of the project, handed over after the save.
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
