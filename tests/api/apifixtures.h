#pragma once

// Helpers of the REST API tests: a project with its keys and a server started on it, over
// loopback on a port the system chooses; clients that wait with the event loop running, since
// the server answers on the test's own thread.

#include "api/apiserver.h"
#include "model/graph.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>

struct HttpReply
{
    // 0 when no reply came.
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// One request through QNetworkAccessManager to 127.0.0.1:`port`; `key` goes into
// "Authorization: Bearer <key>" when not empty.
HttpReply apiCall(quint16 port, const QByteArray &method, const QString &target,
                  const QByteArray &key = {}, const QByteArray &body = {});

// A connection that sends bytes as they are and gathers what comes back.
class RawClient
{
public:
    explicit RawClient(quint16 port);
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray &bytes);
    // Runs the event loop until `done` holds (true) or `ms` passed (false).
    bool waitFor(const std::function<bool()> &done, int ms = 5000);
    // Until a whole reply has arrived (head and its Content-Length of body), or `ms` passed.
    bool waitForReply(int ms = 5000);
    // Until the server closed the connection.
    bool waitForClose(int ms = 5000) { return waitFor([this] { return closed_; }, ms); }
    const QByteArray &received() const { return received_; }
    bool closed() const { return closed_; }
    // Status of the first reply received, 0 when none.
    int status() const;

private:
    QTcpSocket socket_;
    QByteArray received_;
    bool closed_ = false;
};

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

// Saves `graph` as the project "<dir>/<name>/<name>.kalvio.db"; its path, empty on failure.
QString saveTestProject(const QString &dir, const QString &name, const Graph &graph);
