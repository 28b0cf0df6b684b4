#pragma once

// Clients of the local REST API for tests: they wait with the event loop running, since the
// server answers on the test's own thread, and never block it.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTcpSocket>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

struct HttpReply
{
    // 0 when no reply came.
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// One request through QNetworkAccessManager to 127.0.0.1:`port`; `key` goes into
// "Authorization: Bearer <key>" when not empty. No reply within `waitMs`: status 0.
HttpReply apiCall(quint16 port, const QByteArray &method, const QString &target,
                  const QByteArray &key = {}, const QByteArray &body = {}, int waitMs = 10000);

// The same request sent through `manager` without waiting: the reply comes while the test goes
// on (the event loop running); `apiReplyOf` reads it once finished.
QNetworkReply *sendApiRequest(QNetworkAccessManager &manager, quint16 port, const QByteArray &method,
                              const QString &target, const QByteArray &key = {}, const QByteArray &body = {});
HttpReply apiReplyOf(QNetworkReply *reply);

// A connection that sends bytes as they are and gathers what comes back.
class RawClient
{
public:
    explicit RawClient(quint16 port);
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray &bytes);
    // Closes the sending side only, as a client does once its requests are out; replies can
    // still come.
    void finishSending();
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
    // Every whole reply received so far, in order (interim "100 Continue" replies left out).
    QList<HttpReply> replies() const;

private:
    QTcpSocket socket_;
    QByteArray received_;
    bool closed_ = false;
};
