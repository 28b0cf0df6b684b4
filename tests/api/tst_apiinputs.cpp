#include "apifixtures.h"

#include "common/projectstorefixture.h"
#include "common/scopedtimezone.h"
#include "common/testregistry.h"

#include <QTest>

namespace {

QStringList idsOf(const HttpReply &list, const char *key)
{
    QStringList ids;
    for (const QJsonValue &item : list.json().value(QLatin1String(key)).toArray())
        ids.append(item.toObject().value(QStringLiteral("id")).toString());
    ids.sort();
    return ids;
}

} // namespace

// What a client sends is kept as it says, or refused with a bare 400 and nothing written:
// texts the project could not give back, values of the wrong type where a record needs a text or
// a date, widths the canvas does not draw, query items that are no UTF-8, times without a zone,
// keys equal once trimmed.
class TestApiInputs : public QObject
{
    Q_OBJECT

private slots:
    void refusedInputs_data();
    void refusedInputs();
    void textsComeBackAsSent();
    void timesWithoutZoneAreLocal_data();
    void timesWithoutZoneAreLocal();
    void validityReadThenWrittenBackKeepsItsInstant();
    void trimmedKeysReadTheRowTheSetterWrites();
};

void TestApiInputs::refusedInputs_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("body");
    const QString newNode = QStringLiteral("/api/node?db=alpha");
    const QString newEdge = QStringLiteral("/api/edge?db=alpha");
    const QString node = QStringLiteral("/api/node?db=alpha&id=A");
    const QString edge = QStringLiteral("/api/edge?db=alpha&id=e1");
    QTest::newRow("new node: label a number") << QByteArray("POST") << newNode << QByteArray(R"({"label":12})");
    QTest::newRow("new node: type null") << QByteArray("POST") << newNode << QByteArray(R"({"label":"x","type":null})");
    QTest::newRow("new relation: label a number")
        << QByteArray("POST") << newEdge << QByteArray(R"({"src":"A","dst":"B","label":12})");
    QTest::newRow("new relation: type a list")
        << QByteArray("POST") << newEdge << QByteArray(R"({"src":"A","dst":"B","type":["x"]})");
    QTest::newRow("new node: size too large") << QByteArray("POST") << newNode << QByteArray(R"({"size":1e308})");
    QTest::newRow("new node: size below zero") << QByteArray("POST") << newNode << QByteArray(R"({"size":-5})");
    QTest::newRow("new node: size zero") << QByteArray("POST") << newNode << QByteArray(R"({"size":0})");
    QTest::newRow("new node: position far away")
        << QByteArray("POST") << newNode << QByteArray(R"({"pos":{"x":1e308}})");
    QTest::newRow("new node: position beyond the limit")
        << QByteArray("POST") << newNode << QByteArray(R"({"pos":{"y":-10000001}})");
    QTest::newRow("update: size below zero") << QByteArray("PUT") << node << QByteArray(R"({"label":"x","size":-5})");
    QTest::newRow("update: position far away") << QByteArray("PUT") << node << QByteArray(R"({"pos":{"x":1e308}})");
    QTest::newRow("update: offset far away")
        << QByteArray("PUT") << node << QByteArray(R"({"groupOffset":{"y":-1e308}})");
    QTest::newRow("update: label a number") << QByteArray("PUT") << node << QByteArray(R"({"label":12})");
    QTest::newRow("update: type a list") << QByteArray("PUT") << node << QByteArray(R"({"type":["X"]})");
    QTest::newRow("update: label null") << QByteArray("PUT") << node << QByteArray(R"({"label":null})");
    QTest::newRow("relation update: label a number") << QByteArray("PUT") << edge << QByteArray(R"({"label":12})");
    QTest::newRow("relation update: type a list") << QByteArray("PUT") << edge << QByteArray(R"({"type":["X"]})");
    QTest::newRow("new relation: width below zero")
        << QByteArray("POST") << newEdge << QByteArray(R"({"src":"A","dst":"B","width":-5})");
    QTest::newRow("new relation: width too large")
        << QByteArray("POST") << newEdge << QByteArray(R"({"src":"A","dst":"B","width":1e308})");
    QTest::newRow("new relation: width zero")
        << QByteArray("POST") << newEdge << QByteArray(R"({"src":"A","dst":"B","width":0})");
    QTest::newRow("relation update: width below zero") << QByteArray("PUT") << edge << QByteArray(R"({"width":-5})");
    QTest::newRow("relation update: width too large") << QByteArray("PUT") << edge << QByteArray(R"({"width":12.5})");
    QTest::newRow("new node: NUL in the label") << QByteArray("POST") << newNode << QByteArray(R"({"label":"nul\u0000x"})");
    QTest::newRow("new node: NUL in an attribute")
        << QByteArray("POST") << newNode << QByteArray(R"({"attrs":{"k":"a\u0000"}})");
    QTest::newRow("new node: NUL in an attribute's name")
        << QByteArray("POST") << newNode << QByteArray(R"({"attrs":{"k\u0000":"v"}})");
    QTest::newRow("update: high surrogate alone")
        << QByteArray("PUT") << node << QByteArray(R"({"label":"a\ud800b"})");
    QTest::newRow("update: low surrogate alone")
        << QByteArray("PUT") << node << QByteArray(R"({"description":"a\udc00b"})");
    QTest::newRow("update: surrogate at the end")
        << QByteArray("PUT") << node << QByteArray(R"({"validity":{"start":"2020\ud800"}})");
    QTest::newRow("update: NUL in a member of a group")
        << QByteArray("PUT") << node << QByteArray(R"({"groupMembers":["B","\u0000"]})");
    QTest::newRow("relation: NUL in an attribute")
        << QByteArray("POST") << newEdge << QByteArray(R"({"src":"A","dst":"B","attrs":{"k":["\u0000"]}})");
    QTest::newRow("attribute: surrogate in the value")
        << QByteArray("POST") << QStringLiteral("/api/node/attribute?db=alpha&id=A") << QByteArray(R"({"name":"k","value":"\udc00"})");
    QTest::newRow("attribute: NUL in the name")
        << QByteArray("POST") << QStringLiteral("/api/edge/attribute?db=alpha&id=e1") << QByteArray(R"({"name":"k\u0000","value":1})");
    QTest::newRow("upload: NUL in the description")
        << QByteArray("POST") << QStringLiteral("/api/node/media?db=alpha&id=A&filename=f.txt&desc=a%00b") << QByteArray("data");
    // The media is named after the file when "name" is empty.
    QTest::newRow("upload: NUL in the file name")
        << QByteArray("POST") << QStringLiteral("/api/node/media?db=alpha&id=A&filename=a%00b.txt") << QByteArray("data");
    QTest::newRow("upload: item of no UTF-8")
        << QByteArray("POST") << QStringLiteral("/api/node/media?db=alpha&id=A&filename=f.txt&author=a%ED%A0%80b")
        << QByteArray("data");
    QTest::newRow("update: id of a cut sequence") << QByteArray("PUT") << QStringLiteral("/api/node?db=alpha&id=A%C3")
                                                   << QByteArray(R"({"label":"x"})");
    QTest::newRow("read: label of a lone byte")
        << QByteArray("GET") << QStringLiteral("/api/nodes/by-label?db=alpha&label=%FF") << QByteArray();

    // Another type would erase the stored text; null too.
    QTest::newRow("update: description a number") << QByteArray("PUT") << node << QByteArray(R"({"description":12})");
    QTest::newRow("update: description null") << QByteArray("PUT") << node << QByteArray(R"({"description":null})");
    QTest::newRow("update: picture path a number") << QByteArray("PUT") << node << QByteArray(R"({"mediaPath":5})");
    QTest::newRow("update: parent group null") << QByteArray("PUT") << node << QByteArray(R"({"parentGroup":null})");
    QTest::newRow("update: investigation path a flag")
        << QByteArray("PUT") << node << QByteArray(R"({"investigationPath":true})");
    QTest::newRow("relation update: description a number")
        << QByteArray("PUT") << edge << QByteArray(R"({"description":12})");
    QTest::newRow("relation update: description null")
        << QByteArray("PUT") << edge << QByteArray(R"({"description":null})");

    // A validity end that is no date; the empty text and null, which leave it open, are not here.
    QTest::newRow("update: start of no month")
        << QByteArray("PUT") << node << QByteArray(R"({"validity":{"start":"2020-13-45"}})");
    QTest::newRow("update: end on a day February lacks")
        << QByteArray("PUT") << node << QByteArray(R"({"validity":{"end":"2020-02-30"}})");
    QTest::newRow("update: start in year 10000")
        << QByteArray("PUT") << node << QByteArray(R"({"validity":{"start":"10000-01-01"}})");
    QTest::newRow("update: start a number")
        << QByteArray("PUT") << node << QByteArray(R"({"validity":{"start":20200101}})");
    QTest::newRow("update: end beside a good start")
        << QByteArray("PUT") << node << QByteArray(R"({"validity":{"start":"2021-01-01","end":"2021-01-32"}})");
    QTest::newRow("relation update: start of no month")
        << QByteArray("PUT") << edge << QByteArray(R"({"validity":{"start":"2020-13-45"}})");
    QTest::newRow("relation update: end a list")
        << QByteArray("PUT") << edge << QByteArray(R"({"validity":{"end":["2020-01-01"]}})");
    QTest::newRow("new node: end on a day February lacks")
        << QByteArray("POST") << newNode << QByteArray(R"({"label":"n","validity":{"end":"2020-02-30"}})");
    QTest::newRow("new node: start in year 10000")
        << QByteArray("POST") << newNode << QByteArray(R"({"validity":{"start":"10000-01-01"}})");
    QTest::newRow("new relation: start a number")
        << QByteArray("POST") << newEdge << QByteArray(R"({"src":"A","dst":"B","validity":{"start":2020}})");
}

