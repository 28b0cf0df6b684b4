#include "apisocket.h"

#include <QUrl>

#include <limits>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

namespace {

constexpr qsizetype kMaxChunkLine = 4096;
// How long a refused connection goes on reading what the client still sends.
constexpr int kLingerMs = 2000;
// A connection whose last body was larger is closed once answered, which frees that body.
constexpr qint64 kKeptBodyBytes = 1024 * 1024;
// Replies the client has not read yet beyond which it may send no further request.
constexpr qint64 kMaxUnsentBytes = 8 * 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Internal Server Error";
    }
}

QHttpServerRequest::Method methodOf(const QByteArray &token)
{
    using M = QHttpServerRequest::Method;
    static const QList<QPair<QByteArray, M>> methods = {
        {"GET", M::Get},         {"PUT", M::Put},         {"DELETE", M::Delete},
        {"POST", M::Post},       {"HEAD", M::Head},       {"OPTIONS", M::Options},
        {"PATCH", M::Patch},     {"CONNECT", M::Connect}, {"TRACE", M::Trace}};
    for (const auto &[name, method] : methods) {
        if (token == name)
            return method;
    }
    return M::Unknown;
}

// Path and query of a request target as the HTTP layer reads them.
void readTarget(QByteArray target, ApiRequestHead &head)
{
    if (!target.startsWith('/')) {
        const qsizetype scheme = target.indexOf("://");
        if (scheme >= 0) {
            const qsizetype slash = target.indexOf('/', scheme + 3);
            target = slash < 0 ? QByteArray("/") : target.mid(slash);
        }
    }
    const qsizetype hash = target.indexOf('#');
    if (hash >= 0)
        target.truncate(hash);
    const qsizetype question = target.indexOf('?');
    QUrl url;
    url.setPath(QString::fromUtf8(question < 0 ? target : target.first(question)), QUrl::TolerantMode);
    if (question >= 0)
        url.setQuery(QString::fromUtf8(target.mid(question + 1)));
    head.path = url.path();
    head.query = ApiQuery(url);
}

// End of the header block (just after its empty line), or -1. Lines may end with LF alone.
qsizetype headEnd(const QByteArray &bytes, qsizetype from)
{
    for (qsizetype i = bytes.indexOf('\n', from); i >= 0; i = bytes.indexOf('\n', i + 1)) {
        if (i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            return i + 2;
        if (i + 2 < bytes.size() && bytes.at(i + 1) == '\r' && bytes.at(i + 2) == '\n')
            return i + 3;
    }
    return -1;
}

} // namespace

ApiSocket::ApiSocket(ApiHeadCheck check, const ApiConnectionLimits &limits, std::shared_ptr<ApiBodyBudget> budget,
                     QObject *parent)
    : QTcpSocket(parent), check_(std::move(check)), limits_(limits), budget_(std::move(budget))
{
    // Connected before the HTTP server takes the socket, so this slot runs first.
    connect(this, &QIODevice::readyRead, this, &ApiSocket::onReadyRead);
    // A reply on its way keeps a quiet connection alive, but not one that lingers after a refusal.
    connect(this, &QIODevice::bytesWritten, this, [this] {
        if (state_ != State::Refused && idle_.isActive())
            idle_.start();
    });
    connect(this, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
    idle_.setSingleShot(true);
    idle_.setInterval(limits_.idleTimeoutMs);
    connect(&idle_, &QTimer::timeout, this, [this] {
        abort();
        deleteLater();
    });
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (state_ != State::Refused && state_ != State::Answering)
            refuse(408);
    });
    clock_.start();
    idleSince_.start();
    idle_.start();
}

ApiSocket::~ApiSocket()
{
    budget_->held -= heldBody_;
}

void ApiSocket::followHttpLayer()
{
    // Connected after the HTTP layer's slot, so it runs once that slot has read and answered.
    connect(this, &QIODevice::readyRead, this, &ApiSocket::afterHttpLayer);
}

bool ApiSocket::isIdle() const
{
    return state_ == State::Head && head_.isEmpty() && seen_ == 0 && QTcpSocket::bytesAvailable() == 0
           && bytesToWrite() == 0 && state() == QAbstractSocket::ConnectedState && !bytesWaitingInSystem();
}

bool ApiSocket::bytesWaitingInSystem() const
{
    // Bytes the system holds for the socket that Qt has not read yet (its notice waits in the
    // event loop): a request just sent, not an idle connection.
#ifdef Q_OS_WIN
    u_long waiting = 0;
    return ioctlsocket(SOCKET(socketDescriptor()), FIONREAD, &waiting) == 0 && waiting > 0;
#else
    int waiting = 0;
    return ::ioctl(int(socketDescriptor()), FIONREAD, &waiting) == 0 && waiting > 0;
#endif
}

