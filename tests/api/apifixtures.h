#pragma once

// Helpers of the REST API tests: a project with its keys and a server started on it, over
// loopback on a port the system chooses.

#include "common/apiclient.h"

#include "api/apiserver.h"
#include "model/graph.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A project saved in a temporary folder (the graph given), its three keys, and a server with
// its key store on it. The resolver knows the projects of `projects` by name (exact);
// the provider lists `listed`.
class ApiTestServer
{
public:
    explicit ApiTestServer(const Graph &graph = Graph(), bool startNow = true);
    quint16 port() const { return server.port(); }
    // `target` is the path and query; the key is sent as the bearer key when not empty.
    HttpReply call(const QByteArray &method, const QString &target, const QByteArray &key = {},
                   const QByteArray &body = {}) const
    {
        return apiCall(port(), method, target, key, body);
    }
    HttpReply get(const QString &target, const QByteArray &key) const { return call("GET", target, key); }
    // Another project saved under the folder, known to the resolver by its base name.
    QString addProject(const QString &name, const Graph &graph);

    QTemporaryDir dir;
    QString dbPath;
    QByteArray readKey;
    QByteArray writeKey;
    QByteArray adminKey;
    QHash<QString, QString> projects;
    QJsonArray listed;
    ApiServer server;
};

// Every row of the graph tables of a project database, to see that a refused request wrote
// nothing.
QStringList graphRows(const QString &dbPath);
// The rows `sql` reads from a project database, columns joined by "|".
QStringList projectRows(const QString &dbPath, const QString &sql);
// Nodes A, B and C; B holds "port" twice (80, 8080), C " port " (80) then "port" (8080);
// relation e1 (A -> B) holding "seen".
Graph portsGraph();
