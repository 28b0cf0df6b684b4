#pragma once

#include "boundedrequest.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// An HTTP date ("Wed, 21 Oct 2026 07:28:00 GMT", surrounding spaces ignored) in UTC; invalid when
// it does not read. Read as UTC from the start: a time that the local zone skips (the hour a
// clock springs forward) is a time like any other.
QDateTime httpDate(const QByteArray &value);

// What one outside service allows: a least spacing between two requests (its published limit
// with a margin: 45 a minute is 1,334 ms apart, kept as 1,360), and the waits its answers ask for: an HTTP 429 (with
// "Retry-After" when it has one), ip-api's "X-Rl" of 0 with its "X-Ttl", or a limit answer that
// the caller recognises in a body. It only counts, on Pacing's clock: the run waits through
// ComponentRun::sendPaced, so every pause is scaled (Pacing) and ended by Cancel.
class RequestPacer
{
public:
    // `minIntervalMs`: least time from one request's start to the next one's (0: none).
    // `fallbackWaitMs`: the wait after a limit answer that names none.
    explicit RequestPacer(int minIntervalMs = 0, int fallbackWaitMs = 60000);

    // The spacing kept for a limit of `count` requests per `periodMs`: the period shared out
    // (rounded up) and paceMarginMs of it. 0 for no limit.
    static int intervalFor(int count, int periodMs = 60000);
    // The margin kept beyond a service's spacing of `ms`: Kalvio times a pace from its sends, the
    // service from the arrivals, and two requests sent exactly one spacing apart may arrive a
    // few milliseconds closer (ransomware.live refused them at 59.995 s of its minute). A
    // fiftieth of the spacing, at least 20 ms, at most a second; 0 for no spacing.
    static int paceMarginMs(int ms);

    int minIntervalMs() const { return minIntervalMs_; }
    void setMinIntervalMs(int ms) { minIntervalMs_ = ms < 0 ? 0 : ms; }
    int fallbackWaitMs() const { return fallbackWaitMs_; }
    void setFallbackWaitMs(int ms) { fallbackWaitMs_ = ms < 0 ? 0 : ms; }

    // How long, from now, before the next request may start; 0 when it may go at once.
    int msBeforeNext() const;
    // A request starts now; it ends any hold a limit answer asked for (the sender waited it).
    void noteSent();
    // Reads the limit signals of a reply (readLimitHeaders): "X-Rl" 0 makes the next request
    // wait "X-Ttl" and a second more; an HTTP 429 makes it wait "Retry-After" (else that
    // "X-Ttl", else the fallback). True for a 429: the request was not served and may be sent
    // again once msBeforeNext() has passed.
    bool noteReply(const BoundedReply &reply);
    // A limit answer recognised by the caller (a 200 whose body says "1 per 1 minute"): the next
    // request waits `ms`, or the fallback when `ms` <= 0.
    void noteLimited(int ms = 0);

private:
    void holdFor(qint64 ms);

    int minIntervalMs_;
    int fallbackWaitMs_;
    qint64 lastSentMs_ = -1;
    qint64 notBeforeMs_ = 0;
};

// The pace of one outside service for the whole process: one RequestPacer per origin (scheme,
// host, port) of `url` and `key` (the API key the requests carry; empty for a keyless service),
// whatever the component and the run. A wait that a service asked for thus holds for the next
// run and for the other components that ask it with the same key (the four VirusTotal lookups
// share a key's 4 a minute; IP → AS and the geolocation ip-api's 45 a minute), and a run's first
// request keeps its distance from the previous run's last. Each run sets the spacing it keeps
// (setMinIntervalMs) before its first request. The key is kept only as a digest. GUI thread only.
RequestPacer &servicePacer(const QUrl &url, const QString &key = QString());
// Forgets every service's pace: a test's fake server must not inherit the waits of an earlier
// test's server on the same port.
void resetServicePacers();

// One request at the pace of `pacer`: `wait` is given the time before the pacer lets it go (0
// when it may go at once) and says whether to go on; it is asked again for what is left when
// the pacer still holds the request after it (a timer that ended early); `send` sends it. An HTTP 429 sends it again
// once `beforeRetry` (when given) agreed, at most `retries` times; the last 429 is returned.
// Empty when `wait` stopped it: nothing was sent.
std::optional<BoundedReply> sendAtPace(const BoundedRequest &request, RequestPacer &pacer, int retries,
                                       const std::function<bool(int ms)> &wait,
                                       const std::function<BoundedReply(const BoundedRequest &)> &send,
                                       const std::function<bool()> &beforeRetry = {});
