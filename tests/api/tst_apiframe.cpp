/*
 * Tests the API server's request frame. It first checks pure helpers for role rights, the limit
 * and offset parameters and the list envelope, then runs a live server on a loopback port.
 * ApiTestServer from the fixtures supplies the server, a graph, keys, a project map and a
 * temporary directory. Tests reach the server through call and get, or through RawClient when the
 * exact header bytes matter. The frame checks run in a fixed order: key, db, id, project,
 * database, record, and each failure gets its own status with an empty body. /health and /version
 * sit outside that frame and answer any method.
 */
#include "apifixtures.h"

#include "common/testfiles.h"
#include "common/testregistry.h"

#include "api/apilists.h"
#include "model/sqlprojectstore.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

using Method = QHttpServerRequest::Method;
// Needed so ApiKeyRole can be a QTest column.
Q_DECLARE_METATYPE(ApiKeyRole)

namespace {

// A single node A labelled alpha; the tests find it with db=alpha&id=A.
Graph frameGraph()
{
    Graph g;
    Node n;
    n.id = QStringLiteral("A");
    n.label = QStringLiteral("alpha");
    g.nodes.insert(n.id, n);
    return g;
}

QUrlQuery queryOf(const QString &text)
{
    return QUrlQuery(text);
}

} // namespace

// The server's life, the routes it answers itself and the request frame every API route runs.
class TestApiFrame : public QObject
{
    Q_OBJECT

private slots:
    void roleAllows_data();
    void roleAllows();
    void parseLimit_data();
    void parseLimit();
    void parseOffset_data();
    void parseOffset();
    void listEnvelope_data();
    void listEnvelope();

    void startStopAndRestart();
    void startRefusesATakenPortAndTheNullAddress();
    void healthAndVersionForAnyMethod_data();
    void healthAndVersionForAnyMethod();
    void unmatchedRequestsGetTheBare404_data();
    void unmatchedRequestsGetTheBare404();
    void frameOrder_data();
    void frameOrder();
    void bearerHeader_data();
    void bearerHeader();
    void repeatedAuthorizationHeadersAreRefused();
    void withoutKeyStoreEveryApiRouteIs401();
    void keysMatchTheKeyStoreAsItIsNow();
};

void TestApiFrame::roleAllows_data()
{
    QTest::addColumn<Method>("method");
    QTest::addColumn<ApiKeyRole>("role");
    QTest::addColumn<bool>("allowed");
    // Each row gives the answer for the read, write and admin roles. Each role allows everything
    // the one before it allows and more, and PATCH, HEAD and OPTIONS are refused for every role.
    const struct
    {
        const char *name;
        Method method;
        bool read, write, admin;
    } rows[] = {{"GET", Method::Get, true, true, true},         {"POST", Method::Post, false, true, true},
                {"PUT", Method::Put, false, true, true},         {"DELETE", Method::Delete, false, false, true},
                {"PATCH", Method::Patch, false, false, false},   {"HEAD", Method::Head, false, false, false},
                {"OPTIONS", Method::Options, false, false, false}};
    for (const auto &r : rows) {
        QTest::addRow("%s read", r.name) << r.method << ApiKeyRole::Read << r.read;
        QTest::addRow("%s write", r.name) << r.method << ApiKeyRole::Write << r.write;
        QTest::addRow("%s admin", r.name) << r.method << ApiKeyRole::Admin << r.admin;
    }
}

void TestApiFrame::roleAllows()
{
    QFETCH(Method, method);
    QFETCH(ApiKeyRole, role);
    QFETCH(bool, allowed);
    QCOMPARE(ApiServer::roleAllows(role, method), allowed);
}

void TestApiFrame::parseLimit_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("limit");
    // The limit falls back to 100 when it is absent, empty or not a number. Values below 1 are
    // raised to 1, and values above 500 are cut to 500.
    QTest::newRow("absent") << "" << 100;
    QTest::newRow("empty") << "limit=" << 100;
    QTest::newRow("in range") << "limit=42" << 42;
    QTest::newRow("zero") << "limit=0" << 1;
    QTest::newRow("negative") << "limit=-3" << 1;
    QTest::newRow("above 500") << "limit=1000" << 500;
    QTest::newRow("not a number") << "limit=abc" << 100;
    // A number too large for an int counts as unparsable, so it gives the default 100 and not the
    // 500 cap.
    QTest::newRow("beyond 32 bits") << "limit=99999999999" << 100;
    // Only the first limit item counts.
    QTest::newRow("first of two") << "limit=7&limit=9" << 7;
}

