/*
 * Tests the routes that create nodes and relations and set one attribute, against a server loaded
 * with portsGraph. Every create reply must match kNewId, an exact compact object holding a
 * generated id. readBack takes that id and fetches the record through the read API with the chosen
 * fields, so the data rows compare what the server stored, not what was sent. Refusal rows expect
 * 400 or 404, an empty body and unchanged graph rows. The placement tests load the project
 * directly and use whatCrowds to check that the positions the server chooses keep labels apart.
 */
#include "apifixtures.h"

#include "common/graphfixtures.h"
#include "common/placementchecks.h"
#include "common/projectstorefixture.h"
#include "common/testregistry.h"

#include "model/sqlprojectstore.h"

#include <QFileInfo>
#include <QLineF>
#include <QRegularExpression>
#include <QTest>

namespace {

// Anchored at both ends, so the reply must hold exactly these three keys in this order, with an id
// of 8-4-4-4-12 lowercase hex digits.
const QRegularExpression kNewId(QStringLiteral(R"re(^\{"id":"([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})",)re"
                                               R"re("project":"alpha","result":"ok"\}$)re"));

// The record created by `reply` read back with `fields`, without its id; empty when none.
QByteArray readBack(const ApiTestServer &api, const char *kind, const HttpReply &reply, const QString &fields)
{
    // A reply that is not a create reply yields an empty array, which refusal rows compare against
    // their empty read.
    const QRegularExpressionMatch id = kNewId.match(QString::fromUtf8(reply.body));
    if (!id.hasMatch())
        return {};
    const HttpReply read = api.get(QStringLiteral("/api/%1?db=alpha&id=%2&fields=%3").arg(kind, id.captured(1), fields),
                                   api.readKey);
    // The record is taken from under the key named by kind and written back compact. QJsonObject
    // keeps its keys sorted, so the expected strings in the rows list keys alphabetically.
    return QJsonDocument(read.json().value(QLatin1String(kind)).toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

// Creating nodes and relations, and setting one attribute, over loopback.
class TestApiWrites : public QObject
{
    Q_OBJECT

private slots:
    void createNode_data();
    void createNode();
    void nodesWithoutPositionAreSpread();
    void clusterKeepsLabelsApartWhateverWritesMeanwhile();
    void createEdge_data();
    void createEdge();
    void setAttribute_data();
    void setAttribute();
    void attributeKeepsRowIdsAndRelationRows();
};

// Each row gives a body, the fields to read back, and the compact record expected; an empty read
// marks a body the route refuses.
void TestApiWrites::createNode_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QByteArray>("read");
    // An empty object takes every default, so this row pins down each field's default value.
    QTest::newRow("empty object: every default")
        << QByteArray("{}") << "label,type,shape,color,size,showLabel,visible,anchored,hypothesis,attrs,validity"
        << QByteArray(R"({"anchored":false,"attrs":{},"color":"#fff5f5f5","hypothesis":false,"label":"",)"
                      R"("shape":"cercle","showLabel":true,"size":1,"type":"","validity":{},"visible":true})");
    // The id "mine" in the body is not used: readBack finds the record by the generated id, which
    // kNewId requires to be hex.
    QTest::newRow("texts: label trimmed, description kept")
        << QByteArray(R"({"id":"mine","label":"  a b  ","description":" d ","type":"IP"})") << "label,description,type"
        << QByteArray(R"({"description":" d ","label":"a b","type":"IP"})");
    QTest::newRow("shape word trimmed, any case") << QByteArray(R"({"shape":" carré "})") << "shape" << QByteArray(R"({"shape":"carré"})");
    QTest::newRow("shape in capitals") << QByteArray(R"({"shape":"OCTOGONE"})") << "shape" << QByteArray(R"({"shape":"octogone"})");
    QTest::newRow("shape of no word") << QByteArray(R"({"shape":5})") << "shape" << QByteArray(R"({"shape":"cercle"})");
    QTest::newRow("colour keyword") << QByteArray(R"({"color":"red"})") << "color" << QByteArray(R"({"color":"#ffff0000"})");
    // The alpha channel is dropped, so the stored colour comes back with ff in front.
    QTest::newRow("colour with alpha, kept opaque by the project")
        << QByteArray(R"({"color":"#80ff0000"})") << "color" << QByteArray(R"({"color":"#ffff0000"})");
    QTest::newRow("colour of no name") << QByteArray(R"({"color":"nocolor"})") << "color" << QByteArray(R"({"color":"#fff5f5f5"})");
    // Values at the limits are kept; -1e7 reads back written as -10000000.
    QTest::newRow("size and position at their limits")
        << QByteArray(R"({"size":100,"pos":{"x":-1e7,"y":10000000}})") << "size,pos"
        << QByteArray(R"({"pos":{"x":-10000000,"y":10000000},"size":100})");
    // A size sent as a string is ignored, not converted.
    QTest::newRow("size of another type keeps 1") << QByteArray(R"({"size":"2"})") << "size" << QByteArray(R"({"size":1})");
    // An empty end is dropped, leaving only start in the validity object.
    QTest::newRow("validity start only")
        << QByteArray(R"({"validity":{"start":"2024-05-01T10:00:00Z","end":""}})") << "validity"
        << QByteArray(R"({"validity":{"start":"2024-05-01T10:00:00Z"}})");
    QTest::newRow("validity not an object") << QByteArray(R"({"validity":"2024-05-01"})") << "validity" << QByteArray(R"({"validity":{}})");
    // A missing y becomes 0.
    QTest::newRow("pos x only") << QByteArray(R"({"pos":{"x":10}})") << "pos" << QByteArray(R"({"pos":{"x":10,"y":0}})");
    // Keys the route does not read, whatever their values.
    QTest::newRow("pos of another type gives 0, group keys ignored")
        << QByteArray(R"({"pos":{"x":"10","y":null},"groupOffset":{"x":"a","y":1e308},"isGroup":true,"parentGroup":"A"})")
        << "pos,isGroup,parentGroup" << QByteArray(R"({"isGroup":false,"parentGroup":"","pos":{"x":0,"y":0}})");
    // Only JSON booleans are read: the string "false" and the number 1 leave showLabel and
    // anchored at their defaults.
    QTest::newRow("flags only as booleans")
        << QByteArray(R"({"showLabel":"false","visible":false,"anchored":1})") << "showLabel,visible,anchored"
        << QByteArray(R"({"anchored":false,"showLabel":true,"visible":false})");
    // Every attribute value becomes text: booleans and numbers as written, null as empty, arrays
    // and objects as compact JSON, strings untouched with their blanks, and the empty key dropped.
    // In the next row, 9007199254740993 lies above 2^53, where a double would round it to ...992,
    // yet the digits must survive; 2.50 becomes 2.5, 1e6 becomes 1000000 and -1E-7 becomes -1e-07.
    QTest::newRow("attribute text rule")
        << QByteArray(R"({"attrs":{"a":true,"b":1.5,"c":null,"d":[1,"x"],"e":{"k":"v"},"f":1234567,"g":"  g  ","":"hidden"}})")
        << "attrs"
        << QByteArray(R"({"attrs":{"a":"true","b":"1.5","c":"","d":"[1,\"x\"]","e":"{\"k\":\"v\"}","f":"1234567","g":"  g  "}})");
    // QJsonDocument keeps 15 to 17 digits of a number: the digits come from the body itself.
    QTest::newRow("numbers as written")
        << QByteArray(R"({"attrs":{"asn":1234567, "id" : 9007199254740993,"big":123456789012345678901234567890,)"
                      R"("dec":2.50,"exp":1e6,"small":-1E-7,"k\u00e9":-0,"esc\"aped":42}})")
        << "attrs"
        << QByteArray(R"({"attrs":{"asn":"1234567","big":"123456789012345678901234567890","dec":"2.5","esc\"aped":"42",)"
                      R"("exp":"1000000","id":"9007199254740993","ké":"-0","small":"-1e-07"}})");
    QTest::newRow("attrs not an object") << QByteArray(R"({"attrs":["a"]})") << "attrs" << QByteArray(R"({"attrs":{}})");
    // Any body that is not a JSON object is refused.
    QTest::newRow("array body") << QByteArray("[]") << QString() << QByteArray();
    QTest::newRow("string body") << QByteArray(R"("node")") << QString() << QByteArray();
    QTest::newRow("empty body") << QByteArray() << QString() << QByteArray();
}

void TestApiWrites::createNode()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, fields);
    QFETCH(QByteArray, read);
    ApiTestServer api(portsGraph());
    // db is alpha with encoded blanks around it, so the route must trim it to find the project.
    const HttpReply reply = api.call("POST", QStringLiteral("/api/node?db=%20alpha%20"), api.writeKey, body);
    if (read.isEmpty()) {
        QCOMPARE(reply.status, 400);
        // The same refused body sent to an unknown project gets 404, so the project is checked
        // before the body.
        QCOMPARE(api.call("POST", QStringLiteral("/api/node?db=beta"), api.writeKey, body).status, 404);
        return;
    }
    QCOMPARE(reply.status, 201);
    QVERIFY2(kNewId.match(QString::fromUtf8(reply.body)).hasMatch(), reply.body.constData());
    QCOMPARE(readBack(api, "node", reply, fields), read);
}

