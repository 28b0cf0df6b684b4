/*
 * Test clients for the local API. apiCall sends one request through its own QNetworkAccessManager
 * and runs the event loop through a QSignalSpy until the reply finishes or `waitMs` runs out.
 * sendApiRequest and apiReplyOf split the same thing into a send now and a read later. RawClient
 * talks over a bare QTcpSocket: its readyRead handler appends every byte to received_, and
 * waitForReply, status and replies read that buffer as HTTP/1.1 heads, each followed by a
 * Content-Length body.
 */
#include "apiclient.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

HttpReply apiCall(quint16 port, const QByteArray &method, const QString &target, const QByteArray &key,
                  const QByteArray &body, int waitMs)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = sendApiRequest(manager, port, method, target, key, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The reply may have finished before the spy connected, so isFinished is checked first rather
    // than waiting for a signal that already fired. On timeout the caller gets status 0.
    if (!reply->isFinished() && !finished.wait(waitMs))
        return HttpReply();
    const HttpReply out = apiReplyOf(reply);
    reply->deleteLater();
    return out;
}

QNetworkReply *sendApiRequest(QNetworkAccessManager &manager, quint16 port, const QByteArray &method,
                              const QString &target, const QByteArray &key, const QByteArray &body)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(target)));
    if (!key.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + key);
    // sendCustomRequest takes any verb as given, so tests can use methods that have no dedicated
    // call.
    return manager.sendCustomRequest(request, method, body);
}

HttpReply apiReplyOf(QNetworkReply *reply)
{
    HttpReply out;
    // Status stays 0 when the reply carries no HTTP status, as after a connection error.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.contentType = reply->rawHeader("Content-Type");
    out.body = reply->readAll();
    return out;
}

RawClient::RawClient(quint16 port)
{
    // Both handlers are connected before connectToHost, so no data or close can come before them.
    QObject::connect(&socket_, &QIODevice::readyRead, [this] { received_ += socket_.readAll(); });
    QObject::connect(&socket_, &QAbstractSocket::disconnected, [this] { closed_ = true; });
    socket_.connectToHost(QHostAddress::LocalHost, port);
    // Returns once connected or after waitFor's default 5000 ms; connected() tells which.
    waitFor([this] { return connected(); });
}

void RawClient::send(const QByteArray &bytes)
{
    socket_.write(bytes);
    // In the kernel at once, so that what the test does next comes after these bytes.
    socket_.flush();
}

void RawClient::finishSending()
{
    socket_.flush();
#ifdef Q_OS_WIN
    ::shutdown(socket_.socketDescriptor(), SD_SEND);
#else
    ::shutdown(socket_.socketDescriptor(), SHUT_WR);
#endif
}

bool RawClient::waitFor(const std::function<bool()> &done, int ms)
{
    return QTest::qWaitFor(done, ms);
}

bool RawClient::waitForReply(int ms)
{
    return waitFor(
        [this] {
            // A reply is whole once the blank line is in and the bytes after it reach
            // Content-Length (0 when absent). With end 40 and length 5, at least 49 bytes are
            // needed. Only the first reply is checked, and the lowercased head makes the name
            // match ignore case.
            const qsizetype end = received_.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            const QByteArray head = received_.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const qsizetype length =
                at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            return received_.size() >= end + 4 + length;
        },
        ms);
}

int RawClient::status() const
{
    if (!received_.startsWith("HTTP/1.1 "))
        return 0;
    // In "HTTP/1.1 200 OK", bytes 9 to 11 hold the code.
    return received_.mid(9, 3).toInt();
}

QList<HttpReply> RawClient::replies() const
{
    QList<HttpReply> out;
    qsizetype at = 0;
    // Walks reply by reply. A head without its whole body stops the walk, and those bytes wait for
    // a later call.
    while (received_.mid(at, 9) == "HTTP/1.1 ") {
        const qsizetype end = received_.indexOf("\r\n\r\n", at);
        if (end < 0)
            break;
        HttpReply reply;
        reply.status = received_.mid(at + 9, 3).toInt();
        qsizetype length = 0;
        for (const QByteArray &line : received_.mid(at, end - at).split('\n')) {
            const QByteArray lower = line.trimmed().toLower();
            if (lower.startsWith("content-length:"))
                length = lower.mid(15).trimmed().toLongLong();
            else if (lower.startsWith("content-type:"))
                reply.contentType = line.trimmed().mid(13).trimmed();
        }
        if (received_.size() < end + 4 + length)
            break;
        reply.body = received_.mid(end + 4, length);
        at = end + 4 + length;
        // A 100 reply is stepped over, since `at` has moved past it, but it is not returned.
        if (reply.status != 100)
            out.append(reply);
    }
    return out;
}
