#include "common/fakehttpserver.h"
#include "common/testregistry.h"

#include "net/boundedrequest.h"
#include "net/requestpacer.h"

#include <QDateTime>
#include <QLocale>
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
    // A published limit becomes a spacing that never exceeds it.
    void spacingOfALimit()
    {
        QCOMPARE(RequestPacer::intervalFor(45), 1334);
        QCOMPARE(RequestPacer::intervalFor(4), 15000);
        QCOMPARE(RequestPacer::intervalFor(10), 6000);
        QCOMPARE(RequestPacer::intervalFor(0), 0);
        QVERIFY(45 * RequestPacer::intervalFor(45) >= 60000);

        RequestPacer pacer(RequestPacer::intervalFor(45));
        QCOMPARE(pacer.msBeforeNext(), 0); // the first request goes at once
        pacer.noteSent();
        const int wait = pacer.msBeforeNext();
        QVERIFY2(wait > 1300 && wait <= 1334, qPrintable(QString::number(wait)));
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
        QTest::newRow("ip-api, requests left") << 200 << HttpHeaders{{"X-Rl", "44"}, {"X-Ttl", "60"}} << false << 0;
        QTest::newRow("ip-api, none left") << 200 << HttpHeaders{{"X-Rl", "0"}, {"X-Ttl", "37"}} << false << 37000;
        QTest::newRow("429 with seconds") << 429 << HttpHeaders{{"Retry-After", "2"}} << true << 2000;
        QTest::newRow("429 with a date") << 429 << HttpHeaders{{"retry-after", inTwoMinutes}} << true << 120000;
        QTest::newRow("429 with X-Ttl") << 429 << HttpHeaders{{"X-Rl", "0"}, {"X-Ttl", "9"}} << true << 9000;
        QTest::newRow("429 naming no wait") << 429 << HttpHeaders{} << true << 60000;
        QTest::newRow("429 asking for a day") << 429 << HttpHeaders{{"Retry-After", "86400"}} << true << 900000;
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

    // Every request names Kalvio, unless the caller names itself.
    void userAgent()
    {
        FakeHttpServer server;
        QVERIFY(server.isListening());
        server.answer(QStringLiteral("/a"), FakeHttpResponse::json("{}"));
        BoundedRequest plain;
        plain.url = QUrl(server.baseUrl() + QStringLiteral("/a"));
        QVERIFY(sendBoundedRequest(plain).ok());
        BoundedRequest own = plain;
        own.headers = {{"user-agent", "KalvioOSM/1.0 (contact: analyst@example.org)"}};
        QVERIFY(sendBoundedRequest(own).ok());

        QCOMPARE(server.requests().size(), 2);
        QVERIFY(kalvioUserAgent().startsWith("Kalvio/"));
        QVERIFY(kalvioUserAgent().size() > 7);
        QCOMPARE(server.requests().at(0).header("User-Agent"), kalvioUserAgent());
        QCOMPARE(server.requests().at(1).header("User-Agent"), QByteArray("KalvioOSM/1.0 (contact: analyst@example.org)"));
        int agents = 0;
        for (const auto &header : server.requests().at(1).headers)
            agents += header.first.compare("user-agent", Qt::CaseInsensitive) == 0;
        QCOMPARE(agents, 1);
    }
};

KALVIO_TEST(TestRequestPacer)
#include "tst_requestpacer.moc"
