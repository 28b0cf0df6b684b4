/*
 * Drives sendBoundedRequest, boundedGet and the URL helpers against FakeHttpServer, a server on
 * this thread that records each request and answers from a script set up before the call. Each
 * test builds a BoundedRequest, often through getOf, and gets its BoundedReply back from the call.
 * It then checks the reply's fields (status, error, timedOut, tooLarge, body, bodyBytes,
 * fileFailed) and what the server recorded. Each table-driven slot pairs a _data function, which
 * adds columns and rows, with a test function that fetches the columns by the same names.
 * sameOrigin, redirectAllowed, fillUrlTemplate and fillUrlPlaceholders are checked as plain
 * functions, with no server.
 */
#include "common/fakehttpserver.h"
#include "common/testregistry.h"

#include "net/boundedrequest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a request to the server's base URL plus a path that may carry a query. Only the time-out
// is set, with 10000 ms as the default, so the other fields keep BoundedRequest's defaults (GET
// and the default cap, as defaultCap checks).
BoundedRequest getOf(const FakeHttpServer &server, const QString &path, int timeoutMs = 10000)
{
    BoundedRequest r;
    r.url = QUrl(server.baseUrl() + path);
    r.timeoutMs = timeoutMs;
    return r;
}

} // namespace

class TestBoundedRequest : public QObject
{
    Q_OBJECT

private slots:
    // What goes out: method, path, query, ordinary and key headers, body.
    void sendsWhatIsAsked()
    {
        FakeHttpServer server;
        QVERIFY(server.isListening());
        server.answer(QStringLiteral("/api/items"), FakeHttpResponse::json(R"({"ok":true})"));

        // The %20 in q is checked further down to arrive as a space in the server's parsed query.
        BoundedRequest get = getOf(server, QStringLiteral("/api/items?q=a%20b&n=2"));
        get.headers = {{"User-Agent", "Kalvio-Test/1.0"}};
        get.keyHeaders = {{"x-apikey", "secret"}};
        // bodyBytes counts the 11 bytes of {"ok":true}.
        const BoundedReply got = sendBoundedRequest(get);
        QVERIFY(got.ok());
        QCOMPARE(got.status, 200);
        QCOMPARE(got.body, QByteArray(R"({"ok":true})"));
        QCOMPARE(got.header("content-type"), QByteArray("application/json"));
        QCOMPARE(got.bodyBytes, qint64(11));

        // This is a fresh request, so it carries neither the GET's User-Agent nor its key header;
        // the last check of this slot relies on that.
        BoundedRequest post = getOf(server, QStringLiteral("/api/items"));
        post.method = "POST";
        post.headers = {{"Content-Type", "application/json"}};
        post.body = R"({"data":1})";
        QVERIFY(sendBoundedRequest(post).ok());

        QCOMPARE(server.requests().size(), 2);
        const FakeHttpRequest first = server.requests().at(0);
        QCOMPARE(first.method, QByteArray("GET"));
        QCOMPARE(first.path, QStringLiteral("/api/items"));
        QCOMPARE(first.queryItems().queryItemValue(QStringLiteral("q")), QStringLiteral("a b"));
        QCOMPARE(first.queryItems().queryItemValue(QStringLiteral("n")), QStringLiteral("2"));
        QCOMPARE(first.header("user-agent"), QByteArray("Kalvio-Test/1.0"));
        // Counting User-Agent lines shows that the one set in headers replaces Qt's own instead of
        // being sent beside it.
        int agents = 0;
        for (const auto &header : first.headers)
            agents += header.first.compare("user-agent", Qt::CaseInsensitive) == 0;
        QCOMPARE(agents, 1);
        QCOMPARE(first.header("X-ApiKey"), QByteArray("secret"));
        QVERIFY(first.body.isEmpty());
        const FakeHttpRequest second = server.requests().at(1);
        QCOMPARE(second.method, QByteArray("POST"));
        QCOMPARE(second.header("content-type"), QByteArray("application/json"));
        QCOMPARE(second.body, QByteArray(R"({"data":1})"));
        QVERIFY(!second.hasHeader("x-apikey"));
    }

