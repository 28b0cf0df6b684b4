#include "common/testregistry.h"

#include "common/scopedtimezone.h"
#include "common/stillpaceclock.h"

#include "model/pacing.h"
#include "net/boundedrequest.h"
#include "net/requestpacer.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <QTest>

namespace {

BoundedReply replyWith(int status, const HttpHeaders &headers)
{
    BoundedReply reply;
    reply.status = status;
    reply.headers = headers;
    return reply;
}

} // namespace

class TestRequestPacer : public QObject
{
    Q_OBJECT

private slots:
    // A published limit becomes a spacing that never exceeds it, with a margin: a fiftieth of
    // the spacing, at least 20 ms, at most a second.
    void spacingOfALimit()
    {
        QCOMPARE(RequestPacer::intervalFor(45), 1334 + 26);       // ip-api
        QCOMPARE(RequestPacer::intervalFor(4), 15000 + 300);      // VirusTotal, public key
        QCOMPARE(RequestPacer::intervalFor(10), 6000 + 120);      // Have I Been Pwned, smallest plan
        QCOMPARE(RequestPacer::intervalFor(1), 60000 + 1000);     // ransomware.live
        QCOMPARE(RequestPacer::intervalFor(3, 1000), 334 + 20);   // Etherscan
        QCOMPARE(RequestPacer::intervalFor(1, 3600000), 3600000 + 1000);
        QCOMPARE(RequestPacer::intervalFor(0), 0);
        QCOMPARE(RequestPacer::paceMarginMs(0), 0);

        RequestPacer pacer(RequestPacer::intervalFor(45));
        QCOMPARE(pacer.msBeforeNext(), 0); // the first request goes at once
        pacer.noteSent();
        const int wait = pacer.msBeforeNext();
        QVERIFY2(wait > 1330 && wait <= 1360, qPrintable(QString::number(wait)));
    }

