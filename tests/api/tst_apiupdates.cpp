/*
 * Exercises partial PUT updates of nodes and relations, node and relation deletions, and what the
 * project database keeps of them. Each case starts its own ApiTestServer over updateGraph, or over
 * an extended copy of it, sends one request and checks the status and the reply. recordFields then
 * reads chosen fields back through a fields= GET, or the rows are read straight from an
 * SqlProjectStore. In updateNode, a refused request must return an empty body and leave the graph
 * rows unchanged. The deletion tests check which relations go with a node, that membership is
 * dropped on both sides of a group, and that path-shaped ids remove no file outside the node
 * folders.
 */
#include "apifixtures.h"

#include "common/projectstorefixture.h"
#include "common/testfiles.h"
#include "common/testregistry.h"

#include "model/projectpaths.h"
#include "model/sqlprojectstore.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

// The validity start shared by every node and relation of updateGraph; reads give it back as UTC
// text ending in Z.
const QDateTime kUpdateStart(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);

// Nodes A, B, C; B is a group holding C; relations e1 (A->B) and e2 (B->C).
Graph updateGraph()
{
    Graph g;
    for (const char *id : {"A", "B", "C"}) {
        Node n;
        n.id = QString::fromLatin1(id);
        n.label = n.id;
        // Every node sits at (5, 6), the position that partial pos updates keep their unsent
        // coordinates from.
        n.pos = QPointF(5, 6);
        n.validity.start = kUpdateStart;
        g.nodes.insert(n.id, n);
    }
    g.nodes["B"].isGroup = true;
    g.nodes["B"].groupMembers = {"C"};
    // C names B as its parent at offset (1, 2), and B lists C, so the membership holds on both
    // sides.
    g.nodes["C"].parentGroup = "B";
    g.nodes["C"].groupOffset = QPointF(1, 2);
    for (const auto &[id, src, dst] : {std::tuple{"e1", "A", "B"}, std::tuple{"e2", "B", "C"}}) {
        Edge e;
        e.id = QString::fromLatin1(id);
        e.src = QString::fromLatin1(src);
        e.dst = QString::fromLatin1(dst);
        e.validity.start = kUpdateStart;
        g.edges.insert(e.id, e);
    }
    return g;
}