void TestApiFrame::parseLimit()
{
    QFETCH(QString, query);
    QFETCH(int, limit);
    QCOMPARE(ApiServer::parseLimit(queryOf(query), QStringLiteral("limit")), limit);
}

void TestApiFrame::parseOffset_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("offset");
    QTest::newRow("absent") << "" << 0;
    // Negative offsets are raised to 0.
    QTest::newRow("negative") << "offset=-5" << 0;
    QTest::newRow("zero") << "offset=0" << 0;
    QTest::newRow("not a number") << "offset=x" << 0;
    QTest::newRow("plain") << "offset=12" << 12;
    // Unlike the limit, an offset past the int range saturates at 2147483647 instead of falling
    // back to the default.
    QTest::newRow("beyond 32 bits") << "offset=99999999999" << 2147483647;
}

void TestApiFrame::parseOffset()
{
    QFETCH(QString, query);
    QFETCH(int, offset);
    QCOMPARE(ApiServer::parseOffset(queryOf(query)), offset);
}

void TestApiFrame::listEnvelope_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");
    // An offset equal to the total gives an empty page, not an error, with has_more false.
    QTest::newRow("offset at the total")
        << 10 << 5 << R"({"count":0,"has_more":false,"items":[],"limit":5,"maxLimit":500,"offset":10,"total":10})";
    // An offset far past the total is echoed back unchanged while count stays 0.
    QTest::newRow("beyond the total")
        << 5000 << 5 << R"({"count":0,"has_more":false,"items":[],"limit":5,"maxLimit":500,"offset":5000,"total":10})";
    // Offset 3 with limit 5 takes indexes 3 to 7, count 5; since 3+5=8 is below 10, has_more is
    // true.
    QTest::newRow("middle page")
        << 3 << 5
        << R"({"count":5,"has_more":true,"items":["k3","k4","k5","k6","k7"],"limit":5,"maxLimit":500,"offset":3,"total":10})";
    // 8+5=13 passes the total of 10, so the page is cut to k8 and k9 and count is 2.
    QTest::newRow("last page")
        << 8 << 5 << R"({"count":2,"has_more":false,"items":["k8","k9"],"limit":5,"maxLimit":500,"offset":8,"total":10})";
    // Every row reports maxLimit 500, the same cap parseLimit applies.
    QTest::newRow("whole list in one page")
        << 0 << 100
        << R"({"count":10,"has_more":false,"items":["k0","k1","k2","k3","k4","k5","k6","k7","k8","k9"],"limit":100,"maxLimit":500,"offset":0,"total":10})";
}

void TestApiFrame::listEnvelope()
{
    QFETCH(int, offset);
    QFETCH(int, limit);
    QFETCH(QString, expected);
    // The keys are built in reverse, so the pages hold k3..k7 and the rest only if apiSortKeys
    // really sorts them first.
    QStringList keys;
    for (int i = 9; i >= 0; --i)
        keys << QStringLiteral("k%1").arg(i);
    apiSortKeys(keys);
    // apiPage turns total, limit and offset into the half-open range [first, last); the loop
    // copies just that slice.
    const ApiPage page = apiPage(keys.size(), limit, offset);
    QJsonArray items;
    for (qsizetype i = page.first; i < page.last; ++i)
        items.append(keys.at(i));
    // The envelope gets the same numbers as apiPage, so its count and has_more must agree with the
    // slice copied above.
    const QJsonObject envelope = apiListEnvelope(keys.size(), limit, offset, QStringLiteral("items"), items);
    QCOMPARE(QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact)), expected);
}

