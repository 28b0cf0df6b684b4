/*
 * Checks the wording of request failures. networkErrorText reduces a reply to a "Réseau:" line
 * with Qt's error number. replyErrorText keeps Qt's message but strips the URL's path and query
 * and the request's key values. serviceRefusalText turns a refusal message found in a successful
 * answer into a French sentence chosen by the message's content.
 */
#include "common/fakehttpserver.h"
#include "common/testregistry.h"

#include "net/requestfailure.h"

#include <QTest>

class TestRequestFailure : public QObject
{
    Q_OBJECT

private slots:
    // The components' words: Qt's error number, whatever the service said in the body, and the
    // reply's own text without the URL's path and query, nor the request's keys.
    void componentWording_data()
    {
        QTest::addColumn<FakeHttpResponse>("response");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("expected");
        // Builds the expected line from a Qt error value, for example ContentNotFoundError for the
        // 404 row.
        const auto code = [](QNetworkReply::NetworkError e) { return QStringLiteral("Réseau: %1").arg(int(e)); };
        QTest::newRow("404") << FakeHttpResponse::json(R"({"error":{"message":"Resource not found"}})", 404) << 10000
                             << qint64(0) << code(QNetworkReply::ContentNotFoundError);
        // For 429 the row expects UnknownContentError.
        QTest::newRow("429") << FakeHttpResponse::json(R"({"error":"quota"})", 429) << 10000 << qint64(0)
                             << code(QNetworkReply::UnknownContentError);
        QTest::newRow("500") << FakeHttpResponse::text("boom", 500) << 10000 << qint64(0)
                             << code(QNetworkReply::InternalServerError);
        // A time-out and a passed cap both end as a cancelled reply, so both rows expect the same
        // number.
        QTest::newRow("time-out") << FakeHttpResponse::noAnswer() << 100 << qint64(0) << QStringLiteral("Réseau: 5");
        QTest::newRow("past the cap") << FakeHttpResponse::json(QByteArray(64, 'x')) << 10000 << qint64(16)
                                      << QStringLiteral("Réseau: 5");
    }

    void componentWording()
    {
        QFETCH(FakeHttpResponse, response);
        QFETCH(int, timeoutMs);
        QFETCH(qint64, cap);
        QFETCH(QString, expected);
        FakeHttpServer server;
        // The path and the query carry marker strings, so the check below can show that neither
        // reaches the text.
        server.answer(QStringLiteral("/rpc/t0k3nPATH"), response);
        BoundedRequest request;
        request.url = QUrl(server.baseUrl() + QStringLiteral("/rpc/t0k3nPATH?api-key=s3cr3tKEY&q=1"));
        request.keyHeaders = {{"x-api-key", "headerSecret"}};
        request.timeoutMs = timeoutMs;
        // A cap of 0 in the row keeps the default cap.
        if (cap > 0)
            request.maxBodyBytes = cap;
        const BoundedReply reply = sendBoundedRequest(request);
        QCOMPARE(networkErrorText(reply), expected);

        const QString text = replyErrorText(request, reply);
        QVERIFY2(!text.contains(QLatin1String("t0k3nPATH")) && !text.contains(QLatin1String("s3cr3tKEY")),
                 qPrintable(text));
        // Qt's words stay, the service's origin among them.
        if (reply.status >= 400)
            QVERIFY2(text.contains(server.baseUrl()) && text.contains(QLatin1String("server replied")), qPrintable(text));

        // A made-up reply whose message repeats the header key and the full URL. The expected text
        // masks the key as •••• and cuts the URL down to the server's base.
        BoundedReply echoed;
        echoed.error = QNetworkReply::UnknownContentError;
        echoed.errorString = QStringLiteral("headerSecret refused at %1").arg(request.url.toString());
        QCOMPARE(replyErrorText(request, echoed), QStringLiteral("•••• refused at %1").arg(server.baseUrl()));
    }

    // Refusals that a service wraps in a successful answer (Etherscan "NOTOK").
    void refusals_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("key") << QStringLiteral("Invalid API Key (#err2)|x")
                             << QStringLiteral("Clé API refusée par le service — Invalid API Key (#err2)|x");
        QTest::newRow("rate") << QStringLiteral("Max rate limit reached")
                              << QStringLiteral("Quota du service dépassé, réessayez plus tard — Max rate limit reached");
        QTest::newRow("other") << QStringLiteral("Error! Invalid address format")
                               << QStringLiteral("Requête refusée par le service — Error! Invalid address format");
        QTest::newRow("bare") << QStringLiteral("NOTOK") << QStringLiteral("Requête refusée par le service — NOTOK");
        // Cut to 300 characters: an emoji the cut would part is left out whole.
        QTest::newRow("long, emoji at the cut") << QString(298, QLatin1Char('x')) + QStringLiteral("😀 tail")
                                                << QStringLiteral("Requête refusée par le service — ") + QString(298, QLatin1Char('x'))
                                                       + QChar(0x2026);
    }

    void refusals()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(serviceRefusalText(message), expected);
    }
};

KALVIO_TEST(TestRequestFailure)
#include "tst_requestfailure.moc"