// Reads one record with a fields= list and returns the object under the key named by kind as
// compact JSON. QJsonObject keeps its keys sorted, so the expected texts list keys alphabetically
// whatever the order of fields: "label,type,description,mediaPath" reads as description, label,
// mediaPath, type.
QByteArray recordFields(const ApiTestServer &api, const QString &kind, const QString &id, const QString &fields)
{
    const HttpReply read = api.get(QStringLiteral("/api/%1?db=alpha&id=%2&fields=%3").arg(kind, id, fields), api.readKey);
    return QJsonDocument(read.json().value(kind).toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

// Partial updates, deletions, and what the project keeps of them.
class TestApiUpdates : public QObject
{
    Q_OBJECT

private slots:
    void updateNode_data();
    void updateNode();
    void updateEdge_data();
    void updateEdge();
    void deleteNode_data();
    void deleteNode();
    void deleteEdge_data();
    void deleteEdge();
    void deletionsAndGroupMembership();
    void nodeFolderStaysInsideNodes();
};

// Columns: node id, body, expected status, the expected "updated" list as comma-separated text,
// the fields to read back, and the expected compact read, in which "%project" is replaced by the
// project's absolute path.
void TestApiUpdates::updateNode_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("updated");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QByteArray>("read");
    // An empty object is accepted with 200 and an empty "updated" list, and the label stays as it
    // was.
    QTest::newRow("empty body saves and lists nothing") << "A" << QByteArray("{}") << 200 << "" << "label" << QByteArray(R"({"label":"A"})");
    // Texts are trimmed, and "updated" lists fields in a fixed order rather than in the body's
    // order: description, sent before mediaPath, is listed after it.
    QTest::newRow("texts") << "A" << QByteArray(R"({"label":"  x  ","type":"","description":" d ","mediaPath":""})") << 200
                           << "label,type,mediaPath,description" << "label,type,description,mediaPath"
                           << QByteArray(R"({"description":"d","label":"x","mediaPath":"","type":""})");
    // A flag or number of another type keeps the field, and is listed all the same.
    QTest::newRow("flags of another type: kept, listed")
        << "A" << QByteArray(R"({"showLabel":"false","anchored":1})") << 200 << "showLabel,anchored" << "showLabel,anchored"
        << QByteArray(R"({"anchored":false,"showLabel":true})");
    QTest::newRow("flags and number") << "A" << QByteArray(R"({"visible":false,"size":0.5,"hypothesis":true})") << 200
                                      << "size,visible,hypothesis" << "visible,size,hypothesis"
                                      << QByteArray(R"({"hypothesis":true,"size":0.5,"visible":false})");
    // A size sent as text is listed, yet the size still reads 1.
    QTest::newRow("size of another type: kept, listed") << "A" << QByteArray(R"({"size":"2"})") << 200 << "size" << "size"
                                                        << QByteArray(R"({"size":1})");
    // An unknown colour name is neither listed nor applied.
    QTest::newRow("colour of no name") << "A" << QByteArray(R"({"color":"nope"})") << 200 << "" << "color"
                                       << QByteArray(R"({"color":"#fff5f5f5"})");
    // The alpha is dropped: "#80ff0000" reads back as "#ffff0000".
    QTest::newRow("colour with alpha kept opaque") << "A" << QByteArray(R"({"color":"#80ff0000"})") << 200 << "color" << "color"
                                                   << QByteArray(R"({"color":"#ffff0000"})");
    QTest::newRow("shape words") << "A" << QByteArray(R"({"shape":" carré "})") << 200 << "shape" << "shape"
                                 << QByteArray(R"({"shape":"carré"})");
    QTest::newRow("shape of no word") << "A" << QByteArray(R"({"shape":7})") << 200 << "shape" << "shape"
                                      << QByteArray(R"({"shape":"cercle"})");
    // Only x changes: (5, 6) becomes (10, 6).
    QTest::newRow("pos x") << "A" << QByteArray(R"({"pos":{"x":10}})") << 200 << "pos.x" << "pos" << QByteArray(R"({"pos":{"x":10,"y":6}})");
    // A text x and a null y are both listed, yet the position stays (5, 6).
    QTest::newRow("pos of another type: kept, listed")
        << "A" << QByteArray(R"({"pos":{"x":"10","y":null}})") << 200 << "pos.x,pos.y" << "pos" << QByteArray(R"({"pos":{"x":5,"y":6}})");
    // A pos that is not an object is neither listed nor applied.
    QTest::newRow("pos not an object") << "A" << QByteArray(R"({"pos":[1,2]})") << 200 << "" << "pos" << QByteArray(R"({"pos":{"x":5,"y":6}})");
    // A null validity, an empty object, and an empty or null start each clear the validity, which
    // then reads as {}.
    QTest::newRow("validity null") << "A" << QByteArray(R"({"validity":null})") << 200 << "validity" << "validity" << QByteArray(R"({"validity":{}})");
    QTest::newRow("validity empty object") << "A" << QByteArray(R"({"validity":{}})") << 200 << "validity" << "validity" << QByteArray(R"({"validity":{}})");
    QTest::newRow("validity start cleared by an empty text")
        << "A" << QByteArray(R"({"validity":{"start":""}})") << 200 << "validity.start" << "validity" << QByteArray(R"({"validity":{}})");
    QTest::newRow("validity start cleared by null")
        << "A" << QByteArray(R"({"validity":{"start":null}})") << 200 << "validity.start" << "validity" << QByteArray(R"({"validity":{}})");
    // Setting only the end keeps the start from updateGraph.
    QTest::newRow("validity end set, start kept")
        << "A" << QByteArray(R"({"validity":{"end":"2024-06-01T00:00:00Z"}})") << 200 << "validity.end" << "validity"
        << QByteArray(R"({"validity":{"end":"2024-06-01T00:00:00Z","start":"2024-01-02T03:04:05Z"}})");
    // A validity that is not an object is not listed, and the start stays.
    QTest::newRow("validity a string") << "A" << QByteArray(R"({"validity":"2024"})") << 200 << "" << "validity"
                                       << QByteArray(R"({"validity":{"start":"2024-01-02T03:04:05Z"}})");
    // "updated" lists label before visible, although the body sends visible first.
    QTest::newRow("table order, whatever the body order")
        << "A" << QByteArray(R"({"visible":false,"label":"L"})") << 200 << "label,visible" << "label" << QByteArray(R"({"label":"L"})");
    // The investigation link is kept by the project; "expanded" only by the open tabs.
    QTest::newRow("investigation link and expanded")
        << "A" << QByteArray(R"({"expanded":true,"isInvestigationLink":true,"investigationPath":" x ","id":"Z","attrs":{}})")
        << 200 << "expanded,isInvestigationLink,investigationPath" << "expanded,isInvestigationLink,investigationPath"
        << QByteArray(R"({"expanded":false,"investigationPath":"x","isInvestigationLink":true})");
    // Ids as sent: " C" names no node, as "Z" does not.
    QTest::newRow("members as the project keeps them")
        << "A" << QByteArray(R"({"isGroup":true,"groupMembers":["C"," C","Z","C",5]})") << 200 << "isGroup,groupMembers"
        << "isGroup,groupMembers" << QByteArray(R"({"groupMembers":["C"],"isGroup":true})");
    // Listed as applied, though the project keeps no membership row for them.
    QTest::newRow("member id with a blank names no node")
        << "A" << QByteArray(R"({"isGroup":true,"groupMembers":[" C"]})") << 200 << "isGroup,groupMembers" << "isGroup,groupMembers"
        << QByteArray(R"({"groupMembers":[],"isGroup":false})");
    // With no member that names a node, A reads back as not being a group.
    QTest::newRow("a group of no member is no group")
        << "A" << QByteArray(R"({"isGroup":true,"groupMembers":["Z"]})") << 200 << "isGroup,groupMembers" << "isGroup,groupMembers"
        << QByteArray(R"({"groupMembers":[],"isGroup":false})");
    // A text flag is listed, but B stays a group holding C.
    QTest::newRow("group flag of another type: kept, listed")
        << "B" << QByteArray(R"({"isGroup":"false"})") << 200 << "isGroup" << "isGroup,groupMembers"
        << QByteArray(R"({"groupMembers":["C"],"isGroup":true})");
    // Ungrouping B empties its member list too.
    QTest::newRow("ungrouping") << "B" << QByteArray(R"({"isGroup":false})") << 200 << "isGroup" << "isGroup,groupMembers"
                                << QByteArray(R"({"groupMembers":[],"isGroup":false})");
    QTest::newRow("member offset kept, parent naming no group not")
        << "C" << QByteArray(R"({"groupOffset":{"x":7},"parentGroup":"B"})") << 200 << "parentGroup,groupOffset.x"
        << "parentGroup" << QByteArray(R"({"parentGroup":"B"})");
    // A is not among B's members, so B as its parent is listed yet reads "".
    QTest::newRow("parent the project does not keep") << "A" << QByteArray(R"({"parentGroup":"B"})") << 200 << "parentGroup"
                                                      << "parentGroup" << QByteArray(R"({"parentGroup":""})");
    QTest::newRow("offset of another type: kept, listed")
        << "C" << QByteArray(R"({"groupOffset":{"x":"7","y":[]}})") << 200 << "groupOffset.x,groupOffset.y" << "parentGroup"
        << QByteArray(R"({"parentGroup":"B"})");
    QTest::newRow("members a string") << "B" << QByteArray(R"({"groupMembers":"C"})") << 200 << "" << "groupMembers"
                                      << QByteArray(R"({"groupMembers":["C"]})");
    // Built-in resource paths and web links are kept as sent; other schemes, paths climbing out of
    // the project and absolute paths elsewhere are refused with 400.
    QTest::newRow("media path built in") << "A" << QByteArray(R"({"mediaPath":"resources:/icons/ip.png"})") << 200 << "mediaPath"
                                         << "mediaPath" << QByteArray(R"({"mediaPath":"resources:/icons/ip.png"})");
    QTest::newRow("media path emptied") << "A" << QByteArray(R"({"mediaPath":""})") << 200 << "mediaPath" << "mediaPath"
                                        << QByteArray(R"({"mediaPath":""})");
    QTest::newRow("media path web link") << "A" << QByteArray(R"({"mediaPath":"https://example.org/logo.png"})") << 200
                                         << "mediaPath" << "mediaPath" << QByteArray(R"({"mediaPath":"https://example.org/logo.png"})");
    QTest::newRow("media path other link") << "A" << QByteArray(R"({"mediaPath":"file:///etc/hostname"})") << 400 << "" << "" << QByteArray();
    QTest::newRow("media path outside the project") << "A" << QByteArray(R"({"mediaPath":"../../outside.png"})") << 400 << "" << "" << QByteArray();
    QTest::newRow("media path absolute elsewhere") << "A" << QByteArray(R"({"mediaPath":"/etc/hostname"})") << 400 << "" << "" << QByteArray();
    // A file of the project that is not there (yet) is named all the same; outside, it is not.
    QTest::newRow("media path missing in the project") << "A" << QByteArray(R"({"mediaPath":"nothing.png"})") << 200 << "mediaPath"
                                                       << "mediaPath" << QByteArray(R"({"mediaPath":"%project/nothing.png"})");
    QTest::newRow("media path missing in a new folder") << "A" << QByteArray(R"({"mediaPath":"later/logo.png"})") << 200
                                                        << "mediaPath" << "mediaPath" << QByteArray(R"({"mediaPath":"%project/later/logo.png"})");
    QTest::newRow("media path missing outside the project")
        << "A" << QByteArray(R"({"mediaPath":"../../nothing.png"})") << 400 << "" << "" << QByteArray();
    QTest::newRow("media path missing, climbing out of a new folder")
        << "A" << QByteArray(R"({"mediaPath":"later/../../nothing.png"})") << 400 << "" << "" << QByteArray();
    // "elsewhere" is a link, made in updateNode, to the server's folder outside the project.
    QTest::newRow("media path missing behind a link that leads out")
        << "A" << QByteArray(R"({"mediaPath":"elsewhere/new.png"})") << 400 << "" << "" << QByteArray();
    // "gone.png" is a link to a file in the server's folder that is never written.
    QTest::newRow("media path a dangling link that leads out")
        << "A" << QByteArray(R"({"mediaPath":"gone.png"})") << 400 << "" << "" << QByteArray();
    // Ids are case-sensitive: "a" names no node.
    QTest::newRow("id in other case") << "a" << QByteArray("{}") << 404 << "" << "" << QByteArray();
    // The malformed body answers 400 even though "Z" names no node either, so the body is judged
    // before the id.
    QTest::newRow("malformed body, unknown node") << "Z" << QByteArray("{") << 400 << "" << "" << QByteArray();
    QTest::newRow("array body") << "A" << QByteArray("[]") << 400 << "" << "" << QByteArray();
}

void TestApiUpdates::updateNode()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, updated);
    QFETCH(QString, fields);
    QFETCH(QByteArray, read);
    ApiTestServer api(updateGraph());
    // A file in the server's folder, outside the project folder.
    QVERIFY(writeTestFile(api.dir.filePath(QStringLiteral("outside.png")), "png"));
    // Links in the project folder to a folder outside it and to a file not there (yet).
    const QString project = QFileInfo(api.dbPath).absolutePath();
    QVERIFY(QFile::link(api.dir.path(), project + QStringLiteral("/elsewhere")));
    QVERIFY(QFile::link(api.dir.filePath(QStringLiteral("later.png")), project + QStringLiteral("/gone.png")));
    // Rows taken before the request, for the check that a refusal changes nothing.
    const QStringList before = graphRows(api.dbPath);
    const HttpReply reply = api.call("PUT", QStringLiteral("/api/node?db=alpha&id=") + id, api.writeKey, body);
    QCOMPARE(reply.status, status);
    if (status != 200) {
        QVERIFY(reply.body.isEmpty());
        QCOMPARE(graphRows(api.dbPath), before);
        return;
    }
    const QStringList names = updated.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The reply is compact JSON with sorted keys, and "updated" keeps the order in which the
    // server lists the fields.
    QCOMPARE(reply.body, QJsonDocument(QJsonObject{{"id", id}, {"project", "alpha"}, {"result", "ok"},
                                                   {"updated", QJsonArray::fromStringList(names)}})
                             .toJson(QJsonDocument::Compact));
    // A read gives a file of the project by its absolute path.
    QCOMPARE(recordFields(api, "node", id, fields), read.replace("%project", QFileInfo(api.dbPath).absolutePath().toUtf8()));
}

void TestApiUpdates::updateEdge_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("updated");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QByteArray>("read");
    QTest::newRow("inverse") << "e1" << QByteArray(R"({"dir":"directed_inv"})") << 200 << "dir" << "dir" << QByteArray(R"({"dir":"directed_inv"})");
    // Direction words are case-sensitive: "Directed" and the number 2 both give "none", yet both
    // are listed.
    QTest::newRow("capital gives none") << "e1" << QByteArray(R"({"dir":"Directed"})") << 200 << "dir" << "dir" << QByteArray(R"({"dir":"none"})");
    QTest::newRow("number gives none") << "e1" << QByteArray(R"({"dir":2})") << 200 << "dir" << "dir" << QByteArray(R"({"dir":"none"})");
    // Ends and attributes do not change through this update: nothing is listed, and e1 still runs
    // from A to B with no attributes.
    QTest::newRow("ends ignored") << "e1" << QByteArray(R"({"src":"B","dst":"A","attrs":{"k":1}})") << 200 << "" << "src,dst,attrs"
                                  << QByteArray(R"({"attrs":{},"dst":"B","src":"A"})");
    // Values of another type are listed, but the width stays 1.8 and the relation stays visible.
    QTest::newRow("width and flag of another type: kept, listed")
        << "e1" << QByteArray(R"({"width":"3","visible":"no"})") << 200 << "width,visible" << "width,visible"
        << QByteArray(R"({"visible":true,"width":1.8})");
    QTest::newRow("width") << "e1" << QByteArray(R"({"width":0.5})") << 200 << "width" << "width" << QByteArray(R"({"width":0.5})");
    // An empty colour is not listed, and the colour stays.
    QTest::newRow("empty colour") << "e1" << QByteArray(R"({"color":""})") << 200 << "" << "color" << QByteArray(R"({"color":"#ff000000"})");
    // Colours read back as #AARRGGBB: "blue" gives "#ff0000ff".
    QTest::newRow("colour") << "e1" << QByteArray(R"({"color":"blue"})") << 200 << "color" << "color" << QByteArray(R"({"color":"#ff0000ff"})");
    // A start given as a date alone reads back at midnight with no zone suffix; a null end leaves
    // no end.
    QTest::newRow("date alone and null end")
        << "e1" << QByteArray(R"({"validity":{"start":"2024-05-01","end":null}})") << 200 << "validity.start,validity.end"
        << "validity" << QByteArray(R"({"validity":{"start":"2024-05-01T00:00:00"}})");
    QTest::newRow("table order") << "e1" << QByteArray(R"({"hypothesis":true,"label":" x "})") << 200 << "label,hypothesis"
                                 << "label,hypothesis" << QByteArray(R"({"hypothesis":true,"label":"x"})");
    // A node id names no relation.
    QTest::newRow("node id") << "A" << QByteArray("{}") << 404 << "" << "" << QByteArray();
}

void TestApiUpdates::updateEdge()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, updated);
    QFETCH(QString, fields);
    QFETCH(QByteArray, read);
    ApiTestServer api(updateGraph());
    const HttpReply reply = api.call("PUT", QStringLiteral("/api/edge?db=alpha&id=") + id, api.adminKey, body);
    QCOMPARE(reply.status, status);
    if (status != 200)
        return;
    const QStringList names = updated.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QCOMPARE(reply.body, QJsonDocument(QJsonObject{{"id", id}, {"project", "alpha"}, {"result", "ok"},
                                                   {"updated", QJsonArray::fromStringList(names)}})
                             .toJson(QJsonDocument::Compact));
    QCOMPARE(recordFields(api, "edge", id, fields), read);
}

void TestApiUpdates::deleteNode_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("edgesLeft");
    // X has x1 and x2 going out, x3 coming in and x4 pointing to itself; the loop counts once, so
    // removed_edges is 4 and only e1 and e2 remain.
    QTest::newRow("two out, one in, one to itself")
        << "X" << 200 << QByteArray(R"({"id":"X","project":"alpha","removed_edges":4,"result":"ok"})") << QStringList{"e1", "e2"};
    QTest::newRow("no relation") << "Y" << 200 << QByteArray(R"({"id":"Y","project":"alpha","removed_edges":0,"result":"ok"})")
                                 << QStringList{"e1", "e2", "x1", "x2", "x3", "x4"};
    // Refused deletions leave all six relations.
    QTest::newRow("unknown") << "Q" << 404 << QByteArray() << QStringList{"e1", "e2", "x1", "x2", "x3", "x4"};
    QTest::newRow("relation id") << "e1" << 404 << QByteArray() << QStringList{"e1", "e2", "x1", "x2", "x3", "x4"};
}

void TestApiUpdates::deleteNode()
{
    QFETCH(QString, id);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, edgesLeft);
    QTemporaryDir files;
    // This is updateGraph plus X and Y and four relations touching X.
    Graph g = updateGraph();
    for (const char *n : {"X", "Y"}) {
        Node node;
        node.id = QString::fromLatin1(n);
        g.nodes.insert(node.id, node);
    }
    // X has a media, so a folder of files.
    Media m;
    m.name = QStringLiteral("photo");
    // The media file lies outside the project; once the server is set up, the project holds it
    // under X's folder, as checked below.
    m.file = files.filePath(QStringLiteral("photo.png"));
    QVERIFY(writeTestFile(m.file, "png"));
    g.nodes["X"].medias = {m};
    for (const auto &[eid, src, dst] : {std::tuple{"x1", "X", "A"}, std::tuple{"x2", "X", "B"}, std::tuple{"x3", "C", "X"},
                                       std::tuple{"x4", "X", "X"}}) {
        Edge e;
        e.id = QString::fromLatin1(eid);
        e.src = QString::fromLatin1(src);
        e.dst = QString::fromLatin1(dst);
        g.edges.insert(e.id, e);
    }
    ApiTestServer api(g);
    const QString folderX = QFileInfo(api.dbPath).absolutePath() + QStringLiteral("/nodes/X");
    QVERIFY(QFileInfo(folderX + QStringLiteral("/medias/photo.png")).isFile());
    const QStringList before = graphRows(api.dbPath);

    const HttpReply answer = api.call("DELETE", QStringLiteral("/api/node?db=alpha&id=") + id, api.adminKey);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.body, reply);
    SqlProjectStore store(api.dbPath);
    QVERIFY(store.open());
    QStringList edges = queryRows(store.database(), QStringLiteral("SELECT id FROM edges ORDER BY id"));
    QCOMPARE(edges, edgesLeft);
    // X's folder goes only when X itself is deleted.
    QCOMPARE(QFileInfo(folderX).exists(), id != QLatin1String("X"));
    // A refusal changes no row; a success removes the node's row.
    if (status != 200)
        QCOMPARE(graphRows(api.dbPath), before);
    else
        QVERIFY(!queryRows(store.database(), QStringLiteral("SELECT id FROM nodes")).contains(id));
}

void TestApiUpdates::deleteEdge_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("status");
    QTest::newRow("relation") << "e1" << 200;
    QTest::newRow("node id") << "A" << 404;
    // Relation ids are case-sensitive.
    QTest::newRow("id in other case") << "E1" << 404;
}

