/*
 * Tests single-record reads of nodes, relations and medias, and the list of open projects,
 * comparing whole bodies and content types. recordGraph gives one node with a media whose file
 * exists, a second node and a relation between them. Each records row builds a fresh server in its
 * own temporary directory. projects sets the provider's list and sends each kind of key, or none,
 * and mediaByDigestInAnyCase looks a media up by its digest in upper case.
 */
#include "apifixtures.h"

#include "common/testfiles.h"
#include "common/testregistry.h"

#include <QDir>
#include <QTest>

namespace {

// A node with a media whose file exists (so the save stores its digest), a second node and
// a relation between them.
Graph recordGraph(const QString &dir)
{
    Graph g;
    Node a;
    a.id = QStringLiteral("A");
    a.label = QStringLiteral("évent");
    a.type = QStringLiteral("IP");
    a.attrs = {{QStringLiteral("r1"), QStringLiteral("port"), QStringLiteral("443")}};
    Media m;
    m.name = QStringLiteral("rapport");
    m.file = QDir(dir).filePath(QStringLiteral("rapport.txt"));
    writeTestFile(m.file, QByteArrayLiteral("contenu du rapport"));
    a.medias = {m};
    g.nodes.insert(a.id, a);
    Node b;
    b.id = QStringLiteral("B");
    g.nodes.insert(b.id, b);
    Edge e;
    e.id = QStringLiteral("e1");
    e.src = QStringLiteral("A");
    e.dst = QStringLiteral("B");
    e.label = QStringLiteral("résout");
    e.attrs = {{QStringLiteral("x1"), QStringLiteral("seen"), QStringLiteral("2")}};
    g.edges.insert(e.id, e);
    return g;
}

} // namespace

// The single-record reads and the list of open projects, over loopback.
class TestApiRecords : public QObject
{
    Q_OBJECT

private slots:
    void projects_data();
    void projects();
    void records_data();
    void records();
    void mediaByDigestInAnyCase();
};

void TestApiRecords::projects_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("provider");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The provider's list as it is, path included, for every key.
    const QByteArray listed = R"({"projects":[{"file":"alpha.kalvio.db","key":"alpha","path":"/p/alpha.kalvio.db"},)"
                              R"({"file":"","key":"","path":""}],"result":"ok"})";
    QTest::newRow("read key, no role rule") << "read" << true << 200 << listed;
    QTest::newRow("write key") << "write" << true << 200 << listed;
    QTest::newRow("admin key") << "admin" << true << 200 << listed;
    // A missing or unknown key gives 401 with an empty body.
    QTest::newRow("no key") << "" << true << 401 << QByteArray();
    QTest::newRow("unknown key") << "feed" << true << 401 << QByteArray();
    QTest::newRow("no provider") << "read" << false << 500 << QByteArray();
}

void TestApiRecords::projects()
{
    QFETCH(QString, key);
    QFETCH(bool, provider);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    ApiTestServer api;
    api.listed = QJsonArray{QJsonObject{{"key", "alpha"}, {"file", "alpha.kalvio.db"}, {"path", "/p/alpha.kalvio.db"}},
                            QJsonObject{{"key", ""}, {"file", ""}, {"path", ""}}};
    // With the provider cleared, the projects route answers 500.
    if (!provider)
        api.server.setProjectsProvider({});
    // Row names "read", "write" and "admin" map to the server's keys; any other text is sent as
    // the key itself.
    const QByteArray sent = key == "read" ? api.readKey : key == "write" ? api.writeKey : key == "admin" ? api.adminKey : key.toLatin1();
    const HttpReply reply = api.get(QStringLiteral("/api/projects"), sent);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.body, body);
}

void TestApiRecords::records_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("node, selected fields")
        << "/api/node?db=alpha&id=A&fields=label,attrs,type" << 200
        << QByteArray(R"({"node":{"attrs":{"port":"443"},"label":"évent","type":"IP"},"project":"alpha","result":"ok"})");
    // The id is trimmed before the lookup.
    QTest::newRow("node id trimmed") << "/api/node?db=alpha&id=%20B%20&fields=id" << 200
                                     << QByteArray(R"({"node":{"id":"B"},"project":"alpha","result":"ok"})");
    // Ids are compared with case, so "a" does not find A.
    QTest::newRow("node id in other case") << "/api/node?db=alpha&id=a" << 404 << QByteArray();
    QTest::newRow("relation id on the node route") << "/api/node?db=alpha&id=e1" << 404 << QByteArray();
    // A relation read with no fields gives every member, with values for those the graph never
    // set, such as colour, width and direction.
    QTest::newRow("relation, whole form")
        << "/api/edge?db=alpha&id=e1" << 200
        << QByteArray(R"({"edge":{"attrs":{"seen":"2"},"color":"#ff000000","description":"","dir":"directed",)"
                      R"("dst":"B","hypothesis":false,"id":"e1","label":"résout","showLabel":true,"src":"A",)"
                      R"("type":"","validity":{},"visible":true,"width":1.8},"project":"alpha","result":"ok"})");
    QTest::newRow("relation missing") << "/api/edge?db=alpha&id=A" << 404 << QByteArray();
    // A blank digest is a bad request, while a digest that is well formed but unknown is not
    // found.
    QTest::newRow("media without sha") << "/api/media?db=alpha&sha=%20" << 400 << QByteArray();
    QTest::newRow("media unknown digest") << "/api/media?db=alpha&sha=00" << 404 << QByteArray();
}

void TestApiRecords::records()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QTemporaryDir files;
    ApiTestServer api(recordGraph(files.path()));
    const HttpReply reply = api.get(target, api.readKey);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.body, body);
    // Error replies have an empty body and the application/x-empty content type.
    QCOMPARE(reply.contentType,
             QByteArray(status == 200 ? "application/json; charset=utf-8" : "application/x-empty"));
}

void TestApiRecords::mediaByDigestInAnyCase()
{
    QTemporaryDir files;
    ApiTestServer api(recordGraph(files.path()));
    const QString sha = sha256Hex(QByteArrayLiteral("contenu du rapport"));
    // The digest in upper case still finds the media; the reply gives it back in sha256Hex's lower
    // case.
    const HttpReply reply = api.get(QStringLiteral("/api/media?db=alpha&sha=") + sha.toUpper(), api.readKey);
    QCOMPARE(reply.status, 200);
    const QJsonObject media = reply.json().value(QStringLiteral("media")).toObject();
    QCOMPARE(media.value(QStringLiteral("node_id")).toString(), QStringLiteral("A"));
    QCOMPARE(media.value(QStringLiteral("name")).toString(), QStringLiteral("rapport"));
    QCOMPARE(media.value(QStringLiteral("sha256")).toString(), sha);
    // The path points into node A's medias folder inside the project, not to the file first
    // written.
    QVERIFY(media.value(QStringLiteral("path")).toString().endsWith(QStringLiteral("nodes/A/medias/rapport.txt")));
    QVERIFY(!media.contains(QStringLiteral("date")));

    const HttpReply selected =
        api.get(QStringLiteral("/api/media?db=alpha&fields=node_id&sha=") + sha, api.readKey);
    // fields may come before sha, and only node_id is returned.
    QCOMPARE(selected.body, QByteArray(R"({"media":{"node_id":"A"},"project":"alpha","result":"ok"})"));
}

KALVIO_TEST(TestApiRecords)
#include "tst_apirecords.moc"
