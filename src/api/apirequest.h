#pragma once

#include "model/graph.h"

#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

class QHttpServerRequest;

// What a route's work sees of one request, filled by the request frame of ApiServer: the query,
// the project named by "db" and, for the routes that read a project, its whole graph loaded
// from the database. Nothing of it outlives the request.
struct ApiRequest
{
    const QHttpServerRequest &http;
    QUrlQuery query;
    // The "db" item, trimmed; empty for the routes without a project.
    QString project;
    // The database the resolver gave for the project, and the folder that holds it.
    QString dbPath;
    QString projectDir;
    Graph graph;
};

// The outcome of a route's work: a failure status (no body), or a success with the route's
// members, to which the frame adds "result" (and "project" for the project routes).
struct ApiReply
{
    int status = 200;
    QJsonObject members;

    static ApiReply failure(int status) { return ApiReply{status, {}}; }
};