qint64 ApiSocket::headSendingFor() const
{
    return state_ == State::Head && !head_.isEmpty() ? clock_.elapsed() - headStartedAt_ : -1;
}

void ApiSocket::onReadyRead()
{
    if (state_ == State::Refused) {
        dropUnread();
        return;
    }
    const qint64 available = QTcpSocket::bytesAvailable();
    availableBefore_ = available;
    // A request waits for its answer; whatever follows it waits its turn.
    if (available <= seen_ || state_ == State::Answering)
        return;
    if (state_ == State::Head && head_.isEmpty() && bytesToWrite() > kMaxUnsentBytes) {
        // The client sends requests but does not read the replies.
        dropConnection();
        return;
    }
    // A fixed-length body is only counted; its bytes are the HTTP layer's.
    if (state_ == State::Body && available - seen_ < remaining_) {
        remaining_ -= available - seen_;
        seen_ = available;
        return;
    }
    consume(peek(available));
}

void ApiSocket::afterHttpLayer()
{
    if (state_ == State::Refused)
        return;
    // What the HTTP layer has read of a request it has not finished stays in the socket's
    // buffer until committed: an upload would be held twice.
    if (isTransactionStarted())
        commitTransaction();
    const qint64 available = QTcpSocket::bytesAvailable();
    const qint64 consumed = availableBefore_ - available;
    availableBefore_ = available;
    if (consumed < 0 || consumed > seen_) {
        // The HTTP layer read bytes the guard has not followed: never let them pass unjudged.
        dropConnection();
        return;
    }
    seen_ -= consumed;
    // The reply goes out now: a client that has closed its sending side would otherwise lose
    // it, the socket dropping what it still had to send when it reads the end of the stream.
    if (bytesToWrite() > 0)
        flush();
    if (state_ == State::Answering && seen_ == 0) {
        if (deferred_) {
            holdUntilAnswered();
            return;
        }
        finishRequest();
    }
    resumeAfterAnswer();
}

void ApiSocket::answerLater()
{
    deferred_ = true;
}

void ApiSocket::holdUntilAnswered()
{
    idle_.stop();
    // Nothing reaches the HTTP layer meanwhile: it would take a request pipelined behind this
    // one before the guard has judged it (it asks for the rest of the bytes on its own).
    blockSignals(true);
    if (QTcpSocket::bytesAvailable() == 0 && !placeholder_) {
        ungetChar('\0');
        placeholder_ = true;
    }
    setReadingPaused(true);
}

void ApiSocket::answered()
{
    if (!deferred_)
        return;
    deferred_ = false;
    blockSignals(false);
    if (state() != QAbstractSocket::ConnectedState) {
        // Gone while its reply was prepared: the signal that would have removed it was held.
        deleteLater();
        return;
    }
    if (placeholder_) {
        char byte = 0;
        getChar(&byte);
        placeholder_ = false;
    }
    // Out at once: a client that has closed its sending side is read to its end next.
    if (bytesToWrite() > 0)
        flush();
    if (state_ == State::Answering && seen_ == 0)
        finishRequest();
    resumeAfterAnswer();
}

void ApiSocket::resumeAfterAnswer()
{
    if (state_ == State::Refused || state() != QAbstractSocket::ConnectedState)
        return;
    const qint64 available = QTcpSocket::bytesAvailable();
    // A request already received behind the one answered: reading stops until it is served,
    // so that the end of the stream, when it follows, is not read before every answer is out.
    const bool waiting = state_ == State::Head && available > seen_;
    setReadingPaused(waiting);
    if (waiting) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (state_ == State::Head && QTcpSocket::bytesAvailable() > seen_)
                    emit readyRead();
            },
            Qt::QueuedConnection);
    }
}

