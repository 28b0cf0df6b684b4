/*
 * Checks, for each write route listed in kRoutes, which refusal a request meets first and that a
 * refused request leaves the project as it was. It also checks that a key used on a refused
 * request is still recorded as used. order_data expands every route into rows for no key, the
 * read, write and admin keys, a blank or unknown db, and a blank id. order runs refused rows
 * against one shared server made in initTestCase, and successful rows against a fresh server.
 * refusedRequestsStillStampTheKey writes raw heads, so that refusals made before the body arrives
 * can be checked against the key's lastUsed stamp.
 */
#include "apifixtures.h"

#include "common/projectstorefixture.h"
#include "common/testregistry.h"

#include "model/sqlprojectstore.h"

#include <QFileInfo>
#include <QTest>

namespace {

// Nodes A and B joined by edge e1, so every id named in kRoutes exists.
Graph smallGraph()
{
    Graph g;
    for (const char *id : {"A", "B"}) {
        Node n;
        n.id = QString::fromLatin1(id);
        g.nodes.insert(n.id, n);
    }
    Edge e;
    e.id = QStringLiteral("e1");
    e.src = QStringLiteral("A");
    e.dst = QStringLiteral("B");
    g.edges.insert(e.id, e);
    return g;
}

// One write route: its method, a path ending in ? or & so that db= can be appended, the body to
// send, and the status it answers on success with a permitted key.
struct WriteRoute
{
    const char *method;
    const char *path;   // with its own query items, without "db"
    const char *body;
    int success;
};

// The node media upload is listed here too, so the same checks on key, db and id order apply to
// it.
const WriteRoute kRoutes[] = {
    {"POST", "/api/node?", "{}", 201},
    {"POST", "/api/edge?", R"({"src":"A","dst":"B"})", 201},
    {"POST", "/api/node/attribute?id=A&", R"({"name":"k"})", 200},
    {"POST", "/api/edge/attribute?id=e1&", R"({"name":"k"})", 200},
    {"POST", "/api/node/media?id=A&filename=f.txt&", "bytes", 200},
    {"PUT", "/api/node?id=A&", R"({"label":"x"})", 200},
    {"PUT", "/api/edge?id=e1&", R"({"label":"x"})", 200},
    {"DELETE", "/api/edge?id=e1&", "", 200},
    {"DELETE", "/api/node?id=A&", "", 200},
};

} // namespace

// The frame of the write routes: the order of the checks for each method, and a refused
// request that leaves the project as it was.
class TestApiWriteFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void order_data();
    void order();
    void refusedRequestsStillStampTheKey_data();
    void refusedRequestsStillStampTheKey();

private:
    // Server shared by all refused rows; it can be reused because a refusal never changes it.
    // Successful rows get a fresh project each time.
    std::unique_ptr<ApiTestServer> refusals_;
};

void TestApiWriteFrame::initTestCase()
{
    refusals_ = std::make_unique<ApiTestServer>(smallGraph());
}

void TestApiWriteFrame::order_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("status");
    for (const WriteRoute &r : kRoutes) {
        const QString path = QString::fromLatin1(r.path);
        const QString target = path + QStringLiteral("db=alpha");
        // The write key may not delete: DELETE with it expects 403, while every other route
        // succeeds with it.
        const bool del = qstrcmp(r.method, "DELETE") == 0;
        auto row = [&](const char *what, const QString &t, const char *key, int status) {
            QTest::addRow("%s %s %s", r.method, r.path, what) << QByteArray(r.method) << t << QByteArray(r.body)
                                                               << QString::fromLatin1(key) << status;
        };
        row("no key", target, "", 401);
        row("read key", target, "read", 403);
        row("write key", target, "write", del ? 403 : r.success);
        row("admin key", target, "admin", r.success);
        // db= followed by an encoded blank counts as no db and gets 400, even with the admin key.
        row("no db", path + QStringLiteral("db=%20"), "admin", 400);
        row("unknown project", path + QStringLiteral("db=beta"), "admin", 404);
        // The id is blanked and db points at the unknown project beta, so the 400 for the id must
        // come before the 404 for the project.
        if (path.contains(QLatin1String("id=")))
            row("blank id", QString(path).replace(QRegularExpression(QStringLiteral("id=[^&]+")), QStringLiteral("id=%20")) + QStringLiteral("db=beta"), "admin", 400);
    }
}

