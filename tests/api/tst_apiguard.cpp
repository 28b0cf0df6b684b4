#include "apifixtures.h"

#include "common/testregistry.h"

#include <QLoggingCategory>
#include <QTest>

namespace {

Graph guardGraph()
{
    Graph g;
    Node n;
    n.id = QStringLiteral("A");
    g.nodes.insert(n.id, n);
    return g;
}

QStringList capturedLog;

void captureLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    capturedLog.append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message);
}

} // namespace

// The guard ahead of the HTTP layer: bounded heads and bodies, refusals before the body is
// read, closed connections, and keys kept out of the log.
class TestApiGuard : public QObject
{
    Q_OBJECT

private slots:
    void refusedBeforeTheBody_data();
    void refusedBeforeTheBody();
    void refusalReachesAClientStillSending();
    void headBlockOver64KiB();
    void chunkedBodyBeyondTheLimit();
    void expectContinueIsAnsweredOnceTheHeadPasses();
    void requestsWithBodiesKeepTheConnectionInStep();
    void idleConnectionIsClosed();
    void keysNeverReachTheLog();
};

void TestApiGuard::refusedBeforeTheBody_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("status");
    QTest::newRow("unknown key") << QByteArray("GET /api/node?db=alpha&id=A\r\nAuthorization: Bearer feed\r\n"
                                               "Content-Length: 5") << 401;
    QTest::newRow("unknown project") << QByteArray("GET /api/node?db=nowhere&id=A\r\nAuthorization: Bearer %r\r\n"
                                                   "Content-Length: 5") << 404;
    QTest::newRow("10 GB announced") << QByteArray("GET /api/node?db=alpha&id=A\r\nAuthorization: Bearer %r\r\n"
                                                   "Content-Length: 10737418240") << 413;
    QTest::newRow("just over 16 MiB elsewhere") << QByteArray("POST /health\r\nContent-Length: 16777217") << 413;
    QTest::newRow("upgrade") << QByteArray("GET /health\r\nConnection: Upgrade\r\nUpgrade: websocket") << 400;
    QTest::newRow("length not a number") << QByteArray("POST /health\r\nContent-Length: 12abc") << 400;
    QTest::newRow("two lengths") << QByteArray("POST /health\r\nContent-Length: 3\r\nContent-Length: 4") << 400;
    QTest::newRow("length and chunks")
        << QByteArray("POST /health\r\nContent-Length: 3\r\nTransfer-Encoding: chunked") << 400;
}

void TestApiGuard::refusedBeforeTheBody()
{
    QFETCH(QByteArray, head);
    QFETCH(int, status);
    ApiTestServer api(guardGraph());
    head.replace("%r", api.readKey);
    head.insert(head.indexOf("\r\n"), " HTTP/1.1");
    RawClient client(api.port());
    client.send(head + "\r\nHost: x\r\n\r\n");
    QVERIFY(client.waitForClose());
    QCOMPARE(client.status(), status);
    QVERIFY(client.received().contains("\r\nContent-Length: 0\r\n"));
    QVERIFY(client.received().endsWith("\r\n\r\n"));
}

void TestApiGuard::refusalReachesAClientStillSending()
{
    // A client that does not wait for an answer before its body still reads the refusal.
    ApiTestServer api(guardGraph());
    RawClient client(api.port());
    client.send("GET /api/node?db=alpha&id=A HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer feed\r\n"
                "Content-Length: 209715201\r\n\r\n" + QByteArray(8 * 1024 * 1024, 'b'));
    QVERIFY(client.waitForClose());
    QCOMPARE(client.status(), 401);
}