// Refused before the project is touched: a bare 400, the database as it was.
void TestApiInputs::refusedInputs()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, target);
    QFETCH(QByteArray, body);
    // Stored values that a wrong one would erase.
    Graph g = portsGraph();
    Node &a = g.nodes[QStringLiteral("A")];
    a.description = QStringLiteral("notes");
    a.mediaPath = QStringLiteral("resources:/icons/ip.png");
    a.validity.start = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    a.validity.end = QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC);
    Edge &e1 = g.edges[QStringLiteral("e1")];
    e1.description = QStringLiteral("notes");
    e1.validity = a.validity;
    ApiTestServer api(g);
    const QStringList before = graphRows(api.dbPath);
    QVERIFY(before.join(QLatin1Char('\n')).contains(QStringLiteral("notes")));
    const HttpReply reply = api.call(method, target, api.writeKey, body);
    QCOMPARE(reply.status, 400);
    QVERIFY(reply.body.isEmpty());
    QCOMPARE(graphRows(api.dbPath), before);
}

// Texts SQLite's UTF-16 side would alter (a leading U+FEFF taken for a byte-order mark, U+FFFE
// and U+FFFF read as U+FFFD) are stored as sent and read back as stored, also by a change of
// another field of the record.
void TestApiInputs::textsComeBackAsSent()
{
    Graph g = portsGraph();
    Media a;
    a.name = QStringLiteral("a");
    a.file = QStringLiteral("resources:/icons/ip.png");
    g.nodes[QStringLiteral("A")].medias.append(a);
    ApiTestServer api(g);
    const QString bom = QStringLiteral("\uFEFF");
    const QString fffe = QStringLiteral("\uFFFE");
    const QString ffff = QStringLiteral("\uFFFF");
    const QJsonObject sent{{"label", bom + QStringLiteral("label")},
                           {"description", fffe + QStringLiteral("d") + ffff},
                           {"attrs", QJsonObject{{bom + QStringLiteral("k"), fffe + QStringLiteral("v")}}}};
    const HttpReply created =
        api.call("POST", QStringLiteral("/api/node?db=alpha"), api.writeKey, QJsonDocument(sent).toJson(QJsonDocument::Compact));
    QCOMPARE(created.status, 201);
    const QString id = created.json().value(QStringLiteral("id")).toString();
    QCOMPARE(projectRows(api.dbPath, QStringLiteral("SELECT hex(label), hex(description) FROM nodes WHERE id='%1'").arg(id)),
             QStringList{"EFBBBF6C6162656C|EFBFBE64EFBFBF"});
    QCOMPARE(projectRows(api.dbPath, QStringLiteral("SELECT hex(k), hex(v) FROM node_attrs WHERE node_id='%1'").arg(id)),
             QStringList{"EFBBBF6B|EFBFBE76"});
    auto read = [&api, &id]() {
        return api.get(QStringLiteral("/api/node?db=alpha&fields=label,description,attrs&id=") + id, api.readKey)
            .json().value(QStringLiteral("node")).toObject();
    };
    QCOMPARE(read(), sent);
    QCOMPARE(api.call("PUT", QStringLiteral("/api/node?db=alpha&id=") + id, api.writeKey, R"({"hypothesis":true})").status, 200);
    QCOMPARE(read(), sent);

    // A relation's label, as a list shows it.
    QCOMPARE(api.call("PUT", QStringLiteral("/api/edge?db=alpha&id=e1"), api.writeKey,
                      QJsonDocument(QJsonObject{{"label", fffe + QStringLiteral("x")}}).toJson(QJsonDocument::Compact))
                 .status,
             200);
    QCOMPARE(api.get(QStringLiteral("/api/edges?db=alpha&fields=label"), api.readKey).json().value(QStringLiteral("edges")),
             QJsonValue(QJsonArray{QJsonObject{{"label", fffe + QStringLiteral("x")}}}));

    // A name beginning with U+FEFF is another name than the one without.
    const HttpReply upload =
        api.call("POST", QStringLiteral("/api/node/media?db=alpha&id=A&filename=%EF%BB%BFa"), api.writeKey, "bytes");
    QCOMPARE(upload.status, 200);
    QCOMPARE(upload.json().value(QStringLiteral("name")).toString(), bom + QStringLiteral("a"));
    QCOMPARE(projectRows(api.dbPath, QStringLiteral("SELECT hex(name) FROM node_medias WHERE node_id='A' ORDER BY rowid")),
             (QStringList{"61", "EFBBBF61"}));
}

