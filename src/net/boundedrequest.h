#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QString>
#include <QUrl>

#include <memory>

class QFile;

// The one way enrichment components talk to outside services: a synchronous request bounded
// by a single time-out, run in a nested event loop on the GUI thread (painting and the
// progress window's Cancel button are served meanwhile). Each caller words its own errors from
// the reply's fields.

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Body cap of a request unless the caller sets another: beyond it the transfer is aborted.
constexpr qint64 kDefaultMaxBodyBytes = 16 * 1024 * 1024;

struct BoundedRequest
{
    // "GET" or "POST" (any verb goes; a body is sent with any of them when not empty).
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    // Sent on every hop, redirects to other hosts included (User-Agent, Content-Type, ...).
    // Nothing is added: without a User-Agent of the caller's, Qt sends its own.
    HttpHeaders headers;
    // Secrets (API keys): sent only while the request stays on the origin (scheme, host, port)
    // of `url`; a redirect elsewhere goes on without them. An https to http redirect is never
    // followed, with or without keys.
    HttpHeaders keyHeaders;
    QByteArray body;
    // One single-shot bound for the whole call, redirects included; when it fires the transfer
    // is aborted, which ends it with QNetworkReply::OperationCanceledError (5). Negative: no
    // bound on the whole call (a long answer awaited with BoundedExchange, idleTimeoutMs).
    int timeoutMs = 4000;
    // Above 0: the transfer is aborted the same way (`timedOut`) once this long passes without
    // a byte from the service; every byte received starts the wait again.
    int idleTimeoutMs = 0;
    // Bytes of body accepted (declared or received); beyond it: abort and `tooLarge`.
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;
    // Not empty: the body of a successful (2xx) final reply is streamed into this file
    // (created or truncated) instead of kept in memory; on any failure the file is removed.
    QString saveToFile;
    // False: a 3xx reply is the final reply.
    bool followRedirects = true;
    // True: a redirect to another origin (scheme, host, port) is refused like an insecure one
    // (InsecureRedirectError), so nothing of the request (body and ordinary headers included)
    // leaves its origin.
    bool sameOriginRedirectsOnly = false;
};

struct BoundedReply
{
    // Qt's code for the final reply: an HTTP error status arrives as its code (203 for 404),
    // a time-out or a cap overrun as OperationCanceledError, a refused redirect as
    // InsecureRedirectError or TooManyRedirectsError, an invalid URL as ProtocolUnknownError.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // HTTP status of the final reply; 0 when none came.
    int status = 0;
    // The final reply's body (empty when saved to a file); read also for error statuses.
    QByteArray body;
    HttpHeaders headers;
    // Where the request ended, after redirects.
    QUrl url;
    QString errorString;
    bool timedOut = false;
    // Ended by BoundedExchange::cancel (error OperationCanceledError, like a time-out).
    bool cancelled = false;
    bool tooLarge = false;
    // The file of `saveToFile` could not be opened or written.
    bool fileFailed = false;
    // Body bytes of the final reply received (written to the file, or kept).
    qint64 bodyBytes = 0;

    bool ok() const { return error == QNetworkReply::NoError && !tooLarge && !fileFailed; }
    // The number callers show in "Réseau: %1".
    int errorCode() const { return int(error); }
    // The first header of the final reply named `name`, case ignored; empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// The same request without waiting: the caller's event loop runs on and `finished` tells the
// end (reply, time-out, cap, refusal or cancel), once. For a window that stays usable while a
// service answers (the assistant's chat window).
class BoundedExchange : public QObject
{
    Q_OBJECT

public:
    explicit BoundedExchange(const BoundedRequest &request, QObject *parent = nullptr);
    // Destroying a running exchange aborts it without `finished`.
    ~BoundedExchange() override;

    // Sends the request; once. An invalid URL finishes at once (`finished` is emitted here).
    void start();
    // Ends a running exchange now: `cancelled`, OperationCanceledError, `finished` emitted.
    void cancel();
    bool isFinished() const { return finished_; }
    const BoundedRequest &request() const { return request_; }
    // The outcome; complete once finished.
    const BoundedReply &result() const { return result_; }

signals:
    void finished();

private:
    void send(const QUrl &url);
    void onMetaData(QNetworkReply *reply);
    void onData(QNetworkReply *reply);
    void onFinished(QNetworkReply *reply);
    void followRedirect(QNetworkReply *reply, int status);
    void onTimeout(bool idle);
    void finish();

    BoundedRequest request_;
    QNetworkAccessManager manager_;
    QTimer timer_;
    QTimer idleTimer_;
    QNetworkReply *reply_ = nullptr;
    QUrl hopUrl_;
    bool hopIsFinal_ = false;
    bool hopStatusKnown_ = false;
    bool started_ = false;
    bool finished_ = false;
    QByteArray method_;
    QByteArray body_;
    int redirects_ = 0;
    std::unique_ptr<QFile> file_;
    BoundedReply result_;
};

// Sends the request and waits for its end, its time-out or its cap (see the fields).
BoundedReply sendBoundedRequest(const BoundedRequest &request);
// A plain GET with no header.
BoundedReply boundedGet(const QUrl &url, int timeoutMs);

// How a value goes into a URL template.
enum class UrlValue {
    // The caller checked the value (digits of an AS number, a parsed IP address): put as is.
    Validated,
    // Outside text (graph data): percent-encoded as one path segment or query value, so it
    // can never change the host, the path or the query; empty, "." and ".." give an invalid
    // URL.
    Encoded,
};

// `urlTemplate` with every "%1" replaced by `value`, parsed in tolerant mode. With Encoded, the
// ASCII characters of `keep` stay as they are (":" of an IPv6 address in a path segment); never
// put "/", "?", "#" or "%" there.
QUrl fillUrlTemplate(const QString &urlTemplate, const QString &value, UrlValue kind,
                     const QByteArray &keep = QByteArray());

// `urlTemplate` with each "%<name>" of `values` ("%C", "%1", "%2" …) replaced by its value,
// percent-encoded as one path segment or query value, in one pass: a value is never scanned
// again, so a value holding "%2" or "&x=" cannot reach another placeholder or add a query
// item. A placeholder missing from `values` stays as written; a value "." or ".." gives an
// invalid URL. Parsed in tolerant mode.
QUrl fillUrlPlaceholders(const QString &urlTemplate, const QList<QPair<QChar, QString>> &values);

// True when `to` has the scheme, host and port of `from` (default ports filled in).
bool sameOrigin(const QUrl &from, const QUrl &to);
// A redirect from `from` to `to` may be followed: http(s) only, never from https to http.
bool redirectAllowed(const QUrl &from, const QUrl &to);
