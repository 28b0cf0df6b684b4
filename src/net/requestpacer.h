#pragma once

#include "boundedrequest.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>

#include <functional>
#include <optional>

// The User-Agent of every outside request: "Kalvio/<version>". Qt's default names a browser,
// which several services' terms forbid; BoundedRequest sends this one unless the caller gives
// another.
QByteArray kalvioUserAgent();

// An HTTP date ("Wed, 21 Oct 2026 07:28:00 GMT", surrounding spaces ignored) in UTC; invalid when
// it does not read.
QDateTime httpDate(const QByteArray &value);

// The wait that a reply's "Retry-After" asks for (delta-seconds or an HTTP date), in
// milliseconds; -1 when the header is absent or unreadable.
int retryAfterMs(const BoundedReply &reply);

// What one outside service allows a run: a least spacing between two requests (its published
// limit: 45 a minute is 1,334 ms apart), and the waits its answers ask for: an HTTP 429 (with
// "Retry-After" when it has one), ip-api's "X-Rl" of 0 with its "X-Ttl", or a limit answer that
// the caller recognises in a body. It only counts: the run waits through ComponentRun::sendPaced,
// so every pause is scaled (Pacing) and ended by Cancel.
class RequestPacer
{
public:
    // `minIntervalMs`: least time from one request's start to the next one's (0: none).
    // `fallbackWaitMs`: the wait after a limit answer that names none.
    explicit RequestPacer(int minIntervalMs = 0, int fallbackWaitMs = 60000);

    // The spacing of a limit of `count` requests per `periodMs` (rounded up).
    static int intervalFor(int count, int periodMs = 60000);

    int minIntervalMs() const { return minIntervalMs_; }
    void setMinIntervalMs(int ms) { minIntervalMs_ = ms < 0 ? 0 : ms; }
    int fallbackWaitMs() const { return fallbackWaitMs_; }

    // How long, from now, before the next request may start; 0 when it may go at once.
    int msBeforeNext() const;
    // A request starts now; it ends any hold a limit answer asked for.
    void noteSent();
    // Reads the limit signals of a reply: "X-Rl" 0 makes the next request wait "X-Ttl" seconds;
    // an HTTP 429 makes it wait "Retry-After" (else "X-Ttl", else the fallback). True for a 429:
    // the request was not served and may be sent again once msBeforeNext() has passed.
    bool noteReply(const BoundedReply &reply);
    // A limit answer recognised by the caller (a 200 whose body says "1 per 1 minute"): the next
    // request waits `ms`, or the fallback when `ms` <= 0.
    void noteLimited(int ms = 0);
    // The wait the last limit answer asked for, in milliseconds (0 before any).
    int lastLimitWaitMs() const { return lastLimitWaitMs_; }

private:
    qint64 now() const;
    void holdFor(qint64 ms);

    int minIntervalMs_;
    int fallbackWaitMs_;
    QElapsedTimer clock_;
    qint64 lastSentMs_ = -1;
    qint64 notBeforeMs_ = 0;
    int lastLimitWaitMs_ = 0;
};

// One request at the pace of `pacer`: `wait` is given the time before the pacer lets it go (0
// when it may go at once) and says whether to go on; `send` sends it. An HTTP 429 sends it again
// once `beforeRetry` (when given) agreed, at most `retries` times; the last 429 is returned.
// Empty when `wait` stopped it: nothing was sent.
std::optional<BoundedReply> sendAtPace(const BoundedRequest &request, RequestPacer &pacer, int retries,
                                       const std::function<bool(int ms)> &wait,
                                       const std::function<BoundedReply(const BoundedRequest &)> &send,
                                       const std::function<bool()> &beforeRetry = {});