void TestApiUpdates::deleteEdge()
{
    QFETCH(QString, id);
    QFETCH(int, status);
    ApiTestServer api(updateGraph());
    const HttpReply answer = api.call("DELETE", QStringLiteral("/api/edge?db=alpha&id=") + id, api.adminKey);
    QCOMPARE(answer.status, status);
    if (status == 200)
        QCOMPARE(answer.body, QByteArray(R"({"id":"e1","project":"alpha","result":"ok"})"));
    // Once e1 is deleted, its read gives 404; after a refusal it still reads 200, and e2 is never
    // touched.
    QCOMPARE(api.get(QStringLiteral("/api/edge?db=alpha&id=e1"), api.readKey).status, status == 200 ? 404 : 200);
    QCOMPARE(api.get(QStringLiteral("/api/edge?db=alpha&id=e2"), api.readKey).status, 200);
}

void TestApiUpdates::deletionsAndGroupMembership()
{
    ApiTestServer api(updateGraph());
    // Asked for parentGroup and groupOffset, the read returns parentGroup alone.
    QCOMPARE(recordFields(api, "node", "C", "parentGroup,groupOffset"), QByteArray(R"({"parentGroup":"B"})"));
    // Deleting group B leaves C with an empty parent.
    QCOMPARE(api.call("DELETE", QStringLiteral("/api/node?db=alpha&id=B"), api.adminKey).status, 200);
    QCOMPARE(recordFields(api, "node", "C", "parentGroup"), QByteArray(R"({"parentGroup":""})"));

    ApiTestServer other(updateGraph());
    // Deleting member C leaves B with no member, and B then reads as not being a group.
    QCOMPARE(other.call("DELETE", QStringLiteral("/api/node?db=alpha&id=C"), other.adminKey).status, 200);
    QCOMPARE(recordFields(other, "node", "B", "groupMembers,isGroup"), QByteArray(R"({"groupMembers":[],"isGroup":false})"));
}

