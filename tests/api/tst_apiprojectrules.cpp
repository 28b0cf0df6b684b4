/*
 * Tests how API writes meet the project file. Group changes that would form a cycle are refused
 * without changing any row, and requests for a project whose file was renamed away get 404 without
 * a new file being made. Absent or non-text text fields are stored as empty texts, and writes,
 * reads and the window's saves take turns through ProjectLock on the project's path. Each test
 * builds its own ApiTestServer from plainNodes, so no state carries from one test to the next. The
 * lock tests take the lock as the window would, send requests with QNetworkAccessManager or
 * RawClient, and wait in the event loop to check which replies stay pending until unlock or
 * letReadersIn.
 */
#include "apifixtures.h"

#include "common/projectstorefixture.h"
#include "common/testregistry.h"

#include "model/graphcheck.h"
#include "model/projectlock.h"
#include "model/sqlprojectstore.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>
#include <QUrl>

namespace {

// Each node uses its id as its label, keeps default values for every other field, and the graph
// has no relations.
Graph plainNodes(const QStringList &ids)
{
    Graph g;
    for (const QString &id : ids) {
        Node n;
        n.id = id;
        n.label = id;
        g.nodes.insert(id, n);
    }
    return g;
}

} // namespace

// What the project store's side of the API keeps safe: group cycles refused, a vanished
// project not made again, empty texts stored as texts, the write lock shared with the window's
// saves, and many clients at once.
class TestApiProjectRules : public QObject
{
    Q_OBJECT

private slots:
    void groupCyclesAreRefused_data();
    void groupCyclesAreRefused();
    void vanishedProjectIsNotMadeAgain_data();
    void vanishedProjectIsNotMadeAgain();
    void missingTextsAreEmptyTexts();
    void requestsWaitForTheWindowsSave();
    void otherProjectsPassALockedOne();
    void clientGoneBeforeTheReply();
    void manyClientsAtOnce();
};

void TestApiProjectRules::groupCyclesAreRefused_data()
{
    QTest::addColumn<QStringList>("accepted");
    QTest::addColumn<QString>("refused");
    // Each entry: "id:members" for PUT /api/node?id=<id> {"isGroup":true,"groupMembers":[...]},
    // "id^parent" for PUT /api/node?id=<id> {"parentGroup":"<parent>"}.
    QTest::newRow("two groups") << QStringList{"C:B"} << "B:C";
    // B lists itself among its own members.
    QTest::newRow("itself") << QStringList() << "B:A,B";
    // C holds B and D holds C; letting B hold D would close the loop B, D, C, B.
    QTest::newRow("through a third group") << QStringList{"C:B", "D:C"} << "B:A,D";
    // C holds B, so B may not become C's parent.
    QTest::newRow("parent that the group holds") << QStringList{"C:B"} << "C^B";
    // C holds B and B holds D, so D as C's parent would close C, B, D, C.
    QTest::newRow("parent through a third group") << QStringList{"C:B", "B:D"} << "C^D";
    QTest::newRow("its own parent") << QStringList() << "A^A";
}