    // A plain GET adds no header of its own choosing beyond what Qt always sends: the
    // User-Agent is Qt's.
    void plainGetAddsNoHeader()
    {
        FakeHttpServer server;
        server.enqueue(FakeHttpResponse::json("{}"));
        QVERIFY(boundedGet(QUrl(server.baseUrl() + QStringLiteral("/x")), 10000).ok());
        const FakeHttpRequest r = server.requests().value(0);
        QCOMPARE(r.header("user-agent"), QByteArray("Mozilla/5.0"));
        QVERIFY(!r.hasHeader("x-apikey"));
        QVERIFY(!r.hasHeader("authorization"));
        QVERIFY(!r.hasHeader("content-type"));
    }

    void outcomes_data()
    {
        QTest::addColumn<FakeHttpResponse>("response");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<bool>("tooLarge");
        QTest::addColumn<QByteArray>("body");

        // The error column holds ints so that QNetworkReply values fit the table; none and
        // cancelled name two values that several rows share.
        const int none = QNetworkReply::NoError;
        const int cancelled = QNetworkReply::OperationCanceledError;
        FakeHttpResponse late = FakeHttpResponse::text("late");
        // A 50 ms delay is far inside the 10000 ms time-out of its row, so the answer arrives
        // whole.
        late.delayMs = 50;
        // The time-outs leave a loaded machine time to send the request (and the server to take
        // it), and answer well after them.
        const int shortTimeout = 1000;
        FakeHttpResponse tooLate = FakeHttpResponse::text("late");
        // 3 × 1000 = 3000 ms, so the answer starts only after the 1000 ms time-out has given up on
        // the reply.
        tooLate.delayMs = 3 * shortTimeout;
        QTest::newRow("404 keeps its body") << FakeHttpResponse::json(R"({"e":1})", 404) << 10000 << qint64(1000)
                                            << int(QNetworkReply::ContentNotFoundError) << 404 << false
                                            << false << QByteArray(R"({"e":1})");
        QTest::newRow("500") << FakeHttpResponse::text("", 500) << 10000 << qint64(1000)
                             << int(QNetworkReply::InternalServerError) << 500 << false << false << QByteArray();
        QTest::newRow("no answer") << FakeHttpResponse::noAnswer() << shortTimeout << qint64(1000) << cancelled << 0
                                   << true << false << QByteArray();
        QTest::newRow("answer after the time-out")
            << tooLate << shortTimeout << qint64(1000) << cancelled << 0 << true << false << QByteArray();
        QTest::newRow("answer within the time-out")
            << late << 10000 << qint64(1000) << none << 200 << false << false << QByteArray("late");
        // A dropped connection expects RemoteHostClosedError and status 0, and is neither a
        // time-out nor too large.
        QTest::newRow("dropped") << FakeHttpResponse::drop() << 10000 << qint64(1000)
                                 << int(QNetworkReply::RemoteHostClosedError) << 0 << false << false << QByteArray();
        // Exactly 1000 bytes against a cap of 1000 passes, so a body equal to the cap is allowed.
        QTest::newRow("body at the cap") << FakeHttpResponse::text(QByteArray(1000, 'y')) << 10000 << qint64(1000)
                                         << none << 200 << false << false << QByteArray(1000, 'y');
        // 1001 declared bytes against a cap of 1000: status 200 has arrived, yet the reply is
        // cancelled and marked tooLarge without being a time-out.
        QTest::newRow("declared beyond the cap") << FakeHttpResponse::text(QByteArray(1001, 'y')) << 10000
                                                 << qint64(1000) << cancelled << 200 << false << true << QByteArray();
        // Sent without a length: only the bytes received can tell.
        FakeHttpResponse unsized = FakeHttpResponse::text(QByteArray(3 * 1024 * 1024, 'z'));
        // 3 MiB against a 64 KiB cap, with a 5000 ms time-out to receive enough bytes to pass the
        // cap.
        unsized.withLength = false;
        QTest::newRow("received beyond the cap")
            << unsized << 5000 << qint64(64 * 1024) << cancelled << 200 << false << true << QByteArray();
    }