// Nodes sent without a position one after the other each take a free spot among the project's
// nodes (A and B, linked, at the origin): none on another, none on the origin.
void TestApiWrites::nodesWithoutPositionAreSpread()
{
    ApiTestServer api(portsGraph());
    // The origin counts as taken from the start, since A and B sit there.
    QList<QPointF> spots{QPointF(0, 0)};
    // A pos sent as an array counts as no position, so that node is placed like the others.
    for (const QByteArray &body : {QByteArray("{}"), QByteArray(R"({"label":"b"})"), QByteArray(R"({"pos":[1,2]})"),
                                   QByteArray(R"({"label":"d","size":2})")}) {
        const HttpReply reply = api.call("POST", QStringLiteral("/api/node?db=alpha"), api.writeKey, body);
        QCOMPARE(reply.status, 201);
        const QJsonObject pos = QJsonDocument::fromJson(readBack(api, "node", reply, QStringLiteral("pos"))).object()
                                    .value(QLatin1String("pos")).toObject();
        const QPointF p(pos.value(QLatin1String("x")).toDouble(), pos.value(QLatin1String("y")).toDouble());
        // Each new node must lie at least 100 from the origin and from every node placed before
        // it.
        for (const QPointF &other : std::as_const(spots))
            QVERIFY2(QLineF(p, other).length() >= 100, qPrintable(QStringLiteral("%1, %2").arg(p.x()).arg(p.y())));
        spots << p;
    }
    // They gather beside the linked nodes instead of drifting off one after the other.
    for (const QPointF &a : std::as_const(spots)) {
        // Every pair stays under 300 apart, so the placement stays compact.
        for (const QPointF &b : std::as_const(spots))
            QVERIFY2(QLineF(a, b).length() < 300, qPrintable(QStringLiteral("%1, %2").arg(b.x()).arg(b.y())));
    }
    // Given a position, a node keeps it, taken or not.
    const HttpReply given =
        api.call("POST", QStringLiteral("/api/node?db=alpha"), api.writeKey, QByteArray(R"({"pos":{"x":0,"y":0}})"));
    QCOMPARE(readBack(api, "node", given, QStringLiteral("pos")), QByteArray(R"({"pos":{"x":0,"y":0}})"));
}

