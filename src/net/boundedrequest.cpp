/*
 * Runs one HTTP exchange within limits on total time, idle time, body size and redirects.
 * BoundedExchange sends each hop through manager_ with manual redirects. The current reply's
 * signals feed onMetaData, onData and onFinished, which check the status and length and count body
 * bytes, keeping them in memory or writing them to a file. The exchange then either follows a
 * redirect with a new send or fills result_ and calls finish, which emits finished once.
 * sendBoundedRequest drives one exchange in a local event loop.
 */
#include "boundedrequest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// Far above what a service needs; stops a redirect loop well before the time-out.
constexpr int kMaxRedirects = 10;

bool isRedirectStatus(int status)
{
    // 300 and 304 are not counted as redirects, so they end the exchange like any other status.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

int effectivePort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

} // namespace

BoundedExchange::BoundedExchange(const BoundedRequest &request, QObject *parent)
    : QObject(parent), request_(request)
{
    timer_.setSingleShot(true);
    idleTimer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { onTimeout(false); });
    connect(&idleTimer_, &QTimer::timeout, this, [this] { onTimeout(true); });
}

BoundedExchange::~BoundedExchange()
{
    if (reply_) {
        // No `finished` from a half-destroyed object.
        disconnect(reply_, nullptr, this, nullptr);
        reply_->abort();
    }
}

void BoundedExchange::start()
{
    if (started_)
        return;
    started_ = true;
    // An invalid or relative URL finishes at once with no reply, so finished is emitted before
    // start() returns.
    if (!request_.url.isValid() || request_.url.isRelative()) {
        result_.error = QNetworkReply::ProtocolUnknownError;
        result_.errorString = QStringLiteral("Invalid URL");
        finish();
        return;
    }
    method_ = request_.method;
    body_ = request_.body;
    send(request_.url);
    // A negative timeoutMs means no total limit; an idleTimeoutMs of 0 or less means no idle
    // limit.
    if (request_.timeoutMs >= 0)
        timer_.start(request_.timeoutMs);
    if (request_.idleTimeoutMs > 0)
        idleTimer_.start(request_.idleTimeoutMs);
}

void BoundedExchange::cancel()
{
    // A cancel before start() or after finish() does nothing.
    if (!started_ || finished_)
        return;
    result_.cancelled = true;
    if (reply_)
        reply_->abort(); // finishes the reply with OperationCanceledError
    else
        finish();
}

void BoundedExchange::onTimeout(bool idle)
{
    Q_UNUSED(idle)
    if (finished_)
        return;
    result_.timedOut = true;
    // Aborting leads to onFinished, which sees the flag and finishes; with no reply, finish() runs
    // directly.
    if (reply_)
        reply_->abort();
    else
        finish();
}

void BoundedExchange::finish()
{
    if (finished_)
        return;
    finished_ = true;
    timer_.stop();
    idleTimer_.stop();
    // The file is removed whenever result_ does not report ok, so a failed or stopped download
    // leaves no file.
    if (file_) {
        file_->close();
        if (!result_.ok())
            file_->remove(); // never half a file
    }
    emit finished();
}