void TestApiProjectRules::groupCyclesAreRefused()
{
    QFETCH(QStringList, accepted);
    QFETCH(QString, refused);
    ApiTestServer api(plainNodes({"A", "B", "C", "D"}));
    auto put = [&api](const QString &change) {
        // A '^' marks a parentGroup change, otherwise ':' separates the id from a comma list of
        // members; section(separator, 1) keeps everything after the first separator, so "B:A,D"
        // gives id B and members A and D.
        const QChar separator = change.contains(QLatin1Char('^')) ? QLatin1Char('^') : QLatin1Char(':');
        const QString id = change.section(separator, 0, 0);
        const QString rest = change.section(separator, 1);
        const QJsonObject object = separator == QLatin1Char('^')
            ? QJsonObject{{"parentGroup", rest}}
            : QJsonObject{{"isGroup", true}, {"groupMembers", QJsonArray::fromStringList(rest.split(QLatin1Char(',')))}};
        return api.call("PUT", QStringLiteral("/api/node?db=alpha&id=") + id, api.writeKey,
                        QJsonDocument(object).toJson(QJsonDocument::Compact));
    };
    // Each accepted change must succeed, so the refused change is tested against the groups they
    // built.
    for (const QString &change : std::as_const(accepted))
        QCOMPARE(put(change).status, 200);
    // Rows taken before the refused change; the same rows afterwards show that the refusal wrote
    // nothing.
    const QStringList rows = graphRows(api.dbPath);

    const HttpReply reply = put(refused);
    QCOMPARE(reply.status, 400);
    QVERIFY(reply.body.isEmpty());
    QCOMPARE(graphRows(api.dbPath), rows);

    // What the project holds opens without a cycle.
    SqlProjectStore store(api.dbPath);
    QVERIFY(store.openExisting());
    Graph graph;
    QString error;
    QVERIFY(store.loadGraph(graph, QFileInfo(api.dbPath).absolutePath(), &error));
    // checkGraph lists the problems it finds; an empty list means the stored groups load with no
    // cycle or other fault.
    QCOMPARE(checkGraph(graph), QStringList());
    QVERIFY(store.loadNotes().isEmpty());
}

void TestApiProjectRules::vanishedProjectIsNotMadeAgain_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("body");
    // One row per kind of route; the admin key is used so the key's role cannot be what decides
    // the answer.
    QTest::newRow("list") << QByteArray("GET") << "/api/nodes?db=alpha" << QByteArray();
    QTest::newRow("record") << QByteArray("GET") << "/api/node?db=alpha&id=A" << QByteArray();
    QTest::newRow("types") << QByteArray("GET") << "/api/nodes/types?db=alpha" << QByteArray();
    QTest::newRow("creation") << QByteArray("POST") << "/api/node?db=alpha" << QByteArray(R"({"label":"x"})");
    QTest::newRow("update") << QByteArray("PUT") << "/api/node?db=alpha&id=A" << QByteArray(R"({"label":"x"})");
    QTest::newRow("deletion") << QByteArray("DELETE") << "/api/node?db=alpha&id=A" << QByteArray();
    QTest::newRow("upload") << QByteArray("POST") << "/api/node/media?db=alpha&id=A&filename=f.txt" << QByteArray("data");
}

void TestApiProjectRules::vanishedProjectIsNotMadeAgain()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, target);
    QFETCH(QByteArray, body);
    ApiTestServer api(plainNodes({"A"}));
    // The tab's file renamed behind the window's back.
    const QString projectDir = QFileInfo(api.dbPath).absolutePath();
    // After the rename, dbPath names no file.
    QVERIFY(QFile::rename(api.dbPath, projectDir + "/Renamed.kalvio.db"));
    // The listing is taken after the rename, so any file the request creates shows up as a
    // difference.
    const QStringList before = filesBelow(projectDir);
    QCOMPARE(api.call(method, target, api.adminKey, body).status, 404);
    // The old path is not recreated, and the folder holds exactly the files it held before.
    QVERIFY(!QFileInfo::exists(api.dbPath));
    QCOMPARE(filesBelow(projectDir), before);
}