void TestApiInputs::timesWithoutZoneAreLocal_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("rows");
    const QString nodeA = QStringLiteral("SELECT valid_start, valid_end FROM nodes WHERE id = 'A'");
    QTest::newRow("update: date-time without zone")
        << QByteArray("PUT") << QStringLiteral("/api/node?db=alpha&id=A")
        << QByteArray(R"({"validity":{"start":"2020-01-01T12:00:00","end":"2020-07-01T12:00:00.5"}})") << nodeA
        << QStringList{"2020-01-01T12:00:00|2020-07-01T12:00:00"};
    // The hour Paris skips is read with the offset before the skip: 02:30 is stored as 03:30.
    QTest::newRow("update: a date alone, the hour Paris skips")
        << QByteArray("PUT") << QStringLiteral("/api/node?db=alpha&id=A")
        << QByteArray(R"({"validity":{"start":"2021-03-28","end":"2021-03-28T02:30:00"}})") << nodeA
        << QStringList{"2021-03-28T00:00:00|2021-03-28T03:30:00"};
    QTest::newRow("update: an offset is kept")
        << QByteArray("PUT") << QStringLiteral("/api/node?db=alpha&id=A")
        << QByteArray(R"({"validity":{"start":"2020-01-01T12:00:00+05:00","end":"2020-01-02T00:00:00Z"}})") << nodeA
        << QStringList{"2020-01-01T12:00:00+05:00|2020-01-02T00:00:00Z"};
    QTest::newRow("relation update") << QByteArray("PUT") << QStringLiteral("/api/edge?db=alpha&id=e1")
                                     << QByteArray(R"({"validity":{"start":"2020-01-01T12:00:00"}})")
                                     << QStringLiteral("SELECT valid_start FROM edges WHERE id = 'e1'")
                                     << QStringList{"2020-01-01T12:00:00"};
    QTest::newRow("new node") << QByteArray("POST") << QStringLiteral("/api/node?db=alpha")
                              << QByteArray(R"({"label":"new","validity":{"end":"2020-01-01T12:00"}})")
                              << QStringLiteral("SELECT valid_end FROM nodes WHERE label = 'new'")
                              << QStringList{"2020-01-01T12:00:00"};
    QTest::newRow("new relation") << QByteArray("POST") << QStringLiteral("/api/edge?db=alpha")
                                  << QByteArray(R"({"src":"A","dst":"C","validity":{"start":"2020-01-01 12:00:00"}})")
                                  << QStringLiteral("SELECT valid_start FROM edges WHERE dst = 'C'")
                                  << QStringList{"2020-01-01T12:00:00"};
}

