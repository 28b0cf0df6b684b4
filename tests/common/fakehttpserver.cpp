/*
 * A scripted HTTP/1.1 server for tests. onNewConnection registers each accepted socket with its
 * own buffer. onReadyRead cuts whole requests from that buffer, records them and calls onRequest.
 * responseFor then takes the answer from the path's queue, the path's standing answer, the shared
 * queue or the fallback, in that order. respond writes the answer, whole or in timed pieces, and
 * closes the connection, or aborts it for a drop. connections_ is the registry every step checks:
 * a socket missing from it gets no more parsing and no delayed writes.
 */
#include "fakehttpserver.h"

#include "model/pacing.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QPointer>
#include <QTimer>

#include <csignal>

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 201: return QByteArrayLiteral("Created");
    case 204: return QByteArrayLiteral("No Content");
    case 301: return QByteArrayLiteral("Moved Permanently");
    case 302: return QByteArrayLiteral("Found");
    case 303: return QByteArrayLiteral("See Other");
    case 307: return QByteArrayLiteral("Temporary Redirect");
    case 308: return QByteArrayLiteral("Permanent Redirect");
    case 400: return QByteArrayLiteral("Bad Request");
    case 401: return QByteArrayLiteral("Unauthorized");
    case 403: return QByteArrayLiteral("Forbidden");
    case 404: return QByteArrayLiteral("Not Found");
    case 429: return QByteArrayLiteral("Too Many Requests");
    case 500: return QByteArrayLiteral("Internal Server Error");
    case 503: return QByteArrayLiteral("Service Unavailable");
    // Codes not listed still get a status line, with the generic word "Status".
    default: return QByteArrayLiteral("Status");
    }
}