void TestApiProjectRules::missingTextsAreEmptyTexts()
{
    ApiTestServer api(plainNodes({"A", "B"}));
    // "{}" gives no texts at all and "description":5 gives a number where a text is expected; both
    // creations succeed.
    QCOMPARE(api.call("POST", QStringLiteral("/api/node?db=alpha"), api.writeKey, "{}").status, 201);
    QCOMPARE(api.call("POST", QStringLiteral("/api/node?db=alpha"), api.writeKey, R"({"description":5})").status, 201);
    // quote() shows an empty text as '' and a null as NULL, so these rows tell the two apart.
    QCOMPARE(projectRows(api.dbPath, QStringLiteral("SELECT quote(label), quote(type), quote(description) FROM nodes "
                                               "WHERE id NOT IN ('A','B')")),
             (QStringList{"''|''|''", "''|''|''"}));
    // A relation without a colour of its own is stored as the window stores one: no colour.
    QCOMPARE(api.call("POST", QStringLiteral("/api/edge?db=alpha"), api.writeKey, R"({"src":"A","dst":"B"})").status, 201);
    // A project saved the way the window saves it, with a relation whose colour is unset; the
    // API's stored colour must equal that one, whatever its value.
    Graph windowGraph = plainNodes({"A", "B"});
    Edge unset;
    unset.id = QStringLiteral("w");
    unset.src = QStringLiteral("A");
    unset.dst = QStringLiteral("B");
    windowGraph.edges.insert(unset.id, unset);
    QTemporaryDir dir;
    const QString windowDb = saveTestProject(dir.path(), QStringLiteral("w"), windowGraph);
    QCOMPARE(projectRows(api.dbPath, QStringLiteral("SELECT quote(color) FROM edges")),
             projectRows(windowDb, QStringLiteral("SELECT quote(color) FROM edges")));
    QCOMPARE(projectRows(api.dbPath, QStringLiteral("SELECT quote(label), quote(type) FROM edges")), QStringList{"''|''"});
}

void TestApiProjectRules::requestsWaitForTheWindowsSave()
{
    ApiTestServer api(plainNodes({"A"}));
    // The window saving the project holds its lock: the write waits, and goes through after.
    ProjectLock windowSave(api.dbPath);
    QVERIFY(windowSave.tryLock());
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/node?db=alpha").arg(api.port())));
    request.setRawHeader("Authorization", "Bearer " + api.writeKey);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = manager.post(request, QByteArray(R"({"label":"x"})"));
    // 300 ms leaves the server time to act if it were not waiting; the unfinished reply and the
    // unchanged count of 1 show the write is held.
    QTest::qWait(300);
    QVERIFY(!reply->isFinished());
    QCOMPARE(projectRows(api.dbPath, QStringLiteral("SELECT count(*) FROM nodes")), QStringList{"1"});
    windowSave.unlock();
    // After unlock the write completes within 5 seconds with 201 and adds the second node.
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    QCOMPARE(projectRows(api.dbPath, QStringLiteral("SELECT count(*) FROM nodes")), QStringList{"2"});
    delete reply;

    // A save of the window waits for a write in progress in the same way.
    ProjectLock later(api.dbPath);
    // tryLock(5000) waits up to 5 seconds; getting the lock shows the server let go of it once its
    // write was done.
    QVERIFY(later.tryLock(5000));
}