void TestApiFrame::startStopAndRestart()
{
    ApiServer never;
    QSignalSpy neverStopped(&never, &ApiServer::stopped);
    // stop() on a server that was never started still emits stopped exactly once.
    never.stop();
    QCOMPARE(neverStopped.size(), 1);
    QVERIFY(!never.isListening());

    ApiTestServer api(frameGraph(), false);
    QSignalSpy started(&api.server, &ApiServer::started);
    QSignalSpy stopped(&api.server, &ApiServer::stopped);
    // Port 0 lets the system pick a free port; started carries the address as argument 0 and the
    // port as argument 1.
    QVERIFY(api.server.start(QHostAddress::LocalHost, 0));
    const quint16 first = api.port();
    QVERIFY(first != 0);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.at(0).at(1).value<quint16>(), first);
    QCOMPARE(started.at(0).at(0).value<QHostAddress>(), QHostAddress(QHostAddress::LocalHost));

    // A second start on a listening server counts as a restart. By now stopped and started have
    // each fired twice, and the server still answers /health.
    QVERIFY(api.server.start(QHostAddress::LocalHost, 0));
    QCOMPARE(stopped.size(), 2);
    QCOMPARE(started.size(), 2);
    QCOMPARE(api.call("GET", QStringLiteral("/health")).body, QByteArray("ok"));
    // If the new port differs, the old one must no longer answer; status 0 is what a call returns
    // here when no server replies.
    if (api.port() != first)
        QCOMPARE(apiCall(first, "GET", QStringLiteral("/health")).status, 0);

    api.server.stop();
    QCOMPARE(stopped.size(), 3);
    QVERIFY(!api.server.isListening());
    // After stop, the same call gets no reply at all.
    QCOMPARE(api.call("GET", QStringLiteral("/health")).status, 0);
    // Keys and callbacks survive a stop.
    QVERIFY(api.server.start(QHostAddress::LocalHost, 0));
    QCOMPARE(api.get(QStringLiteral("/api/node?db=alpha&id=A"), api.readKey).status, 200);

    // The destructor emits stopped(), listening or not.
    for (const bool listening : {true, false}) {
        auto server = std::make_unique<ApiServer>();
        // When listening is false, the short-circuit skips start, so that row checks a destructor
        // on an idle server.
        QVERIFY(!listening || server->start(QHostAddress::LocalHost, 0));
        // The spy is made after start, so only the destructor's signal is counted.
        QSignalSpy gone(server.get(), &ApiServer::stopped);
        server.reset();
        QCOMPARE(gone.size(), 1);
    }
}

void TestApiFrame::startRefusesATakenPortAndTheNullAddress()
{
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    ApiServer server;
    QSignalSpy started(&server, &ApiServer::started);
    QSignalSpy stopped(&server, &ApiServer::stopped);
    // Another socket already holds the port, so start fails; it still emits stopped once and never
    // emits started.
    QVERIFY(!server.start(QHostAddress::LocalHost, taken.serverPort()));
    QVERIFY(!server.isListening());
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(started.size(), 0);

    // "localhost" read as an address gives the null address: it must not open every interface.
    QHostAddress hostName;
    // setAddress returns false for a host name and leaves hostName null.
    QVERIFY(!hostName.setAddress(QStringLiteral("localhost")));
    QVERIFY(!server.start(hostName, 0));
    QVERIFY(!server.isListening());
    QCOMPARE(started.size(), 0);
}

void TestApiFrame::healthAndVersionForAnyMethod_data()
{
    QTest::addColumn<QByteArray>("method");
    // The list includes methods that API routes refuse, since these two routes answer every
    // method.
    for (const char *m : {"GET", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"})
        QTest::newRow(m) << QByteArray(m);
}

void TestApiFrame::healthAndVersionForAnyMethod()
{
    QFETCH(QByteArray, method);
    ApiTestServer api;
    const HttpReply health = api.call(method, QStringLiteral("/health"));
    QCOMPARE(health.status, 200);
    QCOMPARE(health.contentType, QByteArray("text/plain"));
    QCOMPARE(health.body, QByteArray("ok"));
    // An invalid Authorization header is sent to /version and ignored there: it still gets 200.
    const HttpReply version = api.call(method, QStringLiteral("/version"), "not a key");
    QCOMPARE(version.status, 200);
    QCOMPARE(version.body, QByteArray("Kalvio API v1"));
}

void TestApiFrame::unmatchedRequestsGetTheBare404_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("target");
    // Even with the admin key, PATCH on a record path matches no route and gets a plain 404 with
    // an empty body.
    QTest::newRow("PATCH on a record route") << QByteArray("PATCH") << "/api/node?db=alpha&id=A";
    // A trailing slash is a different path and is not matched.
    QTest::newRow("trailing slash") << QByteArray("GET") << "/api/node/?db=alpha&id=A";
    QTest::newRow("unknown path") << QByteArray("GET") << "/api/nothing?db=alpha";
}

void TestApiFrame::unmatchedRequestsGetTheBare404()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, target);
    ApiTestServer api(frameGraph());
    const HttpReply reply = api.call(method, target, api.adminKey);
    QCOMPARE(reply.status, 404);
    QVERIFY(reply.body.isEmpty());
}

