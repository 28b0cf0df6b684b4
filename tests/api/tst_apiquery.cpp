/*
 * Checks that the server decodes query values exactly once and takes '+' as a plus sign.
 * queryGraph makes nodes whose ids, labels, types and attribute texts hold '&', '%', '/', '+', ','
 * and spaces, plus a "p q" node that a plus-as-space reading would match by mistake. rawGet sends
 * each target unchanged over RawClient, and idsOf collects ids from whichever reply shape a route
 * returns. One shared server answers the data rows, and the upload test builds its own because it
 * writes.
 */
#include "apifixtures.h"

#include "common/testregistry.h"

#include <QTest>

#include <memory>

namespace {

Graph queryGraph()
{
    Graph g;
    auto add = [&g](const char *id, const char *label, const char *type) {
        Node n;
        n.id = QString::fromUtf8(id);
        n.label = QString::fromUtf8(label);
        n.type = QString::fromUtf8(type);
        g.nodes.insert(n.id, n);
        // The pointer is used at once, before the next insert, to set attrs on the stored node.
        return &g.nodes[n.id];
    };
    // The attribute's name is "p+q" and its value "x y & z%", which the attribute row must match
    // exactly.
    add("AT&T 100%", "AT&T 100%", "a/b")->attrs = {{QStringLiteral("r1"), QStringLiteral("p+q"), QStringLiteral("x y & z%")}};
    add("a/b", "a/b", "IP");
    add("p+q", "p+q", "IP");
    // What "p+q" would read as, were a plus taken for a space.
    add("p q", "p q", "IP");
    // The type holds the three characters "%2F" as text; only a query sending %252F reaches it.
    add("c,d", "c,d", "a%2Fb");
    return g;
}

// The target sent as it stands, not normalised by a URL class on the way.
HttpReply rawGet(const ApiTestServer &api, const QByteArray &target)
{
    RawClient client(api.port());
    client.send("GET " + target + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + api.readKey + "\r\n\r\n");
    // Waits for a reply; value(0) gives a default HttpReply if none came.
    client.waitFor([&] { return !client.replies().isEmpty(); });
    return client.replies().value(0);
}

QStringList idsOf(const HttpReply &reply)
{
    QStringList ids;
    const QJsonObject json = reply.json();
    // Ids come from "ids", "nodes" or "node" depending on the route, and are sorted so the order
    // of the reply does not matter.
    for (const QJsonValue &id : json.value(QStringLiteral("ids")).toArray())
        ids.append(id.toString());
    for (const QJsonValue &node : json.value(QStringLiteral("nodes")).toArray())
        ids.append(node.toObject().value(QStringLiteral("id")).toString());
    if (json.contains(QStringLiteral("node")))
        ids.append(json.value(QStringLiteral("node")).toObject().value(QStringLiteral("id")).toString());
    ids.sort();
    return ids;
}

} // namespace

// Query values read in full: percent-decoded, and "+" kept as a plus sign.
class TestApiQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { api_ = std::make_unique<ApiTestServer>(queryGraph()); }
    void cleanupTestCase() { api_.reset(); }
    void valuesAreDecodedInFull_data();
    void valuesAreDecodedInFull();
    void uploadTextsAreStoredDecoded();

private:
    std::unique_ptr<ApiTestServer> api_;
};

void TestApiQuery::valuesAreDecodedInFull_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("label with & and %") << QByteArray("/api/nodes/by-label?db=alpha&label=AT%26T%20100%25")
                                        << QStringList{"AT&T 100%"};
    QTest::newRow("label with a slash") << QByteArray("/api/nodes/by-label?db=alpha&label=a%2Fb") << QStringList{"a/b"};
    QTest::newRow("label with a plus") << QByteArray("/api/nodes/by-label?db=alpha&label=p%2Bq") << QStringList{"p+q"};
    QTest::newRow("+ is a plus") << QByteArray("/api/nodes/by-label?db=alpha&label=p+q") << QStringList{"p+q"};
    QTest::newRow("%20 is a space") << QByteArray("/api/nodes/by-label?db=alpha&label=p%20q") << QStringList{"p q"};
    QTest::newRow("label with a comma") << QByteArray("/api/nodes/by-label?db=alpha&label=c%2Cd") << QStringList{"c,d"};
    // The type matches without regard to case, so "A/B" finds the node typed "a/b".
    QTest::newRow("type with a slash") << QByteArray("/api/nodes/by-type?db=alpha&type=A%2FB&fields=id")
                                       << QStringList{"AT&T 100%"};
    // %25 decodes to '%', leaving "a%2Fb", which is not decoded a second time.
    QTest::newRow("type holding an escape, decoded once")
        << QByteArray("/api/nodes/by-type?db=alpha&type=a%252Fb&fields=id") << QStringList{"c,d"};
    QTest::newRow("attribute name and value")
        << QByteArray("/api/nodes/by-attr?db=alpha&attr=p+q&value=x%20y%20%26%20z%25&fields=id") << QStringList{"AT&T 100%"};
    QTest::newRow("record id") << QByteArray("/api/node?db=alpha&id=AT%26T%20100%25&fields=id") << QStringList{"AT&T 100%"};
    QTest::newRow("record id with a plus") << QByteArray("/api/node?db=alpha&id=p%2Bq&fields=id") << QStringList{"p+q"};
    QTest::newRow("record id with a plus as sent") << QByteArray("/api/node?db=alpha&id=p+q&fields=id") << QStringList{"p+q"};
}

void TestApiQuery::valuesAreDecodedInFull()
{
    QFETCH(QByteArray, target);
    QFETCH(QStringList, ids);
    const HttpReply reply = rawGet(*api_, target);
    QCOMPARE(reply.status, 200);
    QCOMPARE(idsOf(reply), ids);
}

void TestApiQuery::uploadTextsAreStoredDecoded()
{
    ApiTestServer api(queryGraph());
    RawClient client(api.port());
    // name "50%25+off" becomes "50%+off", and in author both %2B and the raw '+' become plus
    // signs, giving "++1".
    client.send("POST /api/node/media?db=alpha&id=a%2Fb&filename=n.txt&name=50%25+off&desc=50%25%20a%2Fb+c%26d"
                "&tags=t%2Cu&author=J%C3%A9r%C3%B4me+%2B1 HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer "
                + api.writeKey + "\r\nContent-Length: 4\r\n\r\nnote");
    QVERIFY(client.waitFor([&] { return !client.replies().isEmpty(); }));
    QCOMPARE(client.replies().at(0).status, 200);

    // The comma in fields is sent as %2C and decoded before fields is split into id and medias.
    const HttpReply read = rawGet(api, "/api/node?db=alpha&id=a%2Fb&fields=id%2Cmedias");
    QCOMPARE(read.status, 200);
    const QJsonObject node = read.json().value(QStringLiteral("node")).toObject();
    QCOMPARE(node.value(QStringLiteral("id")).toString(), QStringLiteral("a/b"));
    const QJsonObject media = node.value(QStringLiteral("medias")).toArray().at(0).toObject();
    QCOMPARE(media.value(QStringLiteral("name")).toString(), QStringLiteral("50%+off"));
    QCOMPARE(media.value(QStringLiteral("description")).toString(), QStringLiteral("50% a/b+c&d"));
    QCOMPARE(media.value(QStringLiteral("tags")).toString(), QStringLiteral("t,u"));
    QCOMPARE(media.value(QStringLiteral("author")).toString(), QStringLiteral("Jérôme++1"));
}

KALVIO_TEST(TestApiQuery)
#include "tst_apiquery.moc"