void TestApiWriteFrame::order()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, target);
    QFETCH(QByteArray, body);
    QFETCH(QString, key);
    QFETCH(int, status);
    // Any status below 300 counts as success.
    const bool success = status < 300;
    std::unique_ptr<ApiTestServer> fresh;
    ApiTestServer *api = refusals_.get();
    if (success) {
        fresh = std::make_unique<ApiTestServer>(smallGraph());
        api = fresh.get();
    }
    const QByteArray sent = key == QLatin1String("read") ? api->readKey
                            : key == QLatin1String("write") ? api->writeKey
                            : key == QLatin1String("admin") ? api->adminKey : QByteArray();
    const QStringList before = graphRows(api->dbPath);
    const HttpReply reply = api->call(method, target, sent, body);
    QCOMPARE(reply.status, status);
    if (!success) {
        QVERIFY(reply.body.isEmpty());
        QCOMPARE(graphRows(api->dbPath), before);
        // A refusal must not even create the .staging folder that the media route writes into.
        QVERIFY(!QFileInfo::exists(QFileInfo(api->dbPath).absolutePath() + QStringLiteral("/.staging")));
    } else {
        // A success must change the project's rows.
        QVERIFY(graphRows(api->dbPath) != before);
    }
}

void TestApiWriteFrame::refusedRequestsStillStampTheKey_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    // A request that announces a body is judged from its head, before the body comes.
    QTest::newRow("DELETE, write key") << QByteArray("DELETE /api/node?db=alpha&id=A") << "write" << QByteArray() << 403;
    QTest::newRow("DELETE with a body, write key")
        << QByteArray("DELETE /api/edge?db=alpha&id=e1") << "write" << QByteArray("{}") << 403;
    QTest::newRow("POST with a body, read key") << QByteArray("POST /api/node?db=alpha") << "read" << QByteArray("{}") << 403;
    QTest::newRow("PUT with a body, read key")
        << QByteArray("PUT /api/node?db=alpha&id=A") << "read" << QByteArray(R"({"label":"x"})") << 403;
    QTest::newRow("upload, read key") << QByteArray("POST /api/node/media?db=alpha&id=A") << "read" << QByteArray("bytes") << 403;
    QTest::newRow("unknown project with a body") << QByteArray("POST /api/node?db=beta") << "admin" << QByteArray("{}") << 404;
    // Announced, never sent.
    QTest::newRow("upload too large") << QByteArray("POST /api/node/media?db=alpha&id=A") << "write" << QByteArray() << 413;
}

void TestApiWriteFrame::refusedRequestsStillStampTheKey()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, key);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    ApiTestServer api(smallGraph());
    const QByteArray sent = key == QLatin1String("read") ? api.readKey : key == QLatin1String("write") ? api.writeKey : api.adminKey;
    // A separate store on the same database reads the key's record directly.
    SqlProjectStore store(api.dbPath);
    QVERIFY(store.open());
    // The key starts out never used, so any stamp seen later comes from this request.
    QVERIFY(!store.apiKeyInfo(QString::fromLatin1(sent))->lastUsed);
    // The too-large row announces the limit plus one and sends no body; every other row announces
    // its body's true length.
    const QByteArray length = status == 413 ? QByteArray("209715201") : QByteArray::number(body.size());
    RawClient client(api.port());
    client.send(head + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + sent + "\r\nContent-Length: " + length + "\r\n\r\n" + body);
    QVERIFY(client.waitForReply());
    QCOMPARE(client.status(), status);
    // Polls, because the stamp may be written after the reply has gone out.
    QTRY_VERIFY(store.apiKeyInfo(QString::fromLatin1(sent))->lastUsed);
}

KALVIO_TEST(TestApiWriteFrame)
#include "tst_apiwriteframe.moc"
