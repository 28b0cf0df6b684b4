/*
 * Sends one HTTP request synchronously. The caller waits in a local QEventLoop until the final
 * reply finishes or one timer, covering every hop, fires. Exchange sends each hop with Qt's
 * redirect handling turned off and decides from the first status whether the hop is final. It
 * streams only the final body, into memory or into a file, counting bytes against the limit. It
 * follows redirects itself, so it can refuse scheme downgrades, cap the number of hops and send
 * key headers only to the original origin. All outcomes collect in one BoundedReply. Free helpers
 * wrap it for plain GETs and for calls that want a body or an error text, and fill URL templates.
 */
#include "boundedrequest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace {

// Far above what a service needs; stops a redirect loop well before the time-out.
constexpr int kMaxRedirects = 10;

bool isRedirectStatus(int status)
{
    // These are the redirect statuses this code follows; any other 3xx is treated as final.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int effectivePort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

// One call: the hops of a request and its redirects, under one time-out.
class Exchange
{
public:
    // request_ is kept by reference, so the request must outlive the Exchange; sendBoundedRequest
    // keeps it alive for the whole run.
    explicit Exchange(const BoundedRequest &request)
        : request_(request)
    {
        timer_.setSingleShot(true);
        // Aborting makes the live reply finish, so onFinished records the outcome and quits the
        // loop; without a live reply, the loop is quit here directly.
        QObject::connect(&timer_, &QTimer::timeout, &loop_, [this] {
            result_.timedOut = true;
            if (reply_)
                reply_->abort(); // finishes the reply with OperationCanceledError
            else
                loop_.quit();
        });
    }

    BoundedReply run()
    {
        // The URL is refused before any network use; the reply then has status 0 and no headers.
        if (!request_.url.isValid() || request_.url.isRelative()) {
            result_.error = QNetworkReply::ProtocolUnknownError;
            result_.errorString = QStringLiteral("Invalid URL");
            return result_;
        }
        method_ = request_.method;
        body_ = request_.body;
        send(request_.url);
        // The timer starts once, after the first send, and is not restarted on redirects, so
        // timeoutMs bounds the whole chain. A negative value becomes 0 and fires on the loop's
        // first pass.
        timer_.start(qMax(0, request_.timeoutMs));
        // The call blocks here while the loop still delivers every kind of event, until
        // onFinished, followRedirect or the timer quits it.
        loop_.exec(QEventLoop::AllEvents);
        timer_.stop();
        // file_ exists only when saveToFile was set and the final hop had a 2xx status.
        if (file_) {
            file_->close();
            if (!result_.ok())
                file_->remove(); // never half a file
        }
        return result_;
    }

private:
    void send(const QUrl &url)
    {
        QNetworkRequest req(url);
        // Manual policy hands every 3xx back to onFinished, so each hop passes the checks in
        // followRedirect.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        for (const auto &[name, value] : request_.headers)
            req.setRawHeader(name, value);
        if (sameOrigin(request_.url, url)) {
            for (const auto &[name, value] : request_.keyHeaders)
                req.setRawHeader(name, value);
        }
        hopUrl_ = url;
        hopIsFinal_ = false;
        hopStatusKnown_ = false;
        // GET and HEAD without a body use the bodyless overload; any other method passes the body,
        // even an empty one.
        reply_ = body_.isEmpty() && (method_ == "GET" || method_ == "HEAD")
                     ? manager_.sendCustomRequest(req, method_)
                     : manager_.sendCustomRequest(req, method_, body_);
        QNetworkReply *reply = reply_;
        // Each lambda captures its own reply, so signals from an earlier hop fail the reply !=
        // reply_ test and are ignored.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop_, [this, reply] { onMetaData(reply); });
        QObject::connect(reply, &QNetworkReply::readyRead, &loop_, [this, reply] { onData(reply); });
        QObject::connect(reply, &QNetworkReply::finished, &loop_, [this, reply] { onFinished(reply); });
    }

    void fail(QNetworkReply *reply)
    {
        // The abort finishes the reply with OperationCanceledError, so onFinished ends the
        // exchange with whichever flag the caller set first.
        reply->abort();
    }

    void onMetaData(QNetworkReply *reply)
    {
        // This runs once per hop. onData calls it too, so the status is settled before the first
        // chunk is judged.
        if (reply != reply_ || hopStatusKnown_)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        hopStatusKnown_ = true;
        const int code = status.toInt();
        // With followRedirects off, a 3xx is final and its body is kept like any other.
        hopIsFinal_ = !(request_.followRedirects && isRedirectStatus(code));
        if (!hopIsFinal_)
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // An announced Content-Length over the limit fails at once: with maxBodyBytes 1000, a
        // header of 5000 sets tooLarge before anything is read.
        if (length.isValid() && length.toLongLong() > request_.maxBodyBytes) {
            result_.tooLarge = true;
            fail(reply);
            return;
        }
        // Only 2xx bodies go to the file; an error page stays in result_.body. The !file_ test
        // stops the file from being reopened, which would truncate it.
        if (!request_.saveToFile.isEmpty() && code >= 200 && code < 300 && !file_) {
            file_ = std::make_unique<QFile>(request_.saveToFile);
            if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                result_.fileFailed = true;
                fail(reply);
            }
        }
    }

    void onData(QNetworkReply *reply)
    {
        if (reply != reply_)
            return;
        onMetaData(reply);
        // The buffer is always drained, so skipped redirect bodies and post-failure data do not
        // pile up in the reply.
        const QByteArray chunk = reply->readAll();
        if (!hopIsFinal_ || result_.tooLarge || result_.fileFailed)
            return; // the body of a redirect is of no use
        // The count is raised before anything is stored, so the chunk that crosses the limit is
        // neither kept nor written.
        result_.bodyBytes += chunk.size();
        if (result_.bodyBytes > request_.maxBodyBytes) {
            result_.tooLarge = true;
            fail(reply);
            return;
        }
        if (file_ && file_->isOpen()) {
            // A short write counts as a failure, just like a failed write.
            if (file_->write(chunk) != chunk.size()) {
                result_.fileFailed = true;
                fail(reply);
            }
        } else {
            result_.body += chunk;
        }
    }

    void onFinished(QNetworkReply *reply)
    {
        if (reply != reply_)
            return;
        // Leftover data is read only on a clean finish; after an abort or a failure the body is
        // already settled.
        if (!result_.tooLarge && !result_.fileFailed && !result_.timedOut && reply->error() == QNetworkReply::NoError)
            onData(reply); // anything left in the buffer
        // reply_ is cleared before any new hop so that late signals from this reply are ignored.
        // deleteLater lets the reply be read for the rest of this call while inside its own
        // signal.
        reply_ = nullptr;
        reply->deleteLater();

        // The status is 0 when the reply carries no HTTP status, as after a network error or an
        // abort.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A hop that was cut short is never followed, even if it was a redirect; its flags and
        // error are reported as they stand.
        if (!result_.timedOut && !result_.tooLarge && !result_.fileFailed && request_.followRedirects
            && isRedirectStatus(status)) {
            followRedirect(reply, status);
            return;
        }
        result_.error = reply->error();
        result_.errorString = reply->errorString();
        result_.status = status;
        result_.url = hopUrl_;
        result_.headers = reply->rawHeaderPairs();
        loop_.quit();
    }

    void followRedirect(QNetworkReply *reply, int status)
    {
        const QByteArray location = reply->rawHeader("Location");
        const QUrl target = hopUrl_.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
        QNetworkReply::NetworkError refusal = QNetworkReply::NoError;
        if (location.isEmpty() || !target.isValid())
            refusal = QNetworkReply::ProtocolUnknownError;
        else if (!redirectAllowed(hopUrl_, target))
            refusal = QNetworkReply::InsecureRedirectError;
        else if (++redirects_ > kMaxRedirects)
            refusal = QNetworkReply::TooManyRedirectsError;
        if (refusal != QNetworkReply::NoError) {
            // A refused redirect reports the redirect response itself: its status, URL and
            // headers, with the refusal as the error.
            result_.error = refusal;
            result_.errorString = QStringLiteral("Redirect refused: %1").arg(target.toString());
            result_.status = status;
            result_.url = hopUrl_;
            result_.headers = reply->rawHeaderPairs();
            loop_.quit();
            return;
        }
        // 303 always, and 301/302 after anything but GET/HEAD, go on as a GET without body.
        if (status == 303 || ((status == 301 || status == 302) && method_ != "GET" && method_ != "HEAD")) {
            method_ = QByteArrayLiteral("GET");
            body_.clear();
        }
        // The same method and body go on for 307 and 308, and for 301 and 302 after GET or HEAD.
        send(target);
    }

    const BoundedRequest &request_;
    QNetworkAccessManager manager_;
    QEventLoop loop_;
    QTimer timer_;
    QNetworkReply *reply_ = nullptr;
    QUrl hopUrl_;
    bool hopIsFinal_ = false;
    // Both flags are reset by send for each hop. hopIsFinal_ stays false until a status is seen,
    // so data arriving earlier is dropped.
    bool hopStatusKnown_ = false;
    QByteArray method_;
    QByteArray body_;
    // Redirects followed so far, compared against kMaxRedirects.
    int redirects_ = 0;
    std::unique_ptr<QFile> file_;
    BoundedReply result_;
};

} // namespace

