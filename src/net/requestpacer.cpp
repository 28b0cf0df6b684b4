#include "requestpacer.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <limits>

#ifndef KALVIO_VERSION
#define KALVIO_VERSION "0"
#endif

namespace {

// A service that asks for longer than this is not waited for in one piece: the run waits this
// long, then asks again (and meets the limit answer once more if it still holds).
constexpr qint64 kLongestWaitMs = 15 * 60 * 1000;

qint64 secondsHeaderMs(const QByteArray &value)
{
    bool ok = false;
    const qlonglong seconds = value.trimmed().toLongLong(&ok);
    if (!ok || seconds < 0)
        return -1;
    return std::min<qint64>(seconds, kLongestWaitMs / 1000) * 1000;
}

} // namespace

QDateTime httpDate(const QByteArray &value)
{
    QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(value.trimmed()),
                                           QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (at.isValid())
        at.setTimeZone(QTimeZone::utc());
    return at;
}

QByteArray kalvioUserAgent()
{
    return QByteArrayLiteral("Kalvio/") + QByteArrayLiteral(KALVIO_VERSION);
}

int retryAfterMs(const BoundedReply &reply)
{
    const QByteArray value = reply.header("Retry-After").trimmed();
    if (value.isEmpty())
        return -1;
    const qint64 seconds = secondsHeaderMs(value);
    if (seconds >= 0)
        return int(seconds);
    const QDateTime at = httpDate(value);
    if (!at.isValid())
        return -1;
    const qint64 ms = QDateTime::currentDateTimeUtc().msecsTo(at);
    return int(std::clamp<qint64>(ms, 0, kLongestWaitMs));
}

RequestPacer::RequestPacer(int minIntervalMs, int fallbackWaitMs)
    : minIntervalMs_(std::max(0, minIntervalMs)), fallbackWaitMs_(std::max(0, fallbackWaitMs))
{
    clock_.start();
}

int RequestPacer::intervalFor(int count, int periodMs)
{
    if (count <= 0 || periodMs <= 0)
        return 0;
    return (periodMs + count - 1) / count;
}

qint64 RequestPacer::now() const
{
    return clock_.elapsed();
}

int RequestPacer::msBeforeNext() const
{
    qint64 at = notBeforeMs_;
    if (lastSentMs_ >= 0)
        at = std::max(at, lastSentMs_ + minIntervalMs_);
    return int(std::clamp<qint64>(at - now(), 0, std::numeric_limits<int>::max()));
}

void RequestPacer::noteSent()
{
    // A hold is for the next request only: once that one goes, the hold has been kept (or, with
    // the pause scale at 0 in tests, counted as kept).
    lastSentMs_ = now();
    notBeforeMs_ = 0;
}

void RequestPacer::holdFor(qint64 ms)
{
    ms = std::clamp<qint64>(ms, 0, kLongestWaitMs);
    lastLimitWaitMs_ = int(ms);
    notBeforeMs_ = std::max(notBeforeMs_, now() + ms);
}

bool RequestPacer::noteReply(const BoundedReply &reply)
{
    const qint64 ttlMs = secondsHeaderMs(reply.header("X-Ttl"));
    if (reply.status == 429) {
        qint64 wait = retryAfterMs(reply);
        if (wait < 0)
            wait = ttlMs;
        holdFor(wait < 0 ? fallbackWaitMs_ : wait);
        return true;
    }
    bool counted = false;
    const qlonglong left = reply.header("X-Rl").trimmed().toLongLong(&counted);
    if (counted && left <= 0)
        holdFor(ttlMs < 0 ? fallbackWaitMs_ : ttlMs);
    return false;
}

void RequestPacer::noteLimited(int ms)
{
    holdFor(ms > 0 ? ms : fallbackWaitMs_);
}

std::optional<BoundedReply> sendAtPace(const BoundedRequest &request, RequestPacer &pacer, int retries,
                                       const std::function<bool(int ms)> &wait,
                                       const std::function<BoundedReply(const BoundedRequest &)> &send,
                                       const std::function<bool()> &beforeRetry)
{
    for (int attempt = 0;; ++attempt) {
        if (!wait(pacer.msBeforeNext()))
            return std::nullopt;
        pacer.noteSent();
        BoundedReply reply = send(request);
        if (!pacer.noteReply(reply) || attempt >= retries || (beforeRetry && !beforeRetry()))
            return reply;
    }
}
