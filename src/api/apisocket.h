#pragma once

#include "apiquery.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

// The head of one request as the guard reads it, before the HTTP layer does: the method, the
// path and the query as the router sees them, and the "Authorization" value (repeated headers
// joined with ", ", as the HTTP layer joins them).
struct ApiRequestHead
{
    QHttpServerRequest::Method method = QHttpServerRequest::Method::Unknown;
    QString path;
    ApiQuery query;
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

// What the API's connections may take of time, descriptors and memory. Tests shorten them.
struct ApiConnectionLimits
{
    // A connection with no request under way is closed after this quiet time.
    int idleTimeoutMs = 30000;
    // Time to receive a whole request head, from its first byte.
    int headTimeoutMs = 10000;
    // Slowest body accepted: its deadline is the head time plus its size at this rate.
    qint64 minBodyBytesPerSecond = 64 * 1024;
    // Open connections; one more closes the connection idle the longest (one that has sent
    // nothing yet only after slowHeadMs), else the one that has been sending its request head the
    // longest beyond slowHeadMs, else is refused (503).
    int maxConnections = 128;
    // At the cap, a connection still sending its request head after this long gives way to a new
    // one: slow clients that reconnect at once cannot hold every place.
    int slowHeadMs = 250;
    // Request bodies that all connections may hold at once; a body beyond is refused (503).
    qint64 bodyMemoryLimit = 256 * 1024 * 1024;
    // Descriptors left free for the rest of the program: with fewer, no connection is
    // accepted. Negative: a sixteenth of the process's limit, at least 32.
    int fileReserve = -1;
};

// The request bodies held at once by the connections of one server.
struct ApiBodyBudget
{
    qint64 limit = 0;
    qint64 held = 0;
    bool take(qint64 bytes)
    {
        if (bytes > limit - held)
            return false;
        held += bytes;
        return true;
    }
};

// One accepted connection of the API, guarded ahead of the HTTP layer, which buffers whole
// requests without any limit. The guard connects to its own readyRead before the HTTP layer
// does, so it sees every byte first (peeked, not consumed), and follows the HTTP layer with a
// second slot that sees what it consumed. It looks at one request at a time, in the order
// they come, so a request pipelined behind another is judged only once the first is answered.
// It refuses, answers itself with a bare status and closes the connection: a header block
// over 64 KiB (431); an "Upgrade" request, a malformed head or body framing (400); a head the
// server refuses (its status, before any body byte is read); a body announced or received
// beyond the route's limit (413) or beyond what the server's bodies may hold together (503);
// a head or body slower than its deadline (408). A quiet connection is closed after the idle
// time, and so is one that asked for it ("Connection: close", HTTP/1.0) once answered.
class ApiSocket : public QTcpSocket
{
    Q_OBJECT

public:
    static constexpr int kMaxHeadBytes = 64 * 1024;

    ApiSocket(ApiHeadCheck check, const ApiConnectionLimits &limits, std::shared_ptr<ApiBodyBudget> budget,
              QObject *parent = nullptr);
    ~ApiSocket() override;

    // Connects the slot that runs after the HTTP layer's own: call once the HTTP layer has
    // taken the connection.
    void followHttpLayer();
    // No request under way, nothing left to send, and nothing received (read or not).
    bool isIdle() const;
    // Milliseconds since the connection last became idle.
    qint64 idleFor() const { return idleSince_.elapsed(); }
    // A request of the connection has been answered.
    bool answeredOnce() const { return answeredOnce_; }
    // Milliseconds since the first byte of a request head that has not ended yet; -1 when no
    // head is coming in.
    qint64 headSendingFor() const;
    // Answers with a bare status and closes (refusals of the guard and of the listening socket).
    void refuse(int status);
    // The server answers the request under way later, once its work is done elsewhere: until
    // answered(), the request stays under way, the connection is not closed as idle and reads
    // nothing more, not even the end of the stream of a client that has closed its sending side
    // (reading it would close the connection before the reply is out).
    void answerLater();
    // The reply announced by answerLater() is written: it goes out at once, then the connection
    // goes on as after a reply given at once.
    void answered();

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Answering, Refused };

    bool bytesWaitingInSystem() const;
    void onReadyRead();
    void afterHttpLayer();
    // Follows the request through `data` (every unread byte) from seen_; stops at its end.
    void consume(const QByteArray &data);
    bool takeHead(const QByteArray &block);
    // Reads one line of the chunk framing into line_; true when complete.
    bool takeLine(const QByteArray &data, qsizetype &pos);
    void beginRequest();
    void requestReceived();
    void finishRequest();
    // While a deferred reply is being prepared: nothing read, no idle closing.
    void holdUntilAnswered();
    // After an answer: reading goes on, a request already received behind it next.
    void resumeAfterAnswer();
    void extendDeadline(qint64 ms);
    bool holdBody(qint64 bytes);
    void setReadingPaused(bool paused);
    void dropConnection();
    void dropUnread();

    ApiHeadCheck check_;
    ApiConnectionLimits limits_;
    std::shared_ptr<ApiBodyBudget> budget_;
    QTimer idle_;
    QTimer deadline_;
    QElapsedTimer clock_;
    qint64 deadlineAt_ = 0;
    qint64 headStartedAt_ = 0;
    QElapsedTimer idleSince_;
    State state_ = State::Head;
    QByteArray head_;
    QByteArray line_;
    // Unread bytes at the front of the socket's buffer that the guard has followed already.
    qint64 seen_ = 0;
    // Unread bytes when the guard last looked, to tell what the HTTP layer consumed since.
    qint64 availableBefore_ = 0;
    qint64 bodyLimit_ = 0;
    // Body bytes still expected (fixed length), or left in the current chunk.
    qint64 remaining_ = 0;
    // Body bytes of the current chunked request so far.
    qint64 chunkedTotal_ = 0;
    qsizetype trailerBytes_ = 0;
    // Body bytes this connection counts against the budget (its last request's body, which
    // the HTTP layer keeps until the next request begins).
    qint64 heldBody_ = 0;
    bool closeAfter_ = false;
    bool answeredOnce_ = false;
    bool readingPaused_ = false;
    // A reply announced by answerLater() and not written yet.
    bool deferred_ = false;
    // A byte put back into the read buffer while a reply is deferred: a buffer as full as its
    // bound of one byte stops the socket reading, and there is no other way to keep it from
    // reading the end of the stream.
    bool placeholder_ = false;
};