void BoundedExchange::send(const QUrl &url)
{
    QNetworkRequest req(url);
    // Manual redirects bring each hop back through onFinished, so followRedirect can check the
    // target and count the hop.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : request_.headers)
        req.setRawHeader(name, value);
    // keyHeaders go only to hops with the first URL's scheme, host and port, so a redirect to
    // another origin does not receive them.
    if (sameOrigin(request_.url, url)) {
        for (const auto &[name, value] : request_.keyHeaders)
            req.setRawHeader(name, value);
    }
    hopUrl_ = url;
    hopIsFinal_ = false;
    hopStatusKnown_ = false;
    // A bodiless GET or HEAD is sent without the body argument; every other request carries body_.
    reply_ = body_.isEmpty() && (method_ == "GET" || method_ == "HEAD")
                 ? manager_.sendCustomRequest(req, method_)
                 : manager_.sendCustomRequest(req, method_, body_);
    QNetworkReply *reply = reply_;
    // The lambdas capture their own reply, so signals from an earlier hop's reply are told apart
    // from reply_ and ignored.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { onMetaData(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onData(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void BoundedExchange::onMetaData(QNetworkReply *reply)
{
    // This runs once per hop, after the status is known; onData calls it too, in case
    // metaDataChanged did not come first.
    if (reply != reply_ || hopStatusKnown_)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    if (request_.idleTimeoutMs > 0)
        idleTimer_.start(request_.idleTimeoutMs);
    hopStatusKnown_ = true;
    const int code = status.toInt();
    // A redirect status is final only when redirects are not followed: a 302 without
    // followRedirects keeps its body.
    hopIsFinal_ = !(request_.followRedirects && isRedirectStatus(code));
    if (!hopIsFinal_)
        return;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // A declared Content-Length above the limit aborts before any body is read.
    if (length.isValid() && length.toLongLong() > request_.maxBodyBytes) {
        result_.tooLarge = true;
        reply->abort();
        return;
    }
    // The file opens only for a final 2xx hop, and only once, truncating any earlier content.
    if (!request_.saveToFile.isEmpty() && code >= 200 && code < 300 && !file_) {
        file_ = std::make_unique<QFile>(request_.saveToFile);
        if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            result_.fileFailed = true;
            reply->abort();
        }
    }
}

void BoundedExchange::onData(QNetworkReply *reply)
{
    if (reply != reply_)
        return;
    onMetaData(reply);
    const QByteArray chunk = reply->readAll();
    if (!chunk.isEmpty() && request_.idleTimeoutMs > 0 && !finished_)
        idleTimer_.start(request_.idleTimeoutMs);
    if (!hopIsFinal_ || result_.tooLarge || result_.fileFailed)
        return; // the body of a redirect is of no use
    result_.bodyBytes += chunk.size();
    // Bytes are counted before they are kept. With a limit of 1000, chunks of 600 and then 500
    // abort the exchange, and only the 600 are kept.
    if (result_.bodyBytes > request_.maxBodyBytes) {
        result_.tooLarge = true;
        reply->abort();
        return;
    }
    if (file_ && file_->isOpen()) {
        if (file_->write(chunk) != chunk.size()) {
            result_.fileFailed = true;
            reply->abort();
        }
    } else {
        result_.body += chunk;
    }
}

void BoundedExchange::onFinished(QNetworkReply *reply)
{
    if (reply != reply_)
        return;
    // After an abort the reply's error is OperationCanceledError; these flags record which limit
    // or call caused it.
    const bool stopped = result_.tooLarge || result_.fileFailed || result_.timedOut || result_.cancelled;
    if (!stopped && reply->error() == QNetworkReply::NoError)
        onData(reply); // anything left in the buffer
    // reply_ is cleared before any new send. deleteLater keeps the reply readable for the rest of
    // this call.
    reply_ = nullptr;
    reply->deleteLater();

    // The status reads 0 when the reply has none.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!stopped && request_.followRedirects && isRedirectStatus(status)) {
        followRedirect(reply, status);
        return;
    }
    result_.error = reply->error();
    result_.errorString = reply->errorString();
    result_.status = status;
    result_.url = hopUrl_;
    result_.headers = reply->rawHeaderPairs();
    finish();
}

void BoundedExchange::followRedirect(QNetworkReply *reply, int status)
{
    const QByteArray location = reply->rawHeader("Location");
    // A relative Location is resolved against the current hop's URL.
    const QUrl target = hopUrl_.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
    QNetworkReply::NetworkError refusal = QNetworkReply::NoError;
    if (location.isEmpty() || !target.isValid())
        refusal = QNetworkReply::ProtocolUnknownError;
    else if (!redirectAllowed(hopUrl_, target)
             || (request_.sameOriginRedirectsOnly && !sameOrigin(request_.url, target)))
        refusal = QNetworkReply::InsecureRedirectError;
    else if (++redirects_ > kMaxRedirects)
        refusal = QNetworkReply::TooManyRedirectsError;
    if (refusal != QNetworkReply::NoError) {
        result_.error = refusal;
        result_.errorString = QStringLiteral("Redirect refused: %1").arg(target.toString());
        result_.status = status;
        result_.url = hopUrl_;
        result_.headers = reply->rawHeaderPairs();
        finish();
        return;
    }
    // 303 always, and 301/302 after anything but GET/HEAD, go on as a GET without body.
    if (status == 303 || ((status == 301 || status == 302) && method_ != "GET" && method_ != "HEAD")) {
        method_ = QByteArrayLiteral("GET");
        body_.clear();
    }
    send(target);
}

