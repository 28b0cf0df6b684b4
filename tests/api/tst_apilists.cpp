/*
 * Checks the API's list and query routes against one small fixed graph by comparing whole reply
 * bodies byte for byte. The helpers build nodes, relations and medias, and each media's file is
 * written to a temporary directory. listGraph puts them together once, and initTestCase gives that
 * graph to a shared ApiTestServer that every data row queries with the read key. envelope rebuilds
 * the expected list reply, so each row only states its items, counts and paging. frenchCollation
 * sets the default locale around two requests, and emptyProject starts its own server with no
 * graph.
 */
#include "apifixtures.h"

#include "common/testfiles.h"
#include "common/testregistry.h"

#include <QDir>
#include <QMap>
#include <QTest>

namespace {

// Builds a node from its four fields; attrs defaults to none, which the two bare nodes c and d
// rely on.
Node node(const QString &id, const QString &label, const QString &type, const QList<Attribute> &attrs = {})
{
    Node n;
    n.id = id;
    n.label = label;
    n.type = type;
    n.attrs = attrs;
    return n;
}

Edge edge(const QString &id, const QString &src, const QString &dst, const QString &label, const QString &type,
          EdgeDirection dir, const QList<Attribute> &attrs)
{
    Edge e;
    e.id = id;
    e.src = src;
    e.dst = dst;
    e.label = label;
    e.type = type;
    e.direction = dir;
    e.attrs = attrs;
    return e;
}

// Writes the content to <dir>/<name>.txt before returning, so the file exists and the medias rows
// can expect sha256Hex of that same content.
Media media(const QString &dir, const QString &name, const QByteArray &content)
{
    Media m;
    m.name = name;
    m.file = QDir(dir).filePath(name + QStringLiteral(".txt"));
    writeTestFile(m.file, content);
    return m;
}

// Ids B, a, b, c, d (code-point order); types IP, ip, " IP ", empty and blank; medias on B
// (two) and a (one); two relations.
Graph listGraph(const QString &files)
{
    Graph g;
    // b holds two values under the same name ip_address, so that name appears once in the names
    // list, and the attribute rows can find b by its second value.
    Node b = node("b", "Paris", "IP", {{"", "ip_address", "one"}, {"", "ip_address", "two"}});
    // The name " ref " keeps its blanks and the value "end " keeps a trailing blank: the name list
    // shows "ref" trimmed, while queries must match both texts exactly as stored.
    Node B = node("B", "PARIS", "ip", {{"", " ref ", "v"}, {"", "val", "end "}});
    B.medias = {media(files, "m1", "first"), media(files, "m2", "second")};
    Node a = node("a", "Lyon", " IP ", {{"", "IP_Address", "one"}});
    a.medias = {media(files, "m0", "zero")};
    // c has an empty type and d a blank one, and both are left out of the node type list.
    for (const Node &n : {b, B, a, node("c", "x", ""), node("d", "y", "   ")})
        g.nodes.insert(n.id, n);
    // e1 and e2 have types that differ only in case, and both appear in the relation type list; e2
    // has an empty attribute name and two port values, only the first of which matches.
    g.edges.insert("e1", edge("e1", "b", "B", "lien", "RESOUT", EdgeDirection::None,
                              {{"", " ref ", "x"}, {"", "port", "443"}}));
    g.edges.insert("e2", edge("e2", "a", "b", "autre", "resout", EdgeDirection::Directed,
                              {{"", "", "vide"}, {"", "port", "80"}, {"", "port", "8080"}}));
    return g;
}

// The reply of a list: members in ascending key order, the array written as given.
QByteArray envelope(const char *array, const QByteArray &items, int count, int total, int offset = 0,
                    int limit = 100)
{
    // QMap sorts keys by code point, so the array's member falls where its name sorts
    // ("attributes" first, "types" after "total"). has_more is offset + count < total: offset 1,
    // count 2 and total 5 give 3 < 5, true.
    const QMap<QString, QByteArray> members{{"count", QByteArray::number(count)},
                                            {"has_more", offset + count < total ? "true" : "false"},
                                            {"limit", QByteArray::number(limit)},
                                            {"maxLimit", "500"},
                                            {QString::fromLatin1(array), "[" + items + "]"},
                                            {"offset", QByteArray::number(offset)},
                                            {"project", "\"alpha\""},
                                            {"result", "\"ok\""},
                                            {"total", QByteArray::number(total)}};
    QByteArrayList parts;
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        parts << "\"" + it.key().toLatin1() + "\":" + it.value();
    // Members are joined with commas and no spaces, which matches the server's compact JSON.
    return "{" + parts.join(',') + "}";
}

} // namespace