// At Paris a time without zone is Paris time, kept as such (and served back so by GET).
void TestApiInputs::timesWithoutZoneAreLocal()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, target);
    QFETCH(QByteArray, body);
    QFETCH(QString, sql);
    QFETCH(QStringList, rows);
    const ScopedTimeZone paris(ScopedTimeZone::kParis);
    ApiTestServer api(portsGraph());
    const HttpReply reply = api.call(method, target, api.writeKey, body);
    QVERIFY2(reply.status == 200 || reply.status == 201, reply.body.constData());
    QCOMPARE(projectRows(api.dbPath, sql), rows);
}

// A client reads a record and writes its validity back as it read it: the project keeps the
// same instants, a date held without zone included.
void TestApiInputs::validityReadThenWrittenBackKeepsItsInstant()
{
    const ScopedTimeZone paris(ScopedTimeZone::kParis);
    Graph g = portsGraph();
    const QDateTime local(QDate(2020, 6, 1), QTime(8, 30), Qt::LocalTime);
    g.nodes[QStringLiteral("A")].validity = {local, QDateTime(QDate(2020, 6, 2), QTime(0, 0), Qt::UTC)};
    g.edges[QStringLiteral("e1")].validity.start = local;
    ApiTestServer api(g);
    const QString nodeSql = QStringLiteral("SELECT valid_start, valid_end FROM nodes WHERE id = 'A'");
    const QString edgeSql = QStringLiteral("SELECT valid_start, valid_end FROM edges WHERE id = 'e1'");
    QCOMPARE(projectRows(api.dbPath, nodeSql), QStringList{"2020-06-01T08:30:00|2020-06-02T00:00:00Z"});
    QCOMPARE(projectRows(api.dbPath, edgeSql), QStringList{"2020-06-01T08:30:00|NULL"});

    const std::pair<const char *, const char *> records[] = {{"node", "A"}, {"edge", "e1"}};
    for (const auto &[kind, id] : records) {
        const QString target = QStringLiteral("/api/%1?db=alpha&id=%2").arg(QLatin1String(kind), QLatin1String(id));
        const QJsonObject validity = api.get(target + QStringLiteral("&fields=validity"), api.readKey)
                                         .json()
                                         .value(QLatin1String(kind))
                                         .toObject()
                                         .value(QStringLiteral("validity"))
                                         .toObject();
        QCOMPARE(validity.value(QStringLiteral("start")).toString(), QStringLiteral("2020-06-01T08:30:00"));
        const HttpReply put = api.call("PUT", target, api.writeKey,
                                       QJsonDocument(QJsonObject{{QStringLiteral("validity"), validity}}).toJson());
        QCOMPARE(put.status, 200);
    }
    QCOMPARE(projectRows(api.dbPath, nodeSql), QStringList{"2020-06-01T08:30:00|2020-06-02T00:00:00Z"});
    QCOMPARE(projectRows(api.dbPath, edgeSql), QStringList{"2020-06-01T08:30:00|NULL"});
    const Graph back = loadTestProject(api.dbPath);
    QCOMPARE(*back.nodes.value(QStringLiteral("A")).validity.start, QDateTime(QDate(2020, 6, 1), QTime(6, 30), Qt::UTC));
}