// Long host names created one after the other: no label over another; and a save of another
// writer between two creations is seen (the room it took is not given again).
void TestApiWrites::clusterKeepsLabelsApartWhateverWritesMeanwhile()
{
    ApiTestServer api(portsGraph());
    auto create = [&api](int i) {
        // Long labels make each label wide, so label overlap, not only the distance between nodes,
        // decides where a node goes.
        const QByteArray body = QStringLiteral(R"({"label":"update%1.malicieux-exem198.51.100.1"})").arg(i).toUtf8();
        const HttpReply reply = api.call("POST", QStringLiteral("/api/node?db=alpha"), api.writeKey, body);
        return kNewId.match(QString::fromUtf8(reply.body)).captured(1);
    };
    QStringList made;
    for (int i = 0; i < 10; ++i)
        made << create(i);
    // The project is read straight from the database, and whatCrowds must find nothing crowding
    // any new node.
    Graph g = loadTestProject(api.dbPath);
    for (const QString &id : std::as_const(made)) {
        QVERIFY(g.nodes.contains(id));
        QVERIFY2(whatCrowds(g, id).isEmpty(), qPrintable(whatCrowds(g, id)));
    }
    // Over the first ones too: only the next ones are looked at.
    for (int x = 0; x < 30; ++x) {
        // A 30 by 30 grid of nodes 60 apart covers x from 0 to 1740 and y from -900 to 840,
        // filling the area around the earlier nodes.
        for (int y = -15; y < 15; ++y)
            addNode(g, makeNode(QStringLiteral("w%1_%2").arg(x).arg(y), QPointF(60 * x, 60 * y)));
    }
    {
        // A second store saves the grid as another writer would; the braces close it before the
        // server writes again.
        SqlProjectStore other(api.dbPath);
        QVERIFY(other.openExisting());
        QVERIFY(other.saveGraph(g, QFileInfo(api.dbPath).absolutePath()));
    }
    // These two creations must see the grid and place their nodes clear of it and of every node
    // made before.
    const QStringList late{create(10), create(11)};
    g = loadTestProject(api.dbPath);
    for (const QString &id : late) {
        QVERIFY(g.nodes.contains(id));
        QVERIFY2(whatCrowds(g, id).isEmpty(), qPrintable(whatCrowds(g, id)));
    }
}