void ApiSocket::consume(const QByteArray &data)
{
    qsizetype pos = seen_;
    while (pos < data.size() && state_ != State::Answering && state_ != State::Refused) {
        switch (state_) {
        case State::Head: {
            if (head_.isEmpty())
                beginRequest();
            const qsizetype searchFrom = std::max<qsizetype>(0, head_.size() - 2);
            const qsizetype take = std::min<qsizetype>(data.size() - pos, kMaxHeadBytes + 1 - head_.size());
            head_.append(data.constData() + pos, take);
            const qsizetype end = headEnd(head_, searchFrom);
            if (end < 0) {
                if (head_.size() > kMaxHeadBytes) {
                    refuse(431);
                    return;
                }
                pos += take;
                break;
            }
            pos += take - (head_.size() - end);
            const QByteArray block = head_.left(end);
            head_.clear();
            if (!takeHead(block))
                return;
            break;
        }
        case State::Body: {
            const qint64 n = std::min<qint64>(remaining_, data.size() - pos);
            remaining_ -= n;
            pos += n;
            if (remaining_ == 0)
                requestReceived();
            break;
        }
        case State::ChunkSize: {
            if (!takeLine(data, pos))
                break;
            const qsizetype extension = line_.indexOf(';');
            const QByteArray sizeText = (extension < 0 ? line_ : line_.first(extension)).trimmed();
            bool ok = false;
            const qint64 size = sizeText.toLongLong(&ok, 16);
            line_.clear();
            if (!ok || size < 0) {
                refuse(400);
                return;
            }
            if (size > bodyLimit_ - chunkedTotal_) {
                refuse(413);
                return;
            }
            if (!holdBody(size))
                return;
            extendDeadline(size * 1000 / std::max<qint64>(1, limits_.minBodyBytesPerSecond));
            chunkedTotal_ += size;
            remaining_ = size;
            trailerBytes_ = 0;
            state_ = size == 0 ? State::Trailer : State::ChunkData;
            break;
        }
        case State::ChunkData: {
            const qint64 n = std::min<qint64>(remaining_, data.size() - pos);
            remaining_ -= n;
            pos += n;
            if (remaining_ == 0)
                state_ = State::ChunkEnd;
            break;
        }
        case State::ChunkEnd:
            if (!takeLine(data, pos))
                break;
            line_.clear();
            state_ = State::ChunkSize;
            break;
        case State::Trailer:
            if (!takeLine(data, pos))
                break;
            trailerBytes_ += line_.size();
            if (trailerBytes_ > kMaxHeadBytes) {
                refuse(431);
                return;
            }
            // The empty line ends the request.
            if (line_.trimmed().isEmpty())
                requestReceived();
            line_.clear();
            break;
        case State::Answering:
        case State::Refused:
            return;
        }
    }
    if (state_ != State::Refused)
        seen_ = pos;
}

bool ApiSocket::takeLine(const QByteArray &data, qsizetype &pos)
{
    const qsizetype newline = data.indexOf('\n', pos);
    const qsizetype end = newline < 0 ? data.size() : newline + 1;
    line_.append(data.constData() + pos, end - pos);
    pos = end;
    if (line_.size() > kMaxChunkLine) {
        refuse(400);
        return false;
    }
    return newline >= 0;
}

bool ApiSocket::takeHead(const QByteArray &block)
{
    QList<QByteArray> lines = block.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // Empty lines may come before the request line.
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    const QList<QByteArray> requestLine = lines.isEmpty() ? QList<QByteArray>() : lines.first().split(' ');
    if (requestLine.size() != 3) {
        refuse(400);
        return false;
    }
    ApiRequestHead head;
    head.method = methodOf(requestLine.at(0));
    readTarget(requestLine.at(1), head);
    // HTTP/1.0 closes after each answer unless it asks to keep the connection.
    bool keepAlive = requestLine.at(2) != "HTTP/1.0";

    QByteArray contentLength;
    bool lengthConflict = false;
    QByteArray transferEncoding;
    bool upgrade = false;
    bool expectContinue = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            lengthConflict = lengthConflict || (!contentLength.isNull() && contentLength != value);
            contentLength = value;
        } else if (name == "transfer-encoding") {
            transferEncoding = transferEncoding.isEmpty() ? value : transferEncoding + ", " + value;
        } else if (name == "upgrade") {
            upgrade = true;
        } else if (name == "expect") {
            expectContinue = value.compare("100-continue", Qt::CaseInsensitive) == 0;
        } else if (name == "authorization") {
            head.authorization =
                head.authorization.isNull() ? value : head.authorization + ", " + value;
        } else if (name == "connection") {
            for (const QByteArray &option : value.split(',')) {
                const QByteArray token = option.trimmed().toLower();
                if (token == "close")
                    keepAlive = false;
                else if (token == "keep-alive")
                    keepAlive = true;
            }
        }
    }
    if (upgrade) {
        refuse(400);
        return false;
    }

    qint64 length = 0;
    bool chunked = false;
    if (!transferEncoding.isEmpty()) {
        // The framing must be one the guard and the HTTP layer read alike.
        chunked = transferEncoding.split(',').last().trimmed().compare("chunked", Qt::CaseInsensitive) == 0;
        if (!chunked || !contentLength.isNull()) {
            refuse(400);
            return false;
        }
    } else if (!contentLength.isNull()) {
        bool ok = !contentLength.isEmpty() && !lengthConflict;
        for (char c : std::as_const(contentLength))
            ok = ok && c >= '0' && c <= '9';
        length = ok ? contentLength.toLongLong(&ok) : 0;
        if (!ok) {
            refuse(400);
            return false;
        }
    }
    head.bodyAnnounced = chunked || length > 0;

    const ApiHeadVerdict verdict = check_(head);
    if (verdict.status != 0) {
        refuse(verdict.status);
        return false;
    }
    if (length > verdict.bodyLimit) {
        refuse(413);
        return false;
    }
    if (!holdBody(length))
        return false;
    bodyLimit_ = verdict.bodyLimit;
    closeAfter_ = !keepAlive;
    if (expectContinue && head.bodyAnnounced)
        write("HTTP/1.1 100 Continue\r\n\r\n");
    if (chunked) {
        chunkedTotal_ = 0;
        state_ = State::ChunkSize;
        deadline_.stop();
        deadlineAt_ = clock_.elapsed();
        extendDeadline(limits_.headTimeoutMs);
    } else if (length > 0) {
        remaining_ = length;
        state_ = State::Body;
        deadline_.stop();
        deadlineAt_ = clock_.elapsed();
        extendDeadline(limits_.headTimeoutMs + length * 1000 / std::max<qint64>(1, limits_.minBodyBytesPerSecond));
    } else {
        requestReceived();
    }
    return true;
}

