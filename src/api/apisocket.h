#pragma once

#include <QByteArray>
#include <QHttpServerRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <functional>

// The head of one request as the guard reads it, before the HTTP layer does: the method, the
// path and the query as the router sees them, and the "Authorization" value (repeated headers
// joined with ", ", as the HTTP layer joins them).
struct ApiRequestHead
{
    QHttpServerRequest::Method method = QHttpServerRequest::Method::Unknown;
    QString path;
    QUrlQuery query;
    QByteArray authorization;
    // Content-Length above 0, or a chunked body.
    bool bodyAnnounced = false;
};

// What the server says of a head: a status to refuse the request with (0: go on) and the
// largest body its route takes.
struct ApiHeadVerdict
{
    int status = 0;
    qint64 bodyLimit = 0;
};
using ApiHeadCheck = std::function<ApiHeadVerdict(const ApiRequestHead &)>;

// One accepted connection of the API, guarded ahead of the HTTP layer, which buffers whole
// requests without any limit. The guard connects to its own readyRead before the HTTP layer
// does, so it sees every byte first (peeked, not consumed). It refuses, answers itself with a
// bare status and closes the connection: a header block over 64 KiB (431); an "Upgrade"
// request, a malformed head or body framing (400); a head the server refuses (its status,
// before any body byte is read); a body announced or received beyond the route's limit (413).
// A connection idle for the idle time is closed.
class ApiSocket : public QTcpSocket
{
    Q_OBJECT

public:
    static constexpr int kMaxHeadBytes = 64 * 1024;

    ApiSocket(ApiHeadCheck check, int idleTimeoutMs, QObject *parent = nullptr);

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Refused };

    void onReadyRead();
    // Follows the requests through `data` (the bytes that just arrived); false once refused.
    bool consume(const QByteArray &data);
    bool takeHead(const QByteArray &block);
    // Reads one line of the chunk framing into line_; true when complete.
    bool takeLine(const QByteArray &data, qsizetype &pos);
    void refuse(int status);
    void dropUnread();

    ApiHeadCheck check_;
    QTimer idle_;
    State state_ = State::Head;
    QByteArray head_;
    QByteArray line_;
    qint64 bodyLimit_ = 0;
    // Body bytes still expected (fixed length), or left in the current chunk.
    qint64 remaining_ = 0;
    // Body bytes of the current chunked request so far.
    qint64 chunkedTotal_ = 0;
    qsizetype trailerBytes_ = 0;
};
