#include "common/fakehttpserver.h"
#include "common/testregistry.h"

#include "net/requestfailure.h"

#include <QTest>

class TestRequestFailure : public QObject
{
    Q_OBJECT

private slots:
    // What a user reads for each answer of a service: the cause in French, then the service's
    // own message; the key of the URL's query never shows, even when the service echoes it.
    void httpAnswers_data()
    {
        QTest::addColumn<FakeHttpResponse>("response");
        QTest::addColumn<QString>("expected");

        QTest::newRow("VirusTotal refused key")
            << FakeHttpResponse::json(R"({"error":{"code":"WrongCredentialsError","message":"Wrong API key"}})", 401)
            << QStringLiteral("Clé API refusée par le service (HTTP 401) — Wrong API key");
        // A 403 is the service refusing the client (a User-Agent it blocks, a plan without the
        // right), not necessarily the key: its own words say which.
        QTest::newRow("forbidden, empty body")
            << FakeHttpResponse::text("", 403) << QStringLiteral("Requête refusée par le service (HTTP 403)");
        QTest::newRow("forbidden, plain text")
            << FakeHttpResponse::text("error code: 1010\n", 403)
            << QStringLiteral("Requête refusée par le service (HTTP 403) — error code: 1010");
        QTest::newRow("forbidden, JSON")
            << FakeHttpResponse::json(R"({"statusCode":403,"message":"Forbidden - no user agent has been specified"})", 403)
            << QStringLiteral("Requête refusée par le service (HTTP 403) — Forbidden - no user agent has been specified");
        QTest::newRow("quota")
            << FakeHttpResponse::json(R"({"error":{"code":"QuotaExceededError","message":"Quota exceeded"}})", 429)
            << QStringLiteral("Quota du service dépassé, réessayez plus tard (HTTP 429) — Quota exceeded");
        QTest::newRow("not found")
            << FakeHttpResponse::json(R"({"error":{"message":"Resource not found"}})", 404)
            << QStringLiteral("Introuvable auprès du service (HTTP 404) — Resource not found");
        QTest::newRow("Etherscan result beside status 0")
            << FakeHttpResponse::json(R"({"status":"0","message":"NOTOK","result":"Max rate limit reached"})", 503)
            << QStringLiteral("Erreur du service (HTTP 503), réessayez plus tard — Max rate limit reached");
        QTest::newRow("plain message")
            << FakeHttpResponse::json(R"({"message":"invalid query"})", 400)
            << QStringLiteral("Requête refusée par le service (HTTP 400) — invalid query");
        QTest::newRow("error page")
            << FakeHttpResponse::typed("text/html", "<html><body>Bad gateway</body></html>", 502)
            << QStringLiteral("Erreur du service (HTTP 502), réessayez plus tard");
        QTest::newRow("key echoed")
            << FakeHttpResponse::json(R"({"error":"key s3cr3tKEY is not valid"})", 401)
            << QStringLiteral("Clé API refusée par le service (HTTP 401) — key •••• is not valid");
        QTest::newRow("success") << FakeHttpResponse::json(R"({"ok":1})") << QString();
    }

    void httpAnswers()
    {
        QFETCH(FakeHttpResponse, response);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.answer(QStringLiteral("/v2/api"), response);
        BoundedRequest request;
        request.url = QUrl(server.baseUrl() + QStringLiteral("/v2/api?module=account&apikey=s3cr3tKEY"));
        request.timeoutMs = 10000;
        const QString text = requestFailureText(request, sendBoundedRequest(request));
        QCOMPARE(text, expected);
        QVERIFY(!text.contains(QLatin1String("s3cr3tKEY")));
    }