void ApiSocket::beginRequest()
{
    // The HTTP layer lets go of the previous request's body when the next one begins.
    budget_->held -= heldBody_;
    heldBody_ = 0;
    idle_.stop();
    deadlineAt_ = clock_.elapsed();
    headStartedAt_ = deadlineAt_;
    extendDeadline(limits_.headTimeoutMs);
}

void ApiSocket::requestReceived()
{
    state_ = State::Answering;
    deadline_.stop();
    // Only a safety: the HTTP layer answers a whole request at once.
    idle_.start();
}

void ApiSocket::finishRequest()
{
    state_ = State::Head;
    answeredOnce_ = true;
    idleSince_.start();
    idle_.start();
    const bool more = QTcpSocket::bytesAvailable() > 0;
    if (closeAfter_ || (heldBody_ > kKeptBodyBytes && !more)) {
        // Closes once the reply is out.
        setReadingPaused(false);
        disconnectFromHost();
    }
}

void ApiSocket::extendDeadline(qint64 ms)
{
    deadlineAt_ += ms;
    const qint64 left = std::max<qint64>(0, deadlineAt_ - clock_.elapsed());
    deadline_.start(int(std::min<qint64>(left, std::numeric_limits<int>::max())));
}

bool ApiSocket::holdBody(qint64 bytes)
{
    if (bytes <= 0)
        return true;
    if (!budget_->take(bytes)) {
        refuse(503);
        return false;
    }
    heldBody_ += bytes;
    return true;
}

void ApiSocket::setReadingPaused(bool paused)
{
    if (paused == readingPaused_)
        return;
    readingPaused_ = paused;
    // A read buffer already fuller than its bound stops the socket reading; no bound, and it
    // reads again.
    setReadBufferSize(paused ? 1 : 0);
}

void ApiSocket::refuse(int status)
{
    state_ = State::Refused;
    head_.clear();
    line_.clear();
    deadline_.stop();
    setReadingPaused(false);
    dropUnread();
    // Closing with unread bytes would reset the connection and lose the reply for a client
    // still sending its body: once the reply is out, only the sending side is closed, and
    // what still comes is read away until the client closes or the lingering time is over.
    connect(this, &QIODevice::bytesWritten, this, [this] {
        if (bytesToWrite() == 0)
            ::shutdown(socketDescriptor(),
#ifdef Q_OS_WIN
                       SD_SEND
#else
                       SHUT_WR
#endif
            );
    });
    write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
          + "\r\nContent-Type: application/x-empty\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // Out at once: a client that has closed its sending side would otherwise lose it.
    flush();
    idle_.setInterval(kLingerMs);
    idle_.start();
}

void ApiSocket::dropConnection()
{
    // Nothing more reaches the HTTP layer; the socket goes once the signal that is being
    // delivered has reached every slot, the HTTP layer's included.
    state_ = State::Refused;
    deadline_.stop();
    dropUnread();
    QMetaObject::invokeMethod(this, &QAbstractSocket::abort, Qt::QueuedConnection);
}

void ApiSocket::dropUnread()
{
    // Whatever the HTTP layer has not read yet never reaches it: its pending request stays
    // incomplete and its handler never runs.
    if (isTransactionStarted())
        commitTransaction();
    readAll();
    seen_ = 0;
    availableBefore_ = 0;
}