// Of a node's attributes whose keys are equal once trimmed, the first is the one a read shows and
// the attribute route sets. "/api/nodes/by-attr" compares the stored keys as they are and finds a
// node by any of its attributes of that key, once.
void TestApiInputs::trimmedKeysReadTheRowTheSetterWrites()
{
    ApiTestServer api(portsGraph());
    auto byAttr = [&api](const QString &items) {
        const HttpReply list = api.get(QStringLiteral("/api/nodes/by-attr?db=alpha&") + items, api.readKey);
        return QStringList{idsOf(list, "nodes").join(QLatin1Char(',')),
                           QString::number(list.json().value(QStringLiteral("total")).toInt())};
    };
    // C holds " port " = 80: another key.
    QCOMPARE(byAttr(QStringLiteral("attr=port&value=80")), (QStringList{"B", "1"}));
    QCOMPARE(byAttr(QStringLiteral("attr=port&value=8080")), (QStringList{"B,C", "2"}));
    QCOMPARE(byAttr(QStringLiteral("attr=%20port%20")), (QStringList{"B,C", "2"}));

    // {"k": "first", " k ": "second"} (JSON gives " k " first), then k set to "third".
    const HttpReply created = api.call("POST", QStringLiteral("/api/node?db=alpha"), api.writeKey,
                                       R"({"label":"K","attrs":{"k":"first"," k ":"second"}})");
    QCOMPARE(created.status, 201);
    const QString id = created.json().value(QStringLiteral("id")).toString();
    QCOMPARE(api.call("POST", QStringLiteral("/api/node/attribute?db=alpha&id=") + id, api.writeKey,
                      R"({"name":"k","value":"third"})")
                 .status,
             200);
    QCOMPARE(api.get(QStringLiteral("/api/node?db=alpha&fields=attrs&id=") + id, api.readKey)
                 .json()
                 .value(QStringLiteral("node"))
                 .toObject()
                 .value(QStringLiteral("attrs"))
                 .toObject(),
             (QJsonObject{{"k", "third"}}));
    QCOMPARE(projectRows(api.dbPath, QStringLiteral("SELECT k, v FROM node_attrs WHERE node_id='%1' ORDER BY rowid").arg(id)),
             (QStringList{" k |third", "k|first"}));
}

KALVIO_TEST(TestApiInputs)
#include "tst_apiinputs.moc"