bool hasHeaderIn(const FakeHttpHeaders &headers, const QByteArray &name)
{
    // Header names are matched ignoring case; respond uses this to see whether a script already
    // set Content-Length or Connection.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QByteArray FakeHttpRequest::header(const QByteArray &name) const
{
    // Linear scan, so the first of several headers with the same name wins.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

bool FakeHttpRequest::hasHeader(const QByteArray &name) const
{
    return hasHeaderIn(headers, name);
}

FakeHttpResponse FakeHttpResponse::json(const QByteArray &body, int status)
{
    return typed(QByteArrayLiteral("application/json"), body, status);
}

FakeHttpResponse FakeHttpResponse::text(const QByteArray &body, int status)
{
    return typed(QByteArrayLiteral("text/plain"), body, status);
}

FakeHttpResponse FakeHttpResponse::typed(const QByteArray &contentType, const QByteArray &body, int status)
{
    FakeHttpResponse r;
    r.status = status;
    // Sets Content-Type as the only header; respond adds Content-Length and Connection later.
    r.headers = {{QByteArrayLiteral("Content-Type"), contentType}};
    r.body = body;
    return r;
}

FakeHttpResponse FakeHttpResponse::redirect(const QByteArray &location, int status)
{
    FakeHttpResponse r;
    r.status = status;
    // No body, so respond adds Content-Length: 0.
    r.headers = {{QByteArrayLiteral("Location"), location}};
    return r;
}

FakeHttpResponse FakeHttpResponse::noAnswer()
{
    FakeHttpResponse r;
    r.mode = Mode::NoAnswer;
    return r;
}

FakeHttpResponse FakeHttpResponse::drop()
{
    FakeHttpResponse r;
    r.mode = Mode::Drop;
    return r;
}

FakeHttpServer::FakeHttpServer(QObject *parent)
    : QObject(parent)
{
    // The default fallback is an Answer with an empty body, so setting the status makes it a 404.
    fallback_.status = 404;
#ifdef SIGPIPE
    // An answer may still be going out when its client drops the connection (a body cut at
    // its cap): the write must fail, not raise SIGPIPE. Qt only ignores the signal when no
    // handler is set, and Qt Test sets one.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    connect(&server_, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
    // Port 0 lets the system choose a free port, which port() reports. A failed listen shows only
    // through isListening().
    server_.listen(QHostAddress::LocalHost, 0);
}

FakeHttpServer::~FakeHttpServer()
{
    // Sockets are children of the server: unanswered connections close with it.
    const QList<QTcpSocket *> sockets = connections_.keys();
    for (QTcpSocket *socket : sockets) {
        // Cutting this server's signal handlers first keeps abort from calling back into a server
        // that is being destroyed.
        socket->disconnect(this);
        socket->abort();
    }
}

bool FakeHttpServer::isListening() const
{
    return server_.isListening();
}

quint16 FakeHttpServer::port() const
{
    return server_.serverPort();
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FakeHttpServer::enqueue(const QString &path, const FakeHttpResponse &response)
{
    pathQueues_[path].push_back(response);
}

void FakeHttpServer::answer(const QString &path, const FakeHttpResponse &response)
{
    standing_.insert(path, response);
}

void FakeHttpServer::enqueue(const FakeHttpResponse &response)
{
    queue_.push_back(response);
}

QStringList FakeHttpServer::paths() const
{
    QStringList list;
    for (const FakeHttpRequest &r : requests_)
        list.append(r.path);
    return list;
}

void FakeHttpServer::onNewConnection()
{
    // Loops because one newConnection signal can stand for several pending connections.
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        connections_.insert(socket, Connection());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Leaving the registry stops later parsing and delayed answers for this socket.
            // deleteLater is used because the socket is still emitting.
            connections_.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeHttpServer::onReadyRead(QTcpSocket *socket)
{
    auto it = connections_.find(socket);
    // Data reaching a socket already dropped from the registry is ignored.
    if (it == connections_.end())
        return;
    it->buffer += socket->readAll();

    // Requests may come one after another on a kept-alive connection.
    for (;;) {
        QByteArray &buffer = connections_[socket].buffer;
        // Without the blank line the head is not complete; the bytes stay buffered until the next
        // readyRead.
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        FakeHttpRequest request;
        // "GET /a/b?x=1 HTTP/1.1" gives method GET, path /a/b and query x=1; only the first '?'
        // splits.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        const int q = target.indexOf('?');
        request.path = QString::fromLatin1(q < 0 ? target : target.left(q));
        request.query = q < 0 ? QString() : QString::fromLatin1(target.mid(q + 1));
        qsizetype contentLength = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            // Lines with no colon, or with nothing before it, are not headers and are skipped.
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // A head ending at offset 60 with Content-Length 10 makes the request 74 bytes long; fewer
        // buffered bytes mean the body is still coming.
        const qsizetype total = headerEnd + 4 + contentLength;
        if (buffer.size() < total)
            return;
        request.body = buffer.mid(headerEnd + 4, contentLength);
        request.clockMs = Pacing::clockMs();
        // Only this request's bytes are removed, so a pipelined next request stays for the next
        // pass.
        buffer.remove(0, total);

        requests_.append(request);
        // onRequest runs before responseFor, so it can still script the answer this very request
        // gets.
        if (onRequest)
            onRequest(request);
        const FakeHttpResponse response = responseFor(request.path);
        // NoAnswer leaves the connection open and silent, and parsing goes on with any further
        // buffered request.
        if (response.mode == FakeHttpResponse::Mode::NoAnswer)
            continue;
        if (response.delayMs > 0) {
            // The QPointer and the registry check keep a delayed answer from writing to a socket
            // that was deleted or dropped in the meantime.
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(response.delayMs, this, [this, guarded, response] {
                if (guarded && connections_.contains(guarded.data()))
                    respond(guarded.data(), response);
            });
        } else {
            respond(socket, response);
        }
        // After a drop the socket is gone from the registry, so parsing stops.
        if (!connections_.contains(socket))
            return;
    }
}

FakeHttpResponse FakeHttpServer::responseFor(const QString &path)
{
    // The path's queued answers are used up one per request; the standing answer and the fallback
    // are reused. After enqueue("/a", X) and answer("/a", Y), the first /a request gets X and
    // every later one gets Y.
    auto queued = pathQueues_.find(path);
    if (queued != pathQueues_.end() && !queued->empty()) {
        FakeHttpResponse r = queued->front();
        queued->pop_front();
        return r;
    }
    auto standing = standing_.constFind(path);
    if (standing != standing_.constEnd())
        return *standing;
    if (!queue_.empty()) {
        FakeHttpResponse r = queue_.front();
        queue_.pop_front();
        return r;
    }
    return fallback_;
}

void FakeHttpServer::respond(QTcpSocket *socket, const FakeHttpResponse &response)
{
    if (response.mode == FakeHttpResponse::Mode::Drop) {
        connections_.remove(socket);
        socket->abort();
        // deleteLater, since this can run inside the socket's own readyRead handler.
        socket->deleteLater();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                     + reasonPhrase(response.status) + kCrLf;
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + kCrLf;
    // With withLength false no length is sent, so the client reads the body until the close.
    if (response.withLength && !hasHeaderIn(response.headers, "Content-Length"))
        out += "Content-Length: " + QByteArray::number(response.body.size()) + kCrLf;
    if (!hasHeaderIn(response.headers, "Connection"))
        out += "Connection: close" + kCrLf;
    out += kCrLf;
    // Pieces are used only when the body is bigger than one piece. The head leaves at once and
    // piece n is due at n × pieceDelayMs: 10 bytes in pieces of 4, 50 ms apart, leave at 50, 100
    // and 150 ms, and the last one closes.
    if (response.pieceBytes > 0 && response.body.size() > response.pieceBytes) {
        socket->write(out);
        QPointer<QTcpSocket> guarded(socket);
        for (qsizetype at = 0, piece = 1; at < response.body.size(); at += response.pieceBytes, ++piece) {
            const QByteArray bytes = response.body.mid(at, response.pieceBytes);
            const bool last = at + response.pieceBytes >= response.body.size();
            QTimer::singleShot(int(piece) * response.pieceDelayMs, this, [guarded, bytes, last] {
                if (!guarded)
                    return;
                guarded->write(bytes);
                if (last)
                    guarded->disconnectFromHost();
            });
        }
        return;
    }
    out += response.body;
    socket->write(out);
    // Waits for the bytes to leave, then closes: one answer per connection.
    socket->disconnectFromHost();
}