// The list routes: paged lists, type and attribute names, queries by type, attribute and label.
class TestApiLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lists_data();
    void lists();
    void frenchCollation();
    void emptyProject();

private:
    // Declared before api_, so it is destroyed after the server, and the media files outlive every
    // request.
    QTemporaryDir files_;
    std::unique_ptr<ApiTestServer> api_;
};

void TestApiLists::initTestCase()
{
    // Built once; every row of lists and frenchCollation reads this same graph, and no test in
    // this class writes to it.
    api_ = std::make_unique<ApiTestServer>(listGraph(files_.path()));
}

void TestApiLists::lists_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The expected digests are hashed from the same bytes that media() wrote.
    const QString sha1 = sha256Hex("first"), sha2 = sha256Hex("second"), sha0 = sha256Hex("zero");
    const QByteArray nodeB = R"({"id":"B","label":"PARIS","type":"ip"})";
    const QByteArray nodeb = R"({"id":"b","label":"Paris","type":"IP"})";
    const QByteArray nodea = R"({"id":"a","label":"Lyon","type":" IP "})";

    // Nodes are listed by id in code-point order, B, a, b, c, d, so the uppercase B comes first.
    QTest::newRow("nodes") << "/api/nodes?db=alpha" << 200
                           << envelope("nodes", nodeB + "," + nodea + "," + nodeb + R"(,{"id":"c","label":"x","type":""},{"id":"d","label":"y","type":"   "})", 5, 5);
    // Offset 1 skips B and limit 2 keeps a and b; has_more is true because 1 + 2 < 5.
    QTest::newRow("nodes, one field, a page")
        << "/api/nodes?db=alpha&fields=id&limit=2&offset=1" << 200 << envelope("nodes", R"({"id":"a"},{"id":"b"})", 2, 5, 1, 2);
    // "ID" matches no field because case counts, so the two items left after offset 3 (c and d)
    // are empty objects.
    QTest::newRow("nodes, no such field: empty objects")
        << "/api/nodes?db=alpha&fields=ID&offset=3" << 200 << envelope("nodes", "{},{}", 2, 5, 3);
    // A limit of 0 is answered as 1, and an offset past the end gives an empty page with total
    // still 5 and has_more false.
    QTest::newRow("nodes beyond the end") << "/api/nodes?db=alpha&offset=5000&limit=0" << 200 << envelope("nodes", "", 0, 5, 5000, 1);
    QTest::newRow("edges") << "/api/edges?db=alpha" << 200
                           << envelope("edges", R"({"dir":"none","dst":"B","id":"e1","label":"lien","src":"b","type":"RESOUT"},)"
                                                R"({"dir":"directed","dst":"b","id":"e2","label":"autre","src":"a","type":"resout"})", 2, 2);
    // Medias are ordered by node id and then by their place in the node: B's m1 and m2 come before
    // a's m0.
    QTest::newRow("medias: nodes sorted, then places")
        << "/api/medias?db=alpha" << 200
        << envelope("medias", QStringLiteral(R"({"name":"m1","node_id":"B","sha256":"%1"},{"name":"m2","node_id":"B","sha256":"%2"},)"
                                             R"({"name":"m0","node_id":"a","sha256":"%3"})").arg(sha1, sha2, sha0).toUtf8(), 3, 3);
    // A limit of 2000 is cut to 500, and offset 2 leaves only the third media, so has_more is
    // false.
    QTest::newRow("medias, two fields, limit above 500")
        << "/api/medias?db=alpha&fields=node_id,sha256&limit=2000&offset=2" << 200
        << envelope("medias", QStringLiteral(R"({"node_id":"a","sha256":"%1"})").arg(sha0).toUtf8(), 1, 3, 2, 500);
    // " IP " is trimmed into "IP", "ip" stays apart because case is kept, and the empty and blank
    // types are dropped; fields=id has no effect on a list of strings.
    QTest::newRow("node types trimmed, blanks skipped, case kept")
        << "/api/nodes/types?db=alpha&fields=id" << 200 << envelope("types", R"("IP","ip")", 2, 2);
    // Offset 1 of the two types leaves "resout"; has_more is false because 1 + 1 equals 2.
    QTest::newRow("relation types, a page") << "/api/edges/types?db=alpha&offset=1" << 200 << envelope("types", R"("resout")", 1, 2, 1);
    // Both "IP_Address" and "ip_address" are kept and sorted by code point, ip_address appears
    // once, and " ref " is listed as "ref".
    QTest::newRow("node attribute names trimmed")
        << "/api/nodes/attributes?db=alpha" << 200 << envelope("attributes", R"("IP_Address","ip_address","ref","val")", 4, 4);
    // Relation names are listed untrimmed, including the empty one.
    QTest::newRow("relation attribute names as stored")
        << "/api/edges/attributes?db=alpha" << 200 << envelope("attributes", R"(""," ref ","port")", 3, 3);

    // The query value is trimmed and matched without regard to case, which finds B and b; a, whose
    // stored type is " IP ", is not among them.
    QTest::newRow("by type, any case, item trimmed")
        << "/api/nodes/by-type?db=alpha&type=%20ip%20" << 200 << envelope("nodes", nodeB + "," + nodeb, 2, 2);
    QTest::newRow("by type, fields") << "/api/nodes/by-type?db=alpha&type=IP&fields=id,type" << 200
                                     << envelope("nodes", R"({"id":"B","type":"ip"},{"id":"b","type":"IP"})", 2, 2);
    // With limit 1 and offset 1 the second match, b, is returned, and has_more is false.
    QTest::newRow("by type, paged") << "/api/nodes/by-type?db=alpha&type=ip&limit=1&offset=1" << 200
                                    << envelope("nodes", nodeb, 1, 2, 1, 1);
    QTest::newRow("by type, none") << "/api/nodes/by-type?db=alpha&type=AS" << 200 << envelope("nodes", "", 0, 0);
    // A type that is blank once decoded is a bad request with an empty body.
    QTest::newRow("by type, blank type") << "/api/nodes/by-type?db=alpha&type=%20" << 400 << QByteArray();
    // The missing type is refused with 400 although the project does not exist either, so the
    // parameters are checked before the project is looked up.
    QTest::newRow("by type, no type before the project") << "/api/nodes/by-type?db=nowhere" << 400 << QByteArray();
    // Both relations match despite the case difference, and these items carry no "dir" member,
    // unlike the items of the plain relations list.
    QTest::newRow("relations by type, no dir")
        << "/api/edges/by-type?db=alpha&type=Resout" << 200
        << envelope("edges", R"({"dst":"B","id":"e1","label":"lien","src":"b","type":"RESOUT"},{"dst":"b","id":"e2","label":"autre","src":"a","type":"resout"})", 2, 2);

    // Only b matches, because a's name IP_Address differs in case.
    QTest::newRow("by attribute, any value") << "/api/nodes/by-attr?db=alpha&attr=ip_address" << 200 << envelope("nodes", nodeb, 1, 1);
    QTest::newRow("by attribute, the second value, once")
        << "/api/nodes/by-attr?db=alpha&attr=ip_address&value=two" << 200 << envelope("nodes", nodeb, 1, 1);
    QTest::newRow("by attribute, name case counts")
        << "/api/nodes/by-attr?db=alpha&attr=IP_Address&fields=id" << 200 << envelope("nodes", R"({"id":"a"})", 1, 1);
    QTest::newRow("by attribute, trailing blank of the value counts")
        << "/api/nodes/by-attr?db=alpha&attr=val&value=end%20&fields=id" << 200 << envelope("nodes", R"({"id":"B"})", 1, 1);
    QTest::newRow("by attribute, value without its blank")
        << "/api/nodes/by-attr?db=alpha&attr=val&value=end" << 200 << envelope("nodes", "", 0, 0);
    // The stored name " ref " is not found by "ref".
    QTest::newRow("by attribute, stored key untrimmed")
        << "/api/nodes/by-attr?db=alpha&attr=ref" << 200 << envelope("nodes", "", 0, 0);
    QTest::newRow("relations by attribute and value")
        << "/api/edges/by-attr?db=alpha&attr=port&value=443&fields=id" << 200 << envelope("edges", R"({"id":"e1"})", 1, 1);
    // A relation's value of a name is its first one, as its attribute map holds it.
    QTest::newRow("relations by the first value of a name")
        << "/api/edges/by-attr?db=alpha&attr=port&value=80&fields=id" << 200 << envelope("edges", R"({"id":"e2"})", 1, 1);
    // 8080 is e2's second port value and finds nothing, whereas b was found by its second value.
    QTest::newRow("relations by a later value of a name")
        << "/api/edges/by-attr?db=alpha&attr=port&value=8080" << 200 << envelope("edges", "", 0, 0);
    QTest::newRow("by attribute, no attr") << "/api/edges/by-attr?db=alpha&value=443" << 400 << QByteArray();

    // Labels match without regard to case, and the reply is an "ids" array whatever fields asks
    // for.
    QTest::newRow("by label, ids only, fields ignored")
        << "/api/nodes/by-label?db=alpha&label=paris&fields=label" << 200 << envelope("ids", R"("B","b")", 2, 2);
    QTest::newRow("relations by label") << "/api/edges/by-label?db=alpha&label=LIEN" << 200 << envelope("ids", R"("e1")", 1, 1);
    QTest::newRow("by label, no label") << "/api/edges/by-label?db=alpha&label=" << 400 << QByteArray();
    // An unknown project gives 404 with an empty body.
    QTest::newRow("list, unknown project") << "/api/edges?db=beta" << 404 << QByteArray();
}