void TestApiFrame::frameOrder_data()
{
    // Each row fails one step and every later one, so only the order of the checks decides.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("status");
    // A missing key gives 401 even though db=broken would fail later with 500.
    QTest::newRow("no key before everything") << "/api/node?db=broken" << QByteArray() << 401;
    QTest::newRow("unknown key") << "/api/node?db=alpha&id=A" << QByteArray("0123") << 401;
    // A missing db gives 400 before any project lookup.
    QTest::newRow("no db before an unknown project") << "/api/node?id=A" << QByteArray("read") << 400;
    QTest::newRow("db of blanks") << "/api/node?db=%20%20&id=A" << QByteArray("read") << 400;
    QTest::newRow("no id, no db") << "/api/node" << QByteArray("read") << 400;
    // A blank id gives 400 although db=nowhere would give 404, so the id is checked before the
    // project.
    QTest::newRow("id of blanks before the project") << "/api/node?db=nowhere&id=%20" << QByteArray("read") << 400;
    // An unknown project gives 404 before any database is opened.
    QTest::newRow("unknown project before the database") << "/api/node?db=nowhere&id=A" << QByteArray("read") << 404;
    // The project exists but its file cannot be read, giving 500.
    QTest::newRow("unreadable database") << "/api/node?db=broken&id=A" << QByteArray("read") << 500;
    QTest::newRow("unknown record") << "/api/node?db=alpha&id=Z" << QByteArray("read") << 404;
    // db is trimmed before lookup, and the reply names the project "alpha".
    QTest::newRow("db trimmed, found") << "/api/node?db=%20alpha%20&id=A" << QByteArray("read") << 200;
}

void TestApiFrame::frameOrder()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, key);
    QFETCH(int, status);
    ApiTestServer api(frameGraph());
    const QString broken = api.dir.filePath(QStringLiteral("broken.kalvio.db"));
    // A 4096-byte file of 'x' is not a readable database. Mapping it as project broken produces
    // the 500 row.
    QVERIFY(writeTestFile(broken, QByteArray(4096, 'x')));
    api.projects.insert(QStringLiteral("broken"), broken);
    // The row key "read" is replaced by the server's read key; other row keys go out unchanged.
    const HttpReply reply = api.get(target, key == "read" ? api.readKey : key);
    QCOMPARE(reply.status, status);
    // Every failure in the frame gets an empty body typed application/x-empty.
    if (status != 200) {
        QVERIFY(reply.body.isEmpty());
        QCOMPARE(reply.contentType, QByteArray("application/x-empty"));
    } else {
        QCOMPARE(reply.contentType, QByteArray("application/json; charset=utf-8"));
        QCOMPARE(reply.json().value(QStringLiteral("project")).toString(), QStringLiteral("alpha"));
    }
}

void TestApiFrame::bearerHeader_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("status");
    // In bearerHeader, %k becomes the read key, %K the key with its first character changed, and
    // %s its first 63 characters.
    QTest::newRow("scheme in lower case") << QByteArray("bearer %k") << 200;
    QTest::newRow("scheme in capitals") << QByteArray("BEARER %k") << 200;
    // The scheme matches without regard to case, and blanks and tabs around the key are stripped.
    QTest::newRow("blanks and tabs around the key") << QByteArray("Bearer  \t %k \t ") << 200;
    // The scheme must be followed by whitespace.
    QTest::newRow("no blank after the scheme") << QByteArray("Bearer%k") << 401;
    QTest::newRow("basic scheme") << QByteArray("Basic %k") << 401;
    QTest::newRow("scheme and blanks only") << QByteArray("Bearer      ") << 401;
    QTest::newRow("key with one letter changed") << QByteArray("Bearer %K") << 401;
    QTest::newRow("key cut short") << QByteArray("Bearer %s") << 401;
    QTest::newRow("no header") << QByteArray() << 401;
}