QByteArray BoundedReply::header(const QByteArray &name) const
{
    // Names compare without case; the first match wins, and no match gives an empty array.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

BoundedReply sendBoundedRequest(const BoundedRequest &request)
{
    BoundedExchange exchange(request);
    QEventLoop loop;
    QObject::connect(&exchange, &BoundedExchange::finished, &loop, &QEventLoop::quit);
    exchange.start();
    // The loop runs only when start() has not already finished the exchange, as it does for an
    // invalid URL.
    if (!exchange.isFinished())
        loop.exec(QEventLoop::AllEvents);
    return exchange.result();
}

BoundedReply boundedGet(const QUrl &url, int timeoutMs)
{
    BoundedRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    return sendBoundedRequest(request);
}

QUrl fillUrlTemplate(const QString &urlTemplate, const QString &value, UrlValue kind, const QByteArray &keep)
{
    // For a value that is not Encoded, the text goes in as given.
    QString filled = value;
    if (kind == UrlValue::Encoded) {
        // "." and ".." would move up the path once the server resolves it.
        if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
            return QUrl();
        // Characters in `keep` stay unencoded; every other reserved character is percent-encoded.
        filled = QString::fromLatin1(QUrl::toPercentEncoding(value, keep));
    }
    QString text = urlTemplate;
    // Every "%1" in the template receives the same value.
    text.replace(QStringLiteral("%1"), filled);
    return QUrl(text, QUrl::TolerantMode);
}

QUrl fillUrlPlaceholders(const QString &urlTemplate, const QList<QPair<QChar, QString>> &values)
{
    QString text;
    text.reserve(urlTemplate.size() + 64);
    for (qsizetype i = 0; i < urlTemplate.size(); ++i) {
        const QChar c = urlTemplate.at(i);
        if (c == QLatin1Char('%') && i + 1 < urlTemplate.size()) {
            const QChar name = urlTemplate.at(i + 1);
            const auto value = std::find_if(values.cbegin(), values.cend(),
                                            [name](const QPair<QChar, QString> &v) { return v.first == name; });
            if (value != values.cend()) {
                // A value of "." or ".." gives an invalid QUrl instead of a URL.
                if (value->second == QLatin1String(".") || value->second == QLatin1String(".."))
                    return QUrl();
                text += QString::fromLatin1(QUrl::toPercentEncoding(value->second));
                ++i;
                continue;
            }
        }
        // A lone "%" (a placeholder without a value) would make the tolerant parser encode
        // every "%" again, the values' own encodings included: it is written encoded here.
        if (c == QLatin1Char('%') && !(i + 2 < urlTemplate.size() && isHexDigit(urlTemplate.at(i + 1))
                                       && isHexDigit(urlTemplate.at(i + 2))))
            text += QLatin1String("%25");
        else
            text += c;
    }
    return QUrl(text, QUrl::TolerantMode);
}

bool sameOrigin(const QUrl &from, const QUrl &to)
{
    // Scheme and host compare without case; ports compare after the scheme defaults are filled in.
    return from.scheme().compare(to.scheme(), Qt::CaseInsensitive) == 0
           && from.host().compare(to.host(), Qt::CaseInsensitive) == 0
           && effectivePort(from) == effectivePort(to);
}

bool redirectAllowed(const QUrl &from, const QUrl &to)
{
    const QString target = to.scheme().toLower();
    // Only http and https targets are allowed, and never a step down from https to http.
    if (target != QLatin1String("http") && target != QLatin1String("https"))
        return false;
    return !(from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
             && target == QLatin1String("http"));
}