void TestApiWrites::createEdge_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QByteArray>("read");
    // Every field an edge has, read back by the defaults row.
    const QString all = QStringLiteral("src,dst,label,type,dir,color,width,showLabel,visible,hypothesis,attrs,validity");
    QTest::newRow("defaults")
        << QByteArray(R"({"src":"A","dst":"B"})") << 201 << all
        << QByteArray(R"({"attrs":{},"color":"#ff000000","dir":"directed","dst":"B","hypothesis":false,"label":"","showLabel":true,)"
                      R"("src":"A","type":"","validity":{},"visible":true,"width":1.8})");
    // Ends are trimmed and an edge from a node to itself is allowed; id and anchored in the body
    // are ignored.
    QTest::newRow("ends trimmed, same node, id and anchored ignored")
        << QByteArray(R"({"src":" A ","dst":"A","id":"x","anchored":true})") << 201 << "src,dst" << QByteArray(R"({"dst":"A","src":"A"})");
    QTest::newRow("inverse") << QByteArray(R"({"src":"A","dst":"B","dir":"directed_inv"})") << 201 << "dir" << QByteArray(R"({"dir":"directed_inv"})");
    QTest::newRow("undirected") << QByteArray(R"({"src":"A","dst":"B","dir":"undirected"})") << 201 << "dir" << QByteArray(R"({"dir":"undirected"})");
    // dir is matched exactly: any given value other than directed, directed_inv or undirected,
    // whatever its case, blanks or type, gives none.
    QTest::newRow("capital gives none") << QByteArray(R"({"src":"A","dst":"B","dir":"Directed"})") << 201 << "dir" << QByteArray(R"({"dir":"none"})");
    QTest::newRow("leading blank gives none") << QByteArray(R"({"src":"A","dst":"B","dir":" directed"})") << 201 << "dir" << QByteArray(R"({"dir":"none"})");
    QTest::newRow("number gives none") << QByteArray(R"({"src":"A","dst":"B","dir":1})") << 201 << "dir" << QByteArray(R"({"dir":"none"})");
    QTest::newRow("colour and width")
        << QByteArray(R"({"src":"A","dst":"B","color":"#00ff00","width":12})") << 201 << "color,width"
        << QByteArray(R"({"color":"#ff00ff00","width":12})");
    // An unknown colour keeps the default black, and a width sent as text keeps the default 1.8.
    QTest::newRow("colour of no name, width as text")
        << QByteArray(R"({"src":"A","dst":"B","color":"nope","width":"3"})") << 201 << "color,width"
        << QByteArray(R"({"color":"#ff000000","width":1.8})");
    QTest::newRow("attribute values, arrays and objects as JSON text")
        << QByteArray(R"({"src":"A","dst":"B","attrs":{"n":3,"t":"x","f":false,"z":null,"a":["a","b"],"o":{"k":1}}})") << 201 << "attrs"
        << QByteArray(R"({"attrs":{"a":"[\"a\",\"b\"]","f":"false","n":"3","o":"{\"k\":1}","t":"x","z":""}})");
    QTest::newRow("attribute numbers as written")
        << QByteArray(R"({"src":"A","dst":"B","attrs":{"asn":1234567,"id":9007199254740993,"dec":0.10}})") << 201 << "attrs"
        << QByteArray(R"({"attrs":{"asn":"1234567","dec":"0.1","id":"9007199254740993"}})");
    // Refusals: each end must be a string naming an existing node, matched case-sensitively, and a
    // refusal leaves the graph unchanged.
    QTest::newRow("no dst") << QByteArray(R"({"src":"A"})") << 400 << QString() << QByteArray();
    QTest::newRow("blank dst") << QByteArray(R"({"src":"A","dst":"  "})") << 400 << QString() << QByteArray();
    QTest::newRow("src a number") << QByteArray(R"({"src":5,"dst":"B"})") << 400 << QString() << QByteArray();
    QTest::newRow("dst no node") << QByteArray(R"({"src":"A","dst":"Z"})") << 400 << QString() << QByteArray();
    QTest::newRow("src in other case") << QByteArray(R"({"src":"a","dst":"B"})") << 400 << QString() << QByteArray();
}

void TestApiWrites::createEdge()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, fields);
    QFETCH(QByteArray, read);
    ApiTestServer api(portsGraph());
    const QStringList before = graphRows(api.dbPath);
    const HttpReply reply = api.call("POST", QStringLiteral("/api/edge?db=alpha"), api.adminKey, body);
    QCOMPARE(reply.status, status);
    if (status != 201) {
        QVERIFY(reply.body.isEmpty());
        QCOMPARE(graphRows(api.dbPath), before);
        return;
    }
    QCOMPARE(readBack(api, "edge", reply, fields), read);
}