void TestApiLists::lists()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // The body is compared byte for byte, so member order and spacing matter as much as the
    // values.
    const HttpReply reply = api_->get(target, api_->readKey);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.body, body);
}

void TestApiLists::frenchCollation()
{
    // Under the tests' C.UTF-8 locale the collation is code-point order: a French locale
    // puts a before b and B, and keeps b and B side by side.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const HttpReply ids = api_->get(QStringLiteral("/api/nodes?db=alpha&fields=id&limit=3"), api_->readKey);
    const HttpReply byLabel = api_->get(QStringLiteral("/api/nodes/by-label?db=alpha&label=PARIS"), api_->readKey);
    // The C locale is restored before any QCOMPARE, because a failing comparison returns at once
    // and would otherwise leave the French locale set for the following tests.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(ids.json().value(QStringLiteral("nodes")).toArray().at(0).toObject().value(QStringLiteral("id")).toString(),
             QStringLiteral("a"));
    // Under French collation a sorts ahead of b and B; has_more is true because 0 + 3 < 5.
    QCOMPARE(ids.body, envelope("nodes", R"({"id":"a"},{"id":"b"},{"id":"B"})", 3, 5, 0, 3));
    // The ids from a label query follow the same collation, so b comes before B.
    QCOMPARE(byLabel.body, envelope("ids", R"("b","B")", 2, 2));
}

void TestApiLists::emptyProject()
{
    // A server built with no graph still answers project alpha: each route returns 200 with total
    // and count both zero.
    ApiTestServer empty;
    for (const char *route : {"nodes", "edges", "medias", "nodes/types", "edges/attributes"}) {
        const HttpReply reply = empty.get(QStringLiteral("/api/%1?db=alpha").arg(QLatin1String(route)), empty.readKey);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.json().value(QStringLiteral("total")).toInt(), 0);
        QCOMPARE(reply.json().value(QStringLiteral("count")).toInt(), 0);
    }
}

KALVIO_TEST(TestApiLists)
#include "tst_apilists.moc"
