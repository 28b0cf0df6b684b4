#include "apisocket.h"

#include <QUrl>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

constexpr qsizetype kMaxChunkLine = 4096;
// How long a refused connection goes on reading what the client still sends.
constexpr int kLingerMs = 2000;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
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
    head.query = QUrlQuery(url);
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

ApiSocket::ApiSocket(ApiHeadCheck check, int idleTimeoutMs, QObject *parent)
    : QTcpSocket(parent), check_(std::move(check))
{
    // Connected before the HTTP server takes the socket, so this slot runs first.
    connect(this, &QIODevice::readyRead, this, &ApiSocket::onReadyRead);
    // Traffic keeps a connection alive, but not one that lingers after a refusal.
    connect(this, &QIODevice::bytesWritten, this, [this] {
        if (state_ != State::Refused)
            idle_.start();
    });
    connect(this, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
    idle_.setSingleShot(true);
    idle_.setInterval(idleTimeoutMs);
    connect(&idle_, &QTimer::timeout, this, [this] {
        abort();
        deleteLater();
    });
    idle_.start();
}

void ApiSocket::onReadyRead()
{
    if (state_ == State::Refused) {
        dropUnread();
        return;
    }
    idle_.start();
    // A fixed-length body is only counted; its bytes are the HTTP layer's.
    const qint64 available = bytesAvailable();
    if (state_ == State::Body && available < remaining_) {
        remaining_ -= available;
        return;
    }
    consume(peek(available));
}

bool ApiSocket::consume(const QByteArray &data)
{
    qsizetype pos = 0;
    while (pos < data.size()) {
        switch (state_) {
        case State::Head: {
            const qsizetype searchFrom = std::max<qsizetype>(0, head_.size() - 2);
            const qsizetype take = std::min<qsizetype>(data.size() - pos, kMaxHeadBytes + 1 - head_.size());
            head_.append(data.constData() + pos, take);
            const qsizetype end = headEnd(head_, searchFrom);
            if (end < 0) {
                if (head_.size() > kMaxHeadBytes) {
                    refuse(431);
                    return false;
                }
                pos += take;
                break;
            }
            pos += take - (head_.size() - end);
            const QByteArray block = head_.left(end);
            head_.clear();
            if (!takeHead(block))
                return false;
            break;
        }
        case State::Body: {
            const qint64 n = std::min<qint64>(remaining_, data.size() - pos);
            remaining_ -= n;
            pos += n;
            if (remaining_ == 0)
                state_ = State::Head;
            break;
        }
        case State::ChunkSize: {
            if (!takeLine(data, pos))
                return state_ != State::Refused;
            const qsizetype extension = line_.indexOf(';');
            const QByteArray sizeText = (extension < 0 ? line_ : line_.first(extension)).trimmed();
            bool ok = false;
            const qint64 size = sizeText.toLongLong(&ok, 16);
            line_.clear();
            if (!ok || size < 0) {
                refuse(400);
                return false;
            }
            if (size > bodyLimit_ - chunkedTotal_) {
                refuse(413);
                return false;
            }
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
                return state_ != State::Refused;
            line_.clear();
            state_ = State::ChunkSize;
            break;
        case State::Trailer:
            if (!takeLine(data, pos))
                return state_ != State::Refused;
            trailerBytes_ += line_.size();
            if (trailerBytes_ > kMaxHeadBytes) {
                refuse(431);
                return false;
            }
            // The empty line ends the request.
            if (line_.trimmed().isEmpty())
                state_ = State::Head;
            line_.clear();
            break;
        case State::Refused:
            return false;
        }
    }
    return true;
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
    bodyLimit_ = verdict.bodyLimit;
    if (expectContinue && head.bodyAnnounced)
        write("HTTP/1.1 100 Continue\r\n\r\n");
    if (chunked) {
        chunkedTotal_ = 0;
        state_ = State::ChunkSize;
    } else if (length > 0) {
        remaining_ = length;
        state_ = State::Body;
    } else {
        state_ = State::Head;
    }
    return true;
}

void ApiSocket::refuse(int status)
{
    state_ = State::Refused;
    head_.clear();
    line_.clear();
    dropUnread();
    write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
          + "\r\nContent-Type: application/x-empty\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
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
    idle_.setInterval(kLingerMs);
    idle_.start();
}

void ApiSocket::dropUnread()
{
    // Whatever the HTTP layer has not read yet never reaches it: its pending request stays
    // incomplete and its handler never runs.
    if (isTransactionStarted())
        commitTransaction();
    readAll();
}