// While the window holds one project's lock, the requests for another are answered (the key
// store's own project included, whose key use is written once the lock goes); the locked
// project's requests keep their order. Where the holder lets readers in (the file a save as
// leaves), its reads are answered, past a write that waits.
void TestApiProjectRules::otherProjectsPassALockedOne()
{
    ApiTestServer api(plainNodes({"A"}));
    const QString beta = api.addProject(QStringLiteral("beta"), plainNodes({"B"}));
    QNetworkAccessManager manager;
    // Reads the admin key's last_used in alpha's own file, through quote() so that NULL and a text
    // compare differently.
    const auto lastUse = [&api] {
        return projectRows(api.dbPath, QStringLiteral("SELECT quote(last_used) FROM api_keys WHERE key='%1'")
                                           .arg(QString::fromLatin1(api.adminKey)));
    };
    const QStringList unused = lastUse();
    ProjectLock windowSave(api.dbPath);
    QVERIFY(windowSave.tryLock());
    // The two writes on alpha are sent 50 ms apart; the final label "2" shows they ran in the
    // order they were sent.
    QNetworkReply *first = sendApiRequest(manager, api.port(), "PUT", QStringLiteral("/api/node?db=alpha&id=A"),
                                          api.adminKey, R"({"label":"1"})");
    QTest::qWait(50);
    QNetworkReply *second = sendApiRequest(manager, api.port(), "PUT", QStringLiteral("/api/node?db=alpha&id=A"),
                                           api.adminKey, R"({"label":"2"})");
    QTest::qWait(50);
    // Both beta requests finish within 3 seconds while alpha stays locked, and beta then holds 2
    // nodes.
    QCOMPARE(apiCall(api.port(), "GET", QStringLiteral("/api/node?db=beta&id=B"), api.adminKey, {}, 3000).status, 200);
    QCOMPARE(apiCall(api.port(), "POST", QStringLiteral("/api/node?db=beta"), api.adminKey, R"({"label":"x"})", 3000).status, 201);
    QCOMPARE(projectRows(beta, QStringLiteral("SELECT count(*) FROM nodes")), QStringList{"2"});
    // A read of the locked project waits as the writes do.
    QNetworkReply *read = sendApiRequest(manager, api.port(), "GET", QStringLiteral("/api/node?db=alpha&id=A"), api.adminKey);
    QTest::qWait(300);
    QVERIFY(!first->isFinished() && !second->isFinished() && !read->isFinished());
    // The key's use is not yet recorded, because it goes into the locked file.
    QCOMPARE(lastUse(), unused);

    // The holder writes nothing more: the read is answered from the file, the writes wait.
    windowSave.letReadersIn();
    QVERIFY(QTest::qWaitFor([read] { return read->isFinished(); }, 3000));
    QCOMPARE(apiReplyOf(read).json().value(QStringLiteral("node")).toObject().value(QStringLiteral("label")).toString(),
             QStringLiteral("A"));
    QCOMPARE(apiCall(api.port(), "GET", QStringLiteral("/api/nodes?db=alpha"), api.adminKey, {}, 3000).status, 200);
    QTest::qWait(100);
    QVERIFY(!first->isFinished() && !second->isFinished());

    windowSave.unlock();
    QVERIFY(QTest::qWaitFor([&] { return first->isFinished() && second->isFinished(); }, 5000));
    QCOMPARE(apiReplyOf(first).status, 200);
    QCOMPARE(apiReplyOf(second).status, 200);
    QCOMPARE(projectRows(api.dbPath, QStringLiteral("SELECT label FROM nodes WHERE id='A'")), QStringList{"2"});
    // The key's use is written some time after the lock goes, so it is polled rather than read
    // once.
    QVERIFY(QTest::qWaitFor([&] { return lastUse() != unused; }, 5000));
    for (QNetworkReply *reply : {first, second, read})
        delete reply;
}