void TestApiWrites::setAttribute_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QByteArray>("attrs");
    // Node B and edge e1 come from portsGraph; the expected attrs show that B starts with port 80
    // and e1 with seen 2.
    const QString node = QStringLiteral("/api/node/attribute?db=alpha&id=B");
    const QString edge = QStringLiteral("/api/edge/attribute?db=alpha&id=e1");
    const QString readNode = QStringLiteral("/api/node?db=alpha&id=B&fields=attrs");
    const QString readEdge = QStringLiteral("/api/edge?db=alpha&id=e1&fields=attrs");
    // A node echoes the value as text, while a relation echoes the JSON value as sent; both store
    // text.
    QTest::newRow("node number as text") << node << QByteArray(R"({"name":"n","value":443})") << 200
                                         << QByteArray(R"({"id":"B","name":"n","project":"alpha","result":"ok","value":"443"})")
                                         << readNode << QByteArray(R"({"n":"443","port":"80"})");
    QTest::newRow("relation number stays a number") << edge << QByteArray(R"({"name":"n","value":443})") << 200
                                                    << QByteArray(R"({"id":"e1","name":"n","project":"alpha","result":"ok","value":443})")
                                                    << readEdge << QByteArray(R"({"n":"443","seen":"2"})");
    // A 16-digit value past 2^53 keeps every digit, both in the echo and in the stored text.
    QTest::newRow("node number of 16 digits") << node << QByteArray(R"({"name":"n","value":9007199254740993})") << 200
                                              << QByteArray(R"({"id":"B","name":"n","project":"alpha","result":"ok","value":"9007199254740993"})")
                                              << readNode << QByteArray(R"({"n":"9007199254740993","port":"80"})");
    QTest::newRow("relation number of 16 digits") << edge << QByteArray(R"({"name":"n","value":9007199254740993})") << 200
                                                  << QByteArray(R"({"id":"e1","name":"n","project":"alpha","result":"ok","value":9007199254740993})")
                                                  << readEdge << QByteArray(R"({"n":"9007199254740993","seen":"2"})");
    // 1234567.0 is echoed as the number 1234567 and stored as the text 1234567.
    QTest::newRow("relation decimal") << edge << QByteArray(R"({"name":"n","value":1234567.0})") << 200
                                      << QByteArray(R"({"id":"e1","name":"n","project":"alpha","result":"ok","value":1234567})")
                                      << readEdge << QByteArray(R"({"n":"1234567","seen":"2"})");
    QTest::newRow("name trimmed") << node << QByteArray(R"({"name":"  k  ","value":"x"})") << 200
                                  << QByteArray(R"({"id":"B","name":"k","project":"alpha","result":"ok","value":"x"})")
                                  << readNode << QByteArray(R"({"k":"x","port":"80"})");
    // Without a value, a node echoes and stores an empty string, while a relation echoes null and
    // stores an empty string.
    QTest::newRow("node, no value") << node << QByteArray(R"({"name":"k"})") << 200
                                    << QByteArray(R"({"id":"B","name":"k","project":"alpha","result":"ok","value":""})")
                                    << readNode << QByteArray(R"({"k":"","port":"80"})");
    QTest::newRow("relation, no value") << edge << QByteArray(R"({"name":"k"})") << 200
                                        << QByteArray(R"({"id":"e1","name":"k","project":"alpha","result":"ok","value":null})")
                                        << readEdge << QByteArray(R"({"k":"","seen":"2"})");
    QTest::newRow("node array as JSON text") << node << QByteArray(R"({"name":"tags","value":["a","b"]})") << 200
                                             << QByteArray(R"({"id":"B","name":"tags","project":"alpha","result":"ok","value":"[\"a\",\"b\"]"})")
                                             << readNode << QByteArray(R"({"port":"80","tags":"[\"a\",\"b\"]"})");
    // An array on a relation is echoed as its JSON text, not as an array.
    QTest::newRow("relation array as JSON text, kept") << edge << QByteArray(R"({"name":"tags","value":["a","b"]})") << 200
                                                       << QByteArray(R"({"id":"e1","name":"tags","project":"alpha","result":"ok","value":"[\"a\",\"b\"]"})")
                                                       << readEdge << QByteArray(R"({"seen":"2","tags":"[\"a\",\"b\"]"})");
    QTest::newRow("relation flag") << edge << QByteArray(R"({"name":"ok","value":true})") << 200
                                   << QByteArray(R"({"id":"e1","name":"ok","project":"alpha","result":"ok","value":true})")
                                   << readEdge << QByteArray(R"({"ok":"true","seen":"2"})");
    // Setting an existing relation attribute leaves a single seen entry holding the new value.
    QTest::newRow("existing relation attribute replaced") << edge << QByteArray(R"({"name":"seen","value":"3"})") << 200
                                                          << QByteArray(R"({"id":"e1","name":"seen","project":"alpha","result":"ok","value":"3"})")
                                                          << readEdge << QByteArray(R"({"seen":"3"})");
    // Names are case-sensitive, so Port is added beside port.
    QTest::newRow("name in other case is another attribute") << node << QByteArray(R"({"name":"Port","value":1})") << 200
                                                             << QByteArray(R"({"id":"B","name":"Port","project":"alpha","result":"ok","value":"1"})")
                                                             << readNode << QByteArray(R"({"Port":"1","port":"80"})");
    // Node C holds port twice, once with blanks around the key, and a read shows a single port;
    // the set must change the one that read shows.
    QTest::newRow("key repeated with blanks: the one a read shows")
        << QStringLiteral("/api/node/attribute?db=alpha&id=C") << QByteArray(R"({"name":"port","value":443})") << 200
        << QByteArray(R"({"id":"C","name":"port","project":"alpha","result":"ok","value":"443"})")
        << QStringLiteral("/api/node?db=alpha&id=C&fields=attrs") << QByteArray(R"({"port":"443"})");
    // Refusals: the name must be a non-blank string, and the id must name an existing record of
    // the route's kind.
    QTest::newRow("blank name") << node << QByteArray(R"({"name":"   "})") << 400 << QByteArray() << QString() << QByteArray();
    QTest::newRow("no name") << edge << QByteArray(R"({"value":1})") << 400 << QByteArray() << QString() << QByteArray();
    QTest::newRow("name a number") << node << QByteArray(R"({"name":7,"value":1})") << 400 << QByteArray() << QString() << QByteArray();
    QTest::newRow("unknown node") << QStringLiteral("/api/node/attribute?db=alpha&id=Z") << QByteArray(R"({"name":"k"})") << 404
                                  << QByteArray() << QString() << QByteArray();
    // e1 is a relation, so the node route does not find it.
    QTest::newRow("relation id on the node route") << QStringLiteral("/api/node/attribute?db=alpha&id=e1")
                                                   << QByteArray(R"({"name":"k"})") << 404 << QByteArray() << QString() << QByteArray();
}