void TestApiGuard::headBlockOver64KiB()
{
    ApiTestServer api;
    RawClient client(api.port());
    client.send("GET /health HTTP/1.1\r\nHost: x\r\nX-Filler: " + QByteArray(64 * 1024, 'f'));
    QVERIFY(client.waitForClose());
    QCOMPARE(client.status(), 431);

    // A head just under the limit is served.
    RawClient under(api.port());
    under.send("GET /health HTTP/1.1\r\nHost: x\r\nX-Filler: " + QByteArray(60 * 1024, 'f') + "\r\n\r\n");
    QVERIFY(under.waitForReply());
    QCOMPARE(under.status(), 200);
}

void TestApiGuard::chunkedBodyBeyondTheLimit()
{
    ApiTestServer api;
    RawClient client(api.port());
    client.send("POST /health HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                "800000\r\n" + QByteArray(0x800000, 'a') + "\r\n800001\r\n");
    QVERIFY(client.waitForClose());
    QCOMPARE(client.status(), 413);

    RawClient small(api.port());
    small.send("POST /health HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"
               "GET /version HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY(small.waitFor([&] { return small.received().contains("Kalvio API v1"); }));
    QVERIFY(!small.closed());
}

void TestApiGuard::expectContinueIsAnsweredOnceTheHeadPasses()
{
    ApiTestServer api(guardGraph());
    RawClient client(api.port());
    client.send("GET /api/node?db=alpha&id=A&fields=id HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + api.readKey
                + "\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n");
    QVERIFY(client.waitFor([&] { return client.received() == "HTTP/1.1 100 Continue\r\n\r\n"; }));
    client.send("body");
    QVERIFY(client.waitFor([&] { return client.received().endsWith(R"({"id":"A"},"project":"alpha","result":"ok"})"); }));
}

void TestApiGuard::requestsWithBodiesKeepTheConnectionInStep()
{
    // The guard counts each body to find where the next request begins, whatever the bytes.
    ApiTestServer api;
    RawClient client(api.port());
    client.send("POST /health HTTP/1.1\r\nHost: x\r\nContent-Length: 23\r\n\r\nGET /x HTTP/1.1\r\n\r\n\r\n\r\n");
    QVERIFY(client.waitForReply());
    QCOMPARE(client.status(), 200);
    client.send("GET /version HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY(client.waitFor([&] { return client.received().endsWith("Kalvio API v1"); }));
    QVERIFY(!client.closed());
}

void TestApiGuard::idleConnectionIsClosed()
{
    ApiTestServer api(Graph(), false);
    ApiConnectionLimits limits;
    limits.idleTimeoutMs = 300;
    limits.headTimeoutMs = 300;
    api.server.setConnectionLimits(limits);
    QVERIFY(api.server.start(QHostAddress::LocalHost, 0));
    RawClient quiet(api.port());
    RawClient partial(api.port());
    partial.send("GET /health HTTP/1.1\r\n");
    QVERIFY(quiet.waitForClose(3000));
    QVERIFY(partial.waitForClose(3000));
    QVERIFY(quiet.received().isEmpty());
    // A head that never ends is told why.
    QCOMPARE(partial.status(), 408);
}

void TestApiGuard::keysNeverReachTheLog()
{
    ApiTestServer api(guardGraph());
    capturedLog.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("qt.httpserver.debug=true\nqt.httpserver*.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    const int ok = api.get(QStringLiteral("/api/node?db=alpha&id=A"), api.readKey).status;
    const int refused = api.get(QStringLiteral("/api/node?db=alpha&id=A"), "0123456789abcdef").status;
    qDebug("after the requests");
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QCOMPARE(ok, 200);
    QCOMPARE(refused, 401);
    QVERIFY(capturedLog.contains(QStringLiteral("default after the requests")));
    for (const QString &line : std::as_const(capturedLog)) {
        QVERIFY2(!line.contains(QString::fromLatin1(api.readKey)), qPrintable(line));
        QVERIFY2(!line.contains(QStringLiteral("0123456789abcdef")), qPrintable(line));
    }
}

KALVIO_TEST(TestApiGuard)
#include "tst_apiguard.moc"