// The lookup ignores case and returns the first match. An absent header and an empty value both
// read as an empty array.
QByteArray BoundedReply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

BoundedReply sendBoundedRequest(const BoundedRequest &request)
{
    Exchange exchange(request);
    return exchange.run();
}

BoundedReply boundedGet(const QUrl &url, int timeoutMs)
{
    BoundedRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    return sendBoundedRequest(request);
}

bool boundedGetBody(const QUrl &url, int timeoutMs, QByteArray *body, QString *error)
{
    BoundedRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    return boundedRequestBody(request, body, error);
}

bool boundedRequestBody(const BoundedRequest &request, QByteArray *body, QString *error)
{
    const BoundedReply reply = sendBoundedRequest(request);
    // Checked before the error, because an oversize reply was aborted and also carries
    // OperationCanceledError; this way it gets the more specific message.
    if (reply.tooLarge) {
        *error = QCoreApplication::translate("BoundedRequest", "Réponse trop volumineuse");
        return false;
    }
    if (reply.error != QNetworkReply::NoError) {
        *error = QCoreApplication::translate("BoundedRequest", "Réseau: %1").arg(reply.errorCode());
        return false;
    }
    *body = reply.body;
    return true;
}

// With Encoded, the value is percent-encoded except for the unreserved characters and those in
// keep: "a b/c" becomes "a%20b%2Fc". With any other kind the value goes in as it is. Every "%1" in
// the template is replaced.
QUrl fillUrlTemplate(const QString &urlTemplate, const QString &value, UrlValue kind, const QByteArray &keep)
{
    QString filled = value;
    if (kind == UrlValue::Encoded) {
        // "." and ".." would move up the path once the server resolves it.
        if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
            return QUrl();
        filled = QString::fromLatin1(QUrl::toPercentEncoding(value, keep));
    }
    QString text = urlTemplate;
    text.replace(QStringLiteral("%1"), filled);
    return QUrl(text, QUrl::TolerantMode);
}

bool sameOrigin(const QUrl &from, const QUrl &to)
{
    return from.scheme().compare(to.scheme(), Qt::CaseInsensitive) == 0
           && from.host().compare(to.host(), Qt::CaseInsensitive) == 0
           && effectivePort(from) == effectivePort(to);
}

bool redirectAllowed(const QUrl &from, const QUrl &to)
{
    const QString target = to.scheme().toLower();
    // Redirects may go only to http or https; any other scheme is refused.
    if (target != QLatin1String("http") && target != QLatin1String("https"))
        return false;
    // Of the four http/https combinations, only https to http is refused; http to https is
    // allowed.
    return !(from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
             && target == QLatin1String("http"));
}