void TestApiWrites::setAttribute()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, read);
    QFETCH(QByteArray, attrs);
    ApiTestServer api(portsGraph());
    const QStringList before = graphRows(api.dbPath);
    const HttpReply answer = api.call("POST", target, api.writeKey, body);
    QCOMPARE(answer.status, status);
    // The reply is compared byte for byte, so the rows fix both key order and the value's JSON
    // type; refusals must have an empty body.
    QCOMPARE(answer.body, reply);
    if (status != 200) {
        QCOMPARE(graphRows(api.dbPath), before);
        return;
    }
    const HttpReply readReply = api.get(read, api.readKey);
    // The read reply holds the record under edge or node, depending on which route was read.
    const QJsonObject record = readReply.json().value(read.contains("/api/edge") ? QStringLiteral("edge") : QStringLiteral("node")).toObject();
    QCOMPARE(QJsonDocument(record.value(QStringLiteral("attrs")).toObject()).toJson(QJsonDocument::Compact), attrs);
}

void TestApiWrites::attributeKeepsRowIdsAndRelationRows()
{
    // The first "port" of B changes, the second stays; row ids do not change; a read shows the
    // value set.
    ApiTestServer api(portsGraph());
    QCOMPARE(api.call("POST", QStringLiteral("/api/node/attribute?db=alpha&id=B"), api.writeKey,
                      R"({"name":"port","value":443})").status, 200);
    QCOMPARE(api.get(QStringLiteral("/api/node?db=alpha&id=B&fields=attrs"), api.readKey).body,
             QByteArray(R"({"node":{"attrs":{"port":"443"}},"project":"alpha","result":"ok"})"));
    QCOMPARE(api.call("POST", QStringLiteral("/api/edge/attribute?db=alpha&id=e1"), api.writeKey,
                      R"({"name":"seen","value":5})").status, 200);
    SqlProjectStore store(api.dbPath);
    QVERIFY(store.open());
    // B's first port row, b1, now holds 443, b2 keeps 8080, and C's rows are untouched. The
    // unchanged ids show the rows were updated in place, not deleted and added again.
    QCOMPARE(queryRows(store.database(), QStringLiteral("SELECT id,k,v FROM node_attrs ORDER BY id")),
             (QStringList{"b1|port|443", "b2|port|8080", "c1| port |80", "c2|port|8080"}));
    // The relation's seen changes in its own row, x1, with the number stored as the text 5.
    QCOMPARE(queryRows(store.database(), QStringLiteral("SELECT id,k,v FROM edge_attrs")), QStringList{"x1|seen|5"});
}

KALVIO_TEST(TestApiWrites)
#include "tst_apiwrites.moc"