    // A service that times arrivals, not sends: at most `count` requests in any `periodMs`
    // between their arrivals. The first request takes a little longer on its way (19 ms, less
    // than any margin; ransomware.live saw a few ms) than the next ones: sent exactly one
    // spacing apart, a later one arrives inside the window and is refused. With the margin no
    // request is refused, at every documented pace.
    void paceKeptAtArrival_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("periodMs");
        QTest::addColumn<bool>("withMargin");
        QTest::addColumn<bool>("refusals");
        QTest::newRow("ip-api, 45 a minute") << 45 << 60000 << true << false;
        QTest::newRow("VirusTotal, 4 a minute") << 4 << 60000 << true << false;
        QTest::newRow("Have I Been Pwned, 10 a minute") << 10 << 60000 << true << false;
        QTest::newRow("ransomware.live, 1 a minute") << 1 << 60000 << true << false;
        QTest::newRow("Etherscan, 3 a second") << 3 << 1000 << true << false;
        QTest::newRow("Solana, 40 in 10 s") << 40 << 10000 << true << false;
        // The same service with the bare spacing refuses: the test sees the fault.
        QTest::newRow("ransomware.live, no margin") << 1 << 60000 << false << true;
        QTest::newRow("VirusTotal, no margin") << 4 << 60000 << false << true;
        QTest::newRow("Etherscan, no margin") << 3 << 1000 << false << true;
    }
    void paceKeptAtArrival()
    {
        QFETCH(int, count);
        QFETCH(int, periodMs);
        QFETCH(bool, withMargin);
        QFETCH(bool, refusals);

        const StillPaceClock still;
        const int spacing = withMargin ? RequestPacer::intervalFor(count, periodMs) : (periodMs + count - 1) / count;
        RequestPacer pacer(spacing);
        QList<qint64> accepted;
        int refused = 0;
        int sent = 0;
        const auto service = [&](const BoundedRequest &) {
            const qint64 arrival = Pacing::clockMs() + (sent++ == 0 ? 19 : 0);
            int inWindow = 0;
            for (const qint64 at : std::as_const(accepted))
                inWindow += arrival - at < periodMs ? 1 : 0;
            if (inWindow >= count) {
                ++refused;
                return replyWith(200, {}); // counted, not waited: the spacing alone is tested
            }
            accepted.append(arrival);
            return replyWith(200, {});
        };
        const auto wait = [](int ms) {
            Pacing::waitWithEvents(ms); // the tests' pause scale: the still clock moves by the wait
            return true;
        };
        for (int i = 0; i < 2 * count + 1; ++i)
            QVERIFY(sendAtPace(BoundedRequest(), pacer, 0, wait, service).has_value());
        QCOMPARE(refused > 0, refusals);
    }

    // The limit signals of the answers: what each asks the next request to wait.
    void limitAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<HttpHeaders>("headers");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<int>("waitMs");

        const QByteArray inTwoMinutes = QLocale::c()
                                            .toString(QDateTime::currentDateTimeUtc().addSecs(120),
                                                      QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                                            .toLatin1();
        // ip-api counts its window in whole seconds: "X-Ttl" and one second more.
        QTest::newRow("ip-api, requests left") << 200 << HttpHeaders{{"X-Rl", "44"}, {"X-Ttl", "60"}} << false << 0;
        QTest::newRow("ip-api, none left") << 200 << HttpHeaders{{"X-Rl", "0"}, {"X-Ttl", "37"}} << false << 38000;
        QTest::newRow("ip-api, none left, no X-Ttl") << 200 << HttpHeaders{{"X-Rl", "0"}} << false << 60000;
        QTest::newRow("ip-api, below none") << 200 << HttpHeaders{{"X-Rl", "-1"}, {"X-Ttl", "5"}} << false << 6000;
        // Beyond an int once in milliseconds: capped before it is multiplied.
        QTest::newRow("ip-api, huge X-Ttl") << 200 << HttpHeaders{{"X-Rl", "0"}, {"X-Ttl", "9999999999"}} << false
                                            << 900000;
        QTest::newRow("429 with seconds") << 429 << HttpHeaders{{"Retry-After", "2"}} << true << 2000;
        QTest::newRow("429 with a date") << 429 << HttpHeaders{{"retry-after", inTwoMinutes}} << true << 120000;
        QTest::newRow("429 with a date gone by") << 429 << HttpHeaders{{"Retry-After", "Wed, 01 Jan 2020 00:00:00 GMT"}}
                                                 << true << 0;
        QTest::newRow("429 with X-Ttl") << 429 << HttpHeaders{{"X-Rl", "0"}, {"X-Ttl", "9"}} << true << 10000;
        QTest::newRow("429 naming no wait") << 429 << HttpHeaders{} << true << 60000;
        QTest::newRow("429 with an unreadable wait") << 429 << HttpHeaders{{"Retry-After", "soon"}} << true << 60000;
        QTest::newRow("429 asking for a day") << 429 << HttpHeaders{{"Retry-After", "86400"}} << true << 900000;
        QTest::newRow("429 asking for ages") << 429 << HttpHeaders{{"Retry-After", "99999999999999999"}} << true
                                             << 900000;
        // The larger the ask, the longer the wait: 10^12 s and a number past any integer both
        // wait the cap, never the 60 s of an unreadable header.
        QTest::newRow("429 asking for 10^12 s") << 429 << HttpHeaders{{"Retry-After", "1000000000000"}} << true
                                                << 900000;
        QTest::newRow("429 asking for more than a number holds")
            << 429 << HttpHeaders{{"Retry-After", "184467440737095516160000"}} << true << 900000;
        QTest::newRow("ip-api, X-Ttl of 10^12 s") << 200 << HttpHeaders{{"X-Rl", "0"}, {"X-Ttl", "1000000000000"}}
                                                  << false << 900000;
        QTest::newRow("ip-api, X-Ttl past any number")
            << 200 << HttpHeaders{{"X-Rl", "0"}, {"X-Ttl", "99999999999999999999999"}} << false << 900000;
        QTest::newRow("429, negative wait") << 429 << HttpHeaders{{"Retry-After", "-5"}} << true << 60000;
        QTest::newRow("refused key") << 401 << HttpHeaders{} << false << 0;
    }
    void limitAnswers()
    {
        QFETCH(int, status);
        QFETCH(HttpHeaders, headers);
        QFETCH(bool, retry);
        QFETCH(int, waitMs);

        RequestPacer pacer(0, 60000);
        pacer.noteSent();
        QCOMPARE(pacer.noteReply(replyWith(status, headers)), retry);
        const int wait = pacer.msBeforeNext();
        QVERIFY2(wait <= waitMs && wait >= waitMs - 2000,
                 qPrintable(QStringLiteral("%1 for %2").arg(wait).arg(waitMs)));
    }

    // HTTP dates are UTC from the start. Read as local time and relabelled, a date in the hour
    // that Paris skips in spring did not exist: the wait fell back to a minute, a tile counted
    // as expired.
    void httpDatesUnderParis()
    {
        const ScopedTimeZone paris(ScopedTimeZone::kParis);
        QCOMPARE(httpDate("Sun, 29 Mar 2026 02:30:00 GMT"),
                 QDateTime(QDate(2026, 3, 29), QTime(2, 30), QTimeZone::utc()));
        QCOMPARE(httpDate("  Wed, 21 Oct 2026 07:28:00 GMT "),
                 QDateTime(QDate(2026, 10, 21), QTime(7, 28), QTimeZone::utc()));
        for (const char *bad : {"", "Sun, 29 Mar 2026 02:30:00", "Sun, 31 Feb 2026 02:30:00 GMT",
                                "Sun, 29 Foo 2026 02:30:00 GMT", "1711679400"})
            QVERIFY2(!httpDate(bad).isValid(), bad);

        // A Retry-After in next spring's skipped hour is waited (capped), not replaced by the
        // fallback.
        QDate day(QDate::currentDate().year() + 1, 3, 31);
        while (day.dayOfWeek() != Qt::Sunday)
            day = day.addDays(-1);
        const QByteArray inTheGap = QLocale::c()
                                        .toString(QDateTime(day, QTime(2, 30), QTimeZone::utc()),
                                                  QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                                        .toLatin1();
        RequestPacer pacer(0, 60000);
        QVERIFY(pacer.noteReply(replyWith(429, {{"Retry-After", inTheGap}})));
        QVERIFY2(pacer.msBeforeNext() > 890000, qPrintable(QString::number(pacer.msBeforeNext())));
    }

    // A wait never ends early: when the pause given to the sender ends before the pacer's time
    // (a timer that fired early), the rest is waited before the request goes.
    void waitEndingEarly()
    {
        RequestPacer pacer(0, 60000);
        pacer.noteLimited(60000);
        const qint64 limitedAt = Pacing::clockMs();
        QList<int> waits;
        qint64 sentAt = -1;
        const auto early = [&waits](int ms) {
            waits.append(ms);
            Pacing::waitWithEvents(ms > 200 ? ms - 200 : ms); // the pause scale of the tests: the clock moves on
            return true;
        };
        const auto send = [&sentAt](const BoundedRequest &) {
            sentAt = Pacing::clockMs();
            return replyWith(200, {});
        };
        QVERIFY(sendAtPace(BoundedRequest(), pacer, 3, early, send).has_value());
        QVERIFY2(sentAt - limitedAt >= 60000, qPrintable(QString::number(sentAt - limitedAt)));
        QCOMPARE(waits.size(), 2);
        QVERIFY(waits.at(0) > 59000 && waits.at(1) <= 200 && waits.at(1) > 0);

        // Stopped during the wait: nothing is sent.
        pacer.noteLimited(5000);
        sentAt = -1;
        QVERIFY(!sendAtPace(BoundedRequest(), pacer, 3, [](int) { return false; }, send).has_value());
        QCOMPARE(sentAt, qint64(-1));
    }

    // One pace per service and key, for every run: the same origin and key give the same pacer,
    // another key or host another one.
    void onePacePerServiceAndKey()
    {
        resetServicePacers();
        RequestPacer &vt = servicePacer(QUrl(QStringLiteral("https://www.virustotal.com/api/v3/urls/%1")),
                                        QStringLiteral("key-a"));
        QCOMPARE(&servicePacer(QUrl(QStringLiteral("https://WWW.virustotal.com/api/v3/files/x?y=1")),
                               QStringLiteral("key-a")),
                 &vt);
        QVERIFY(&servicePacer(QUrl(QStringLiteral("https://www.virustotal.com/api/v3/files/x")),
                              QStringLiteral("key-b"))
                != &vt);
        QVERIFY(&servicePacer(QUrl(QStringLiteral("https://www.virustotal.com:8443/api/v3/files/x")),
                              QStringLiteral("key-a"))
                != &vt);
        resetServicePacers();
    }

    // A limit answer the caller recognises in a body (a 200 saying "1 per 1 minute").
    void limitSeenInABody()
    {
        RequestPacer pacer(1000, 65000);
        pacer.noteLimited();
        QVERIFY(pacer.msBeforeNext() > 64000);
        RequestPacer other(1000, 65000);
        other.noteLimited(5000);
        QVERIFY(other.msBeforeNext() > 4000 && other.msBeforeNext() <= 5000);
    }
};

KALVIO_TEST(TestRequestPacer)
#include "tst_requestpacer.moc"