    // The components' words: Qt's error number, whatever the service said in the body, and the
    // reply's own text without the URL's path and query, nor the request's keys.
    void componentWording_data()
    {
        QTest::addColumn<FakeHttpResponse>("response");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("expected");
        const auto code = [](QNetworkReply::NetworkError e) { return QStringLiteral("Réseau: %1").arg(int(e)); };
        QTest::newRow("404") << FakeHttpResponse::json(R"({"error":{"message":"Resource not found"}})", 404) << 10000
                             << qint64(0) << code(QNetworkReply::ContentNotFoundError);
        QTest::newRow("429") << FakeHttpResponse::json(R"({"error":"quota"})", 429) << 10000 << qint64(0)
                             << code(QNetworkReply::UnknownContentError);
        QTest::newRow("500") << FakeHttpResponse::text("boom", 500) << 10000 << qint64(0)
                             << code(QNetworkReply::InternalServerError);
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
        server.answer(QStringLiteral("/rpc/t0k3nPATH"), response);
        BoundedRequest request;
        request.url = QUrl(server.baseUrl() + QStringLiteral("/rpc/t0k3nPATH?api-key=s3cr3tKEY&q=1"));
        request.keyHeaders = {{"x-api-key", "headerSecret"}};
        request.timeoutMs = timeoutMs;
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

        BoundedReply echoed;
        echoed.error = QNetworkReply::UnknownContentError;
        echoed.errorString = QStringLiteral("headerSecret refused at %1").arg(request.url.toString());
        QCOMPARE(replyErrorText(request, echoed), QStringLiteral("•••• refused at %1").arg(server.baseUrl()));
    }

    // A time-out and a closed port through the network; the other causes as Qt reports them.
    void networkCauses()
    {
        FakeHttpServer server;
        server.answer(QStringLiteral("/slow"), FakeHttpResponse::noAnswer());
        BoundedRequest slow;
        slow.url = QUrl(server.baseUrl() + QStringLiteral("/slow"));
        slow.timeoutMs = 100;
        QVERIFY(requestFailureText(slow, sendBoundedRequest(slow)).startsWith(QStringLiteral("Le service n'a pas répondu à temps")));

        quint16 closedPort = 0;
        {
            FakeHttpServer gone;
            closedPort = gone.port();
        }
        BoundedRequest refused;
        refused.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort));
        refused.keyHeaders = {{"x-apikey", "headerSecret"}};
        QVERIFY(requestFailureText(refused, sendBoundedRequest(refused)).startsWith(QStringLiteral("Service injoignable")));

        const QList<QPair<QNetworkReply::NetworkError, QString>> causes{
            {QNetworkReply::HostNotFoundError, QStringLiteral("Service introuvable (nom d'hôte inconnu)")},
            {QNetworkReply::SslHandshakeFailedError, QStringLiteral("Connexion sécurisée (TLS) au service impossible")},
            {QNetworkReply::InsecureRedirectError, QStringLiteral("Redirection du service refusée")},
            {QNetworkReply::ProtocolUnknownError, QStringLiteral("Adresse du service invalide")},
        };
        for (const auto &[error, start] : causes) {
            BoundedReply reply;
            reply.error = error;
            // Qt's own text quotes the URL, key included: never shown.
            reply.errorString = QStringLiteral("Error transferring http://h/?apikey=s3cr3tKEY");
            const QString text = requestFailureText(refused, reply);
            QVERIFY2(text.startsWith(start), qPrintable(text));
            QVERIFY(!text.contains(QLatin1String("s3cr3tKEY")));
        }
        BoundedReply capped;
        capped.tooLarge = true;
        capped.error = QNetworkReply::OperationCanceledError;
        QCOMPARE(requestFailureText(refused, capped), QStringLiteral("Réponse trop volumineuse"));
        // A secret of a key header is masked too.
        BoundedReply echoed;
        echoed.status = 401;
        echoed.error = QNetworkReply::AuthenticationRequiredError;
        echoed.body = R"({"message":"headerSecret refused"})";
        QCOMPARE(requestFailureText(refused, echoed),
                 QStringLiteral("Clé API refusée par le service (HTTP 401) — •••• refused"));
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