void TestApiFrame::bearerHeader()
{
    QFETCH(QByteArray, header);
    QFETCH(int, status);
    ApiTestServer api(frameGraph());
    QByteArray changed = api.readKey;
    // Swaps the first character between 'a' and 'b', so the changed key always differs from the
    // real one.
    changed[0] = changed.at(0) == 'a' ? 'b' : 'a';
    header.replace("%k", api.readKey).replace("%K", changed).replace("%s", api.readKey.left(63));
    RawClient client(api.port());
    // The request is written by hand, so the Authorization header is exactly the row's text, or
    // absent when the row is empty.
    client.send("GET /api/node?db=alpha&id=A HTTP/1.1\r\nHost: x\r\n"
                + (header.isEmpty() ? QByteArray() : "Authorization: " + header + "\r\n") + "\r\n");
    QVERIFY(client.waitForReply());
    QCOMPARE(client.status(), status);
}

void TestApiFrame::repeatedAuthorizationHeadersAreRefused()
{
    ApiTestServer api(frameGraph());
    RawClient client(api.port());
    // Two Authorization headers, each with the valid key, are still refused with 401.
    client.send("GET /api/node?db=alpha&id=A HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + api.readKey
                + "\r\nAuthorization: Bearer " + api.readKey + "\r\n\r\n");
    QVERIFY(client.waitForReply());
    QCOMPARE(client.status(), 401);
}

void TestApiFrame::withoutKeyStoreEveryApiRouteIs401()
{
    ApiTestServer api(frameGraph());
    const QString notADatabase = api.dir.filePath(QStringLiteral("junk.kalvio.db"));
    QVERIFY(writeTestFile(notADatabase, QByteArray(4096, 'j')));
    // ignoreMessage must come before openDb so the expected warning is absorbed; if that warning
    // never appears, the test fails.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ApiServer DB init error: \".+\"$")));
    // openDb on a junk file fails, and from then on the server has no key store.
    QVERIFY(!api.server.openDb(notADatabase));
    QCOMPARE(api.call("GET", QStringLiteral("/health")).body, QByteArray("ok"));
    // The admin key and a junk key are included: with no key store, no key is accepted on any API
    // route, while /health keeps working.
    for (const QByteArray &key : {api.readKey, api.adminKey, QByteArray("x")}) {
        QCOMPARE(api.get(QStringLiteral("/api/node?db=alpha&id=A"), key).status, 401);
        QCOMPARE(api.get(QStringLiteral("/api/projects"), key).status, 401);
    }
}

void TestApiFrame::keysMatchTheKeyStoreAsItIsNow()
{
    // A key renewed in the database (by the configuration dialog) takes effect at once, and
    // the last use of the key is recorded.
    ApiTestServer api(frameGraph());
    // Opens the same database file the server uses, so changes made here are what the server sees
    // on its next request.
    SqlProjectStore store(api.dbPath);
    QVERIFY(store.open());
    // lastUsed is empty before any request and is set after the first accepted one.
    QVERIFY(!store.apiKeyInfo(QString::fromLatin1(api.readKey))->lastUsed);
    QCOMPARE(api.get(QStringLiteral("/api/node?db=alpha&id=A"), api.readKey).status, 200);
    QVERIFY(store.apiKeyInfo(QString::fromLatin1(api.readKey))->lastUsed);

    QVERIFY(store.deleteApiKey(QString::fromLatin1(api.readKey)));
    // Deleting the read key and calling ensureApiKeys creates a new read key. The old key fails at
    // once and the new one works, with no restart.
    QVERIFY(store.ensureApiKeys());
    const QByteArray renewed = store.apiKeyForRole(ApiKeyRole::Read).toLatin1();
    QCOMPARE(api.get(QStringLiteral("/api/node?db=alpha&id=A"), api.readKey).status, 401);
    QCOMPARE(api.get(QStringLiteral("/api/node?db=alpha&id=A"), renewed).status, 200);
}

// Registers the class with the test runner; the moc include is needed because this .cpp declares a
// Q_OBJECT class.
KALVIO_TEST(TestApiFrame)
#include "tst_apiframe.moc"
