#include "requestpacer.h"

#include "model/pacing.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <limits>
#include <map>

namespace {

// The longest wait Kalvio keeps in one piece: a service that asks for longer is asked again
// after it (and answers its limit once more if it still holds).
constexpr int kLongestLimitWaitMs = 15 * 60 * 1000;

// The limit signals of one reply, read in one place. Each wait is in milliseconds,
// at most kLongestLimitWaitMs; -1 when its header is absent or does not read.
struct LimitHeaders
{
    // "Retry-After": delta-seconds, or an HTTP date measured against the system's clock (a
    // date already past gives 0).
    int retryAfterMs = -1;
    // ip-api's "X-Ttl", the seconds until its window opens again, and one second more: the
    // window is counted in whole seconds.
    int windowResetMs = -1;
    // ip-api's "X-Rl" reads 0 (or less): no request is left in the window.
    bool windowSpent = false;
};

// A header of whole seconds (delta-seconds) in milliseconds, capped before it is multiplied;
// -1 when it is absent, negative or not a number. A run of digits too long for any integer is
// a very long wait, capped like the others: the larger the ask, the longer the wait.
qint64 headerSecondsMs(const QByteArray &value)
{
    const QByteArray digits = value.trimmed();
    if (digits.isEmpty() || !std::all_of(digits.cbegin(), digits.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    bool ok = false;
    const qulonglong seconds = digits.toULongLong(&ok);
    if (!ok || seconds > qulonglong(kLongestLimitWaitMs / 1000))
        return kLongestLimitWaitMs;
    return qint64(seconds) * 1000;
}

int capWait(qint64 ms)
{
    return int(std::clamp<qint64>(ms, 0, kLongestLimitWaitMs));
}

} // namespace

QDateTime httpDate(const QByteArray &value)
{
    static const QRegularExpression form(
        QStringLiteral("^[A-Za-z]{3}, (\\d{2}) ([A-Za-z]{3}) (\\d{4}) (\\d{2}):(\\d{2}):(\\d{2}) GMT$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(value.trimmed()));
    if (!m.hasMatch())
        return QDateTime();
    static const QStringList months{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                    QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                    QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                    QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    const int month = int(months.indexOf(m.captured(2))) + 1;
    const QDate date(m.captured(3).toInt(), month, m.captured(1).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (month < 1 || !date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, QTimeZone::utc());
}

namespace {

LimitHeaders readLimitHeaders(const BoundedReply &reply)
{
    LimitHeaders limits;
    const QByteArray retryAfter = reply.header("Retry-After").trimmed();
    if (!retryAfter.isEmpty()) {
        const qint64 delayMs = headerSecondsMs(retryAfter);
        if (delayMs >= 0) {
            limits.retryAfterMs = int(delayMs);
        } else {
            const QDateTime at = httpDate(retryAfter);
            if (at.isValid())
                limits.retryAfterMs = capWait(QDateTime::currentDateTimeUtc().msecsTo(at));
        }
    }
    const qint64 ttl = headerSecondsMs(reply.header("X-Ttl"));
    if (ttl >= 0)
        limits.windowResetMs = capWait(ttl + 1000);
    bool counted = false;
    const qlonglong left = reply.header("X-Rl").trimmed().toLongLong(&counted);
    limits.windowSpent = counted && left <= 0;
    return limits;
}

} // namespace

RequestPacer::RequestPacer(int minIntervalMs, int fallbackWaitMs)
    : minIntervalMs_(std::max(0, minIntervalMs)), fallbackWaitMs_(std::max(0, fallbackWaitMs))
{
}

int RequestPacer::intervalFor(int count, int periodMs)
{
    if (count <= 0 || periodMs <= 0)
        return 0;
    const int spacing = (periodMs + count - 1) / count;
    return spacing + paceMarginMs(spacing);
}

int RequestPacer::paceMarginMs(int ms)
{
    if (ms <= 0)
        return 0;
    return std::clamp(ms / 50, 20, 1000);
}

int RequestPacer::msBeforeNext() const
{
    qint64 at = notBeforeMs_;
    if (lastSentMs_ >= 0)
        at = std::max(at, lastSentMs_ + minIntervalMs_);
    return int(std::clamp<qint64>(at - Pacing::clockMs(), 0, std::numeric_limits<int>::max()));
}

void RequestPacer::noteSent()
{
    lastSentMs_ = Pacing::clockMs();
    notBeforeMs_ = 0;
}

void RequestPacer::holdFor(qint64 ms)
{
    notBeforeMs_ = std::max(notBeforeMs_, Pacing::clockMs() + capWait(ms));
}

bool RequestPacer::noteReply(const BoundedReply &reply)
{
    const LimitHeaders limits = readLimitHeaders(reply);
    if (reply.status == 429) {
        const int wait = limits.retryAfterMs >= 0 ? limits.retryAfterMs : limits.windowResetMs;
        holdFor(wait < 0 ? fallbackWaitMs_ : wait);
        return true;
    }
    if (limits.windowSpent)
        holdFor(limits.windowResetMs < 0 ? fallbackWaitMs_ : limits.windowResetMs);
    return false;
}

void RequestPacer::noteLimited(int ms)
{
    holdFor(ms > 0 ? ms : fallbackWaitMs_);
}

namespace {

// Node-based: the reference handed out stays valid as other services are added.
std::map<QString, RequestPacer> &servicePacerTable()
{
    static std::map<QString, RequestPacer> table;
    return table;
}

} // namespace

RequestPacer &servicePacer(const QUrl &url, const QString &key)
{
    QString name = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                       .toString(QUrl::FullyEncoded)
                       .toLower();
    if (!key.isEmpty())
        name += QLatin1Char(' ')
                + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
    return servicePacerTable().try_emplace(name).first->second;
}

void resetServicePacers()
{
    servicePacerTable().clear();
}

std::optional<BoundedReply> sendAtPace(const BoundedRequest &request, RequestPacer &pacer, int retries,
                                       const std::function<bool(int ms)> &wait,
                                       const std::function<BoundedReply(const BoundedRequest &)> &send,
                                       const std::function<bool()> &beforeRetry)
{
    for (int attempt = 0;; ++attempt) {
        int ms = pacer.msBeforeNext();
        do {
            if (!wait(ms))
                return std::nullopt;
        } while ((ms = pacer.msBeforeNext()) > 0);
        pacer.noteSent();
        BoundedReply reply = send(request);
        if (!pacer.noteReply(reply) || attempt >= retries || (beforeRetry && !beforeRetry()))
            return reply;
    }
}