    void outcomes()
    {
        QFETCH(FakeHttpResponse, response);
        QFETCH(int, timeoutMs);
        QFETCH(qint64, cap);
        QFETCH(int, error);
        QFETCH(int, status);
        QFETCH(bool, timedOut);
        QFETCH(bool, tooLarge);
        QFETCH(QByteArray, body);

        FakeHttpServer server;
        server.answer(QStringLiteral("/r"), response);
        BoundedRequest request = getOf(server, QStringLiteral("/r"), timeoutMs);
        request.maxBodyBytes = cap;
        const BoundedReply reply = sendBoundedRequest(request);
        QCOMPARE(reply.errorCode(), error);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.timedOut, timedOut);
        QCOMPARE(reply.tooLarge, tooLarge);
        // ok() is expected to hold exactly when Qt reports no error and the cap was not passed.
        QCOMPARE(reply.ok(), error == QNetworkReply::NoError && !tooLarge);
        // A tooLarge row leaves its body column empty, and the body is then not compared.
        if (!tooLarge)
            QCOMPARE(reply.body, body);
        // Qt sends a request a second time when its connection drops before any answer. The
        // server, on this thread, may not have read a request the time-out gave up on yet.
        QTRY_COMPARE(server.requests().size(), response.mode == FakeHttpResponse::Mode::Drop ? 2 : 1);
    }

    // The default cap is the components' 16 MiB.
    void defaultCap()
    {
        QCOMPARE(BoundedRequest().maxBodyBytes, qint64(16 * 1024 * 1024));
        QCOMPARE(BoundedRequest().method, QByteArray("GET"));
    }

    // Keys stay on their origin; ordinary headers follow; a 303 after a POST goes on as a GET.
    void redirects()
    {
        FakeHttpServer home;
        FakeHttpServer elsewhere;
        // redirect() without a status gives 302, as the check with following turned off sees
        // further down.
        home.answer(QStringLiteral("/start"), FakeHttpResponse::redirect("/same"));
        // This hop answers 307 and points to the other server, so the next request goes to another
        // origin.
        home.answer(QStringLiteral("/same"),
                    FakeHttpResponse::redirect((elsewhere.baseUrl() + QStringLiteral("/other")).toUtf8(), 307));
        elsewhere.answer(QStringLiteral("/other"), FakeHttpResponse::text("arrived"));

        BoundedRequest request = getOf(home, QStringLiteral("/start"));
        request.headers = {{"User-Agent", "Kalvio-Test/1.0"}};
        request.keyHeaders = {{"x-apikey", "secret"}, {"Authorization", "Bearer secret"}};
        const BoundedReply reply = sendBoundedRequest(request);
        QVERIFY(reply.ok());
        QCOMPARE(reply.body, QByteArray("arrived"));
        QCOMPARE(reply.url, QUrl(elsewhere.baseUrl() + QStringLiteral("/other")));
        // home saw only the two hops on its own origin.
        QCOMPARE(home.paths(), (QStringList{QStringLiteral("/start"), QStringLiteral("/same")}));
        // Both key headers go with the first request and with the same-origin hop.
        for (const FakeHttpRequest &r : home.requests()) {
            QCOMPARE(r.header("x-apikey"), QByteArray("secret"));
            QCOMPARE(r.header("authorization"), QByteArray("Bearer secret"));
        }
        // The cross-origin hop gets the ordinary User-Agent but neither key.
        QCOMPARE(elsewhere.requests().size(), 1);
        const FakeHttpRequest away = elsewhere.requests().first();
        QVERIFY(!away.hasHeader("x-apikey"));
        QVERIFY(!away.hasHeader("authorization"));
        QCOMPARE(away.header("user-agent"), QByteArray("Kalvio-Test/1.0"));

        // A 303 after a POST: the follow-up is expected to arrive as a GET with an empty body.
        home.answer(QStringLiteral("/post"), FakeHttpResponse::redirect("/result", 303));
        home.answer(QStringLiteral("/result"), FakeHttpResponse::text("done"));
        BoundedRequest post = getOf(home, QStringLiteral("/post"));
        post.method = "POST";
        post.body = "payload";
        QCOMPARE(sendBoundedRequest(post).body, QByteArray("done"));
        QCOMPARE(home.requests().last().method, QByteArray("GET"));
        QVERIFY(home.requests().last().body.isEmpty());

        // Not followed on demand, and never forever.
        BoundedRequest manual = getOf(home, QStringLiteral("/start"));
        // With following off, the 302 itself is the reply, and its Location header can be read.
        manual.followRedirects = false;
        const BoundedReply stopped = sendBoundedRequest(manual);
        QCOMPARE(stopped.status, 302);
        QCOMPARE(stopped.header("location"), QByteArray("/same"));
        // A redirect to itself: following stops with TooManyRedirectsError.
        home.answer(QStringLiteral("/loop"), FakeHttpResponse::redirect("/loop"));
        const BoundedReply looped = sendBoundedRequest(getOf(home, QStringLiteral("/loop")));
        QCOMPARE(looped.error, QNetworkReply::TooManyRedirectsError);
        QVERIFY(!looped.ok());
    }

    void redirectRules_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("same");
        QTest::addColumn<bool>("allowed");
        // same holds the expected sameOrigin result, and allowed the expected redirectAllowed
        // result.
        QTest::newRow("same host and path") << "https://a.example/x" << "https://a.example/y" << true << true;
        // A written-out 443 equals https's default port, so the origin stays the same.
        QTest::newRow("explicit default port") << "https://a.example/x" << "https://a.example:443/y" << true << true;
        // The case of the host's letters doesn't change the origin.
        QTest::newRow("host case") << "https://A.example/x" << "https://a.EXAMPLE/y" << true << true;
        QTest::newRow("other host") << "https://a.example/x" << "https://b.example/x" << false << true;
        QTest::newRow("other port") << "http://127.0.0.1:8000/x" << "http://127.0.0.1:8001/x" << false << true;
        // Other origin, but moving from http to https is allowed, while the reverse row is not.
        QTest::newRow("http to https") << "http://a.example/x" << "https://a.example/x" << false << true;
        QTest::newRow("https to http") << "https://a.example/x" << "http://a.example/x" << false << false;
        // A file: URL is refused as a redirect target.
        QTest::newRow("to a file") << "https://a.example/x" << "file:///etc/passwd" << false << false;
    }

    void redirectRules()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, same);
        QFETCH(bool, allowed);
        QCOMPARE(sameOrigin(QUrl(from), QUrl(to)), same);
        QCOMPARE(redirectAllowed(QUrl(from), QUrl(to)), allowed);
    }

    void fillTemplate_data()
    {
        QTest::addColumn<QString>("urlTemplate");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("encoded");
        QTest::addColumn<QByteArray>("keep");
        QTest::addColumn<QString>("expected"); // empty: invalid URL

        // Rows with encoded false use UrlValue::Validated and the others UrlValue::Encoded; keep
        // lists bytes left unencoded.
        const QString as = QStringLiteral("https://h.example/asn/%1/peers");
        QTest::newRow("digits") << as << "13335" << false << QByteArray() << "https://h.example/asn/13335/peers";
        // Every %1 is replaced, in the path and in the query alike.
        QTest::newRow("every %1") << "https://h.example/%1?n=%1" << "7" << false << QByteArray() << "https://h.example/7?n=7";
        // /, ? and # are encoded, so the value stays inside one path segment.
        QTest::newRow("segment stays one segment")
            << as << "a/b?c#d" << true << QByteArray() << "https://h.example/asn/a%2Fb%3Fc%23d/peers";
        // @, : and / are encoded, so the value can't add user info, a port or a path; the test
        // function also checks that the host stays h.example.
        QTest::newRow("host cannot change")
            << "https://h.example/%1" << "@evil.example:80/" << true << QByteArray() << "https://h.example/%40evil.example%3A80%2F";
        QTest::newRow("query value stays one value")
            << "https://h.example/q?addr=%1&k=1" << "x&k=2" << true << QByteArray() << "https://h.example/q?addr=x%26k%3D2&k=1";
        // Non-ASCII text is encoded as UTF-8 bytes, so é becomes %C3%A9.
        QTest::newRow("utf-8") << "https://h.example/%1" << "café" << true << QByteArray() << "https://h.example/caf%C3%A9";
        // A value of . or .. would become a path step, and this row and the next one expect an
        // invalid URL; the empty row at the end expects the same.
        QTest::newRow("dot") << "https://h.example/%1" << "." << true << QByteArray() << "";
        QTest::newRow("dot dot") << "https://h.example/a/%1/b" << ".." << true << QByteArray() << "";
        // With : in keep, the colons of ::1 stay literal while / is still encoded, so the ..
        // remains inside the segment.
        QTest::newRow("colons kept") << "https://h.example/ip/%1" << "::1/../x" << true << QByteArray(":")
                                     << "https://h.example/ip/::1%2F..%2Fx";
        QTest::newRow("empty") << "https://h.example/%1" << "" << true << QByteArray() << "";
    }

    void fillTemplate()
    {
        QFETCH(QString, urlTemplate);
        QFETCH(QString, value);
        QFETCH(bool, encoded);
        QFETCH(QByteArray, keep);
        QFETCH(QString, expected);
        // The bool column chooses the UrlValue mode.
        const QUrl url = fillUrlTemplate(urlTemplate, value, encoded ? UrlValue::Encoded : UrlValue::Validated, keep);
        if (expected.isEmpty()) {
            QVERIFY(!url.isValid());
            return;
        }
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
        // Every valid row must leave the host as written in the template.
        QCOMPARE(url.host(), QStringLiteral("h.example"));
    }

    // Several placeholders in one pass: a value never reaches another placeholder, never adds
    // a query item, and placeholders without a value stay as written.
    void fillPlaceholders_data()
    {
        QTest::addColumn<QString>("urlTemplate");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // empty: invalid URL

        // The test function gives values to %C, %1 and %2; %4 gets none.
        const QString api = QStringLiteral("https://h.example/api?chainid=%C&address=%1&offset=%4&apikey=%2");
        // %4 has no value, so it stays as written, and its % is encoded as %25.
        QTest::newRow("plain") << api << "0xab" << "K" << "https://h.example/api?chainid=56&address=0xab&offset=%254&apikey=K";
        // The value %2 is not filled a second time: its % is encoded, giving %252.
        QTest::newRow("value holding another placeholder")
            << api << "%2" << "K" << "https://h.example/api?chainid=56&address=%252&offset=%254&apikey=K";
        // The & and = in the value are encoded, so no second chainid item appears.
        QTest::newRow("value adding a query item")
            << api << "0xabc&chainid=1" << "K" << "https://h.example/api?chainid=56&address=0xabc%26chainid%3D1&offset=%254&apikey=K";
        QTest::newRow("key with reserved characters")
            << api << "0xab" << "a+b/c" << "https://h.example/api?chainid=56&address=0xab&offset=%254&apikey=a%2Bb%2Fc";
        // In this row an empty key still yields k=, whereas the empty row of fillTemplate expects
        // an invalid URL.
        QTest::newRow("every occurrence") << "https://h.example/%1/%1?k=%2" << "x" << "" << "https://h.example/x/x?k=";
        // A .. filling a whole path segment makes the URL invalid here too.
        QTest::newRow("dot dot") << "https://h.example/%1/b" << ".." << "K" << "";
    }

    void fillPlaceholders()
    {
        QFETCH(QString, urlTemplate);
        QFETCH(QString, address);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // Each placeholder is keyed by the character that follows its %.
        const QUrl url = fillUrlPlaceholders(urlTemplate, {{QLatin1Char('C'), QStringLiteral("56")},
                                                           {QLatin1Char('1'), address},
                                                           {QLatin1Char('2'), key}});
        if (expected.isEmpty()) {
            QVERIFY(!url.isValid());
            return;
        }
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    }

    // An invalid URL fails at once without a request.
    void invalidUrl()
    {
        const BoundedReply reply = boundedGet(QUrl(), 1000);
        // No server exists in this slot, so this reply can only come from the check of the URL.
        QCOMPARE(reply.error, QNetworkReply::ProtocolUnknownError);
        QVERIFY(!reply.ok());
    }

    // The body of a success streams into the file; a failure leaves no file behind.
    void saveToFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FakeHttpServer server;
        // A 300 KiB sample, compared byte for byte with the file after the save.
        const QByteArray sample(300 * 1024, 's');
        server.answer(QStringLiteral("/sample"), FakeHttpResponse::text(sample));
        server.answer(QStringLiteral("/missing"), FakeHttpResponse::text("not here", 404));
        server.answer(QStringLiteral("/huge"), FakeHttpResponse::text(QByteArray(200 * 1024, 'h')));

        BoundedRequest request = getOf(server, QStringLiteral("/sample"));
        request.saveToFile = dir.filePath(QStringLiteral("sample.zip"));
        const BoundedReply saved = sendBoundedRequest(request);
        QVERIFY(saved.ok());
        // A saved body is not kept in memory, but bodyBytes still counts it.
        QVERIFY(saved.body.isEmpty());
        QCOMPARE(saved.bodyBytes, qint64(sample.size()));
        QFile file(request.saveToFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), sample);
        file.close();

        request.url = QUrl(server.baseUrl() + QStringLiteral("/missing"));
        request.saveToFile = dir.filePath(QStringLiteral("missing.zip"));
        const BoundedReply missing = sendBoundedRequest(request);
        QCOMPARE(missing.status, 404);
        QCOMPARE(missing.body, QByteArray("not here")); // kept for the error text, not saved
        QVERIFY(!QFile::exists(request.saveToFile));

        request.url = QUrl(server.baseUrl() + QStringLiteral("/huge"));
        request.saveToFile = dir.filePath(QStringLiteral("huge.zip"));
        // A 200 KiB body against a 100 KiB cap.
        request.maxBodyBytes = 100 * 1024;
        QVERIFY(sendBoundedRequest(request).tooLarge);
        // No file remains once the cap is passed.
        QVERIFY(!QFile::exists(request.saveToFile));

        request.url = QUrl(server.baseUrl() + QStringLiteral("/sample"));
        // Restores the default cap. Otherwise the 300 KiB sample would pass the 100 KiB cap left
        // from the step above and end as tooLarge instead of as a file failure.
        request.maxBodyBytes = kDefaultMaxBodyBytes;
        // These folders don't exist inside the temporary dir, so the file can't be opened.
        request.saveToFile = dir.filePath(QStringLiteral("no/such/folder/x.zip"));
        const BoundedReply unwritable = sendBoundedRequest(request);
        QVERIFY(unwritable.fileFailed);
        QVERIFY(!unwritable.ok());
    }

    // The fake server's script: a path's queue, then its standing answer, then the shared
    // queue, then the fallback; a test may act when a request arrives.
    void fakeServerScript()
    {
        FakeHttpServer server;
        // /a gets a one-time queued answer and a standing one, and two answers wait in the shared
        // queue.
        server.enqueue(QStringLiteral("/a"), FakeHttpResponse::text("a1"));
        server.answer(QStringLiteral("/a"), FakeHttpResponse::text("a-always"));
        server.enqueue(FakeHttpResponse::text("any1"));
        server.enqueue(FakeHttpResponse::text("any2"));
        QStringList seen;
        server.onRequest = [&seen](const FakeHttpRequest &r) { seen.append(r.path); };
        auto get = [&server](const char *path) {
            return boundedGet(QUrl(server.baseUrl() + QLatin1String(path)), 10000);
        };
        // /a takes its queued a1. /b has nothing of its own and takes any1. /a then gets its
        // standing answer twice, and /c takes any2. The second /c finds every script used and gets
        // the 404 fallback.
        QCOMPARE(get("/a").body, QByteArray("a1"));
        QCOMPARE(get("/b").body, QByteArray("any1"));
        QCOMPARE(get("/a").body, QByteArray("a-always"));
        QCOMPARE(get("/a").body, QByteArray("a-always"));
        QCOMPARE(get("/c").body, QByteArray("any2"));
        const BoundedReply fallback = get("/c");
        QCOMPARE(fallback.status, 404);
        QCOMPARE(seen, (QStringList{"/a", "/b", "/a", "/a", "/c", "/c"}));
        // paths() records requests in arrival order, matching what onRequest saw.
        QCOMPARE(server.paths(), seen);
    }
};

KALVIO_TEST(TestBoundedRequest)
#include "tst_boundedrequest.moc"
