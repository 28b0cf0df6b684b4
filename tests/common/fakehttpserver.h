#pragma once

// A scripted HTTP/1.1 server on 127.0.0.1 for the tests of the components: it records every
// request and answers from a script, so no test ever contacts an outside host. It runs on the
// GUI thread: it serves while the code under test waits in a nested event loop.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrlQuery>

#include <deque>
#include <functional>

class QTcpSocket;

using FakeHttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as it came in.
struct FakeHttpRequest
{
    QByteArray method;
    // The request target as sent (percent-encoding kept), split at the first '?'.
    QString path;
    QString query;
    // Header lines in order, names as sent.
    FakeHttpHeaders headers;
    QByteArray body;
    // When it came, on the clock paced requests keep (Pacing::clockMs): at the pause scale of
    // the tests (0) a pause moves it on by what it asked, so with the clock standing still
    // otherwise (StillPaceClock) the spacing of two requests is what their sender waited.
    qint64 clockMs = 0;

    // The value of the first header named `name` (case ignored); empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // The query items, decoded.
    QUrlQuery queryItems() const { return QUrlQuery(query); }
};

// One scripted answer.
struct FakeHttpResponse
{
    enum class Mode {
        Answer,   // status line, headers, body; the connection closes after it
        NoAnswer, // the request is read and never answered (the client times out)
        // The connection is closed at once, without a byte of answer. Qt sends the request
        // once more on a new connection: script the drop as the path's standing answer.
        Drop,
    };

    int status = 200;
    // Sent after the status line; Content-Length and Connection are added unless given.
    FakeHttpHeaders headers;
    QByteArray body;
    // Milliseconds between the request and the answer (or the drop).
    int delayMs = 0;
    Mode mode = Mode::Answer;
    // False: no Content-Length; the body ends when the connection closes.
    bool withLength = true;
    // Above 0: the body leaves in pieces of this many bytes, `pieceDelayMs` apart (a slow
    // link that keeps sending).
    int pieceBytes = 0;
    int pieceDelayMs = 0;

    // A JSON body with its content type.
    static FakeHttpResponse json(const QByteArray &body, int status = 200);
    static FakeHttpResponse text(const QByteArray &body, int status = 200);
    static FakeHttpResponse typed(const QByteArray &contentType, const QByteArray &body, int status = 200);
    // A redirect to `location` (absolute or relative).
    static FakeHttpResponse redirect(const QByteArray &location, int status = 302);
    static FakeHttpResponse noAnswer();
    static FakeHttpResponse drop();
};

// Scripted answers can fill data-driven tests.
Q_DECLARE_METATYPE(FakeHttpResponse)

class FakeHttpServer : public QObject
{
    Q_OBJECT

public:
    // Listens at once on 127.0.0.1 with a port of the system's choice.
    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>", without a trailing slash: what tests put in the table of
    // base URLs (tests/common/scopedserviceurl.h).
    QString baseUrl() const;

    // Answers for one path (the path as sent, without the query), used before the others:
    // queued answers are taken one per request in order; once they are used up, the
    // standing answer of the path (if any) serves every further request.
    void enqueue(const QString &path, const FakeHttpResponse &response);
    void answer(const QString &path, const FakeHttpResponse &response);
    // Answers for any path without its own, one per request in order.
    void enqueue(const FakeHttpResponse &response);
    // What a request gets when nothing above matches: 404 with an empty body by default.
    void setFallback(const FakeHttpResponse &response) { fallback_ = response; }

    // Called for each request once it is complete, before the answer is chosen; a test may
    // change the script or the state of the code under test from here.
    std::function<void(const FakeHttpRequest &request)> onRequest;

    // Every complete request, in arrival order.
    const QList<FakeHttpRequest> &requests() const { return requests_; }
    QStringList paths() const;
    void clearRequests() { requests_.clear(); }

private:
    struct Connection
    {
        QByteArray buffer;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    FakeHttpResponse responseFor(const QString &path);
    void respond(QTcpSocket *socket, const FakeHttpResponse &response);

    QTcpServer server_;
    QHash<QTcpSocket *, Connection> connections_;
    QHash<QString, std::deque<FakeHttpResponse>> pathQueues_;
    QHash<QString, FakeHttpResponse> standing_;
    std::deque<FakeHttpResponse> queue_;
    FakeHttpResponse fallback_;
    QList<FakeHttpRequest> requests_;
};