void TestApiUpdates::nodeFolderStaysInsideNodes()
{
    // Ids that read as paths delete their record and remove at most the store's own folder.
    Graph g;
    for (const char *id : {"..", "../..", "nodes", "/tmp"}) {
        Node n;
        n.id = QString::fromLatin1(id);
        g.nodes.insert(n.id, n);
    }
    ApiTestServer api(g);
    const QString project = QFileInfo(api.dbPath).absolutePath();
    // One file goes in the nodes folder, one in the project folder and one in the server's folder:
    // each a place that a path-shaped id could reach.
    QVERIFY(writeTestFile(project + QStringLiteral("/nodes/keep.txt"), "x"));
    QVERIFY(writeTestFile(project + QStringLiteral("/keep.txt"), "x"));
    QVERIFY(writeTestFile(api.dir.filePath(QStringLiteral("keep.txt")), "x"));
    for (const char *id : {"..", "../..", "nodes", "/tmp"}) {
        QCOMPARE(api.call("DELETE", QStringLiteral("/api/node?db=alpha&id=") + QLatin1String(id), api.adminKey).status, 200);
    }
    QVERIFY(QFileInfo(project + QStringLiteral("/nodes/keep.txt")).isFile());
    QVERIFY(QFileInfo(project + QStringLiteral("/keep.txt")).isFile());
    QVERIFY(QFileInfo(api.dir.filePath(QStringLiteral("keep.txt"))).isFile());
    // The database file survives too.
    QVERIFY(QFileInfo(api.dbPath).isFile());
    // All four records are gone.
    QCOMPARE(api.get(QStringLiteral("/api/nodes?db=alpha"), api.readKey).json().value(QStringLiteral("total")).toInt(), 0);
}

KALVIO_TEST(TestApiUpdates)
#include "tst_apiupdates.moc"