void TestApiProjectRules::clientGoneBeforeTheReply()
{
    // The client closes while its write waits, and the server is stopped meanwhile: the write
    // is made and the window told, no reply is sent anywhere.
    ApiTestServer api(plainNodes({"A"}));
    int told = 0;
    // told counts the change-listener calls; exactly one call means the window heard of the write
    // once.
    api.server.setChangeListener([&told](const QString &, const ApiEdit &) { ++told; });
    ProjectLock windowSave(api.dbPath);
    QVERIFY(windowSave.tryLock());
    {
        // The client goes out of scope, closing its connection, before the lock is released.
        RawClient client(api.port());
        const QByteArray body = R"({"label":"x"})";
        client.send("POST /api/node?db=alpha HTTP/1.1\r\nHost: t\r\nAuthorization: Bearer " + api.writeKey
                    + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QTest::qWait(100);
    }
    // The server is stopped while the write is still waiting on the lock; unlocking afterwards
    // lets the write go ahead anyway.
    api.server.stop();
    windowSave.unlock();
    QVERIFY(QTest::qWaitFor([&told] { return told == 1; }, 5000));
    QCOMPARE(projectRows(api.dbPath, QStringLiteral("SELECT count(*) FROM nodes")), QStringList{"2"});
}

void TestApiProjectRules::manyClientsAtOnce()
{
    constexpr int kNodes = 20;
    QStringList ids;
    for (int i = 0; i < kNodes; ++i)
        ids << QStringLiteral("n%1").arg(i);
    Graph graph = plainNodes(ids);
    for (int i = 0; i < kNodes; ++i) {
        Edge e;
        e.id = QStringLiteral("e%1").arg(i);
        e.src = ids.at(i);
        // The relations form a ring: e19 runs from n19 back to n0 because (19 + 1) % 20 is 0.
        e.dst = ids.at((i + 1) % kNodes);
        graph.edges.insert(e.id, e);
    }
    ApiTestServer api(graph);
    // Mixed requests all sent at once, over the manager's parallel connections: reads, writes
    // of attributes, creations, updates and deletions of distinct records.
    QNetworkAccessManager manager;
    QList<QNetworkReply *> replies;
    QHash<QNetworkReply *, int> expected;
    auto send = [&](const QByteArray &method, const QString &target, const QByteArray &body, int status) {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(api.port()).arg(target)));
        request.setRawHeader("Authorization", "Bearer " + api.adminKey);
        QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
        replies << reply;
        expected.insert(reply, status);
    };
    int created = 0;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < kNodes; ++i) {
            const QString id = ids.at(i);
            // (round + i) % 5 rotates the kinds of request over the nodes. In each round 4 of the
            // 20 nodes fall on each case, so 6 rounds give 24 creations and 24 attribute writes.
            switch ((round + i) % 5) {
            case 0: send("GET", QStringLiteral("/api/node?db=alpha&id=") + id, {}, 200); break;
            case 1:
                // The name r<round> differs in each round, so nodes 1, 6, 11 and 16, which reach
                // this case in rounds 0 and 5, get two separate attributes.
                send("POST", QStringLiteral("/api/node/attribute?db=alpha&id=") + id,
                     QStringLiteral(R"({"name":"r%1","value":%1})").arg(round).toUtf8(), 200);
                break;
            case 2:
                send("POST", QStringLiteral("/api/node?db=alpha"), R"({"label":"new"})", 201);
                ++created;
                break;
            case 3: send("PUT", QStringLiteral("/api/node?db=alpha&id=") + id, R"({"label":"changed"})", 200); break;
            default: send("GET", QStringLiteral("/api/nodes?db=alpha&limit=5"), {}, 200); break;
            }
        }
    }
    // Deleting the 10 even relations leaves 10, which is kNodes / 2.
    for (int i = 0; i < kNodes; i += 2)
        send("DELETE", QStringLiteral("/api/edge?db=alpha&id=e%1").arg(i), {}, 200);
    QVERIFY(QTest::qWaitFor([&replies] {
        return std::all_of(replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); });
    }, 60000));
    int attributes = 0;
    for (QNetworkReply *reply : std::as_const(replies)) {
        // Each reply's status is checked against the status recorded for that reply when it was
        // sent.
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), expected.value(reply));
        if (reply->url().path() == QLatin1String("/api/node/attribute"))
            ++attributes;
        reply->deleteLater();
    }

    SqlProjectStore store(api.dbPath);
    QVERIFY(store.openExisting());
    Graph after;
    QString error;
    QVERIFY(store.loadGraph(after, QFileInfo(api.dbPath).absolutePath(), &error));
    QCOMPARE(checkGraph(after), QStringList());
    // 20 starting nodes plus the 24 created ones.
    QCOMPARE(after.nodes.size(), kNodes + created);
    QCOMPARE(after.edges.size(), kNodes / 2);
    int stored = 0;
    for (const Node &n : std::as_const(after.nodes))
        stored += int(n.attrs.size());
    // No node starts with attributes and created nodes get none, so the stored total must equal
    // the 24 attribute writes.
    QCOMPARE(stored, attributes);
}

KALVIO_TEST(TestApiProjectRules)
#include "tst_apiprojectrules.moc"
