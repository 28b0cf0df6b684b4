/*
 * Checks that each REST write leaves the project's rows and node files as a whole-graph save with
 * the same change would. A fixture graph is served by ApiTestServer, and its project folder is
 * copied before one request is sent. The server's change listener must receive exactly one
 * ApiEdit. That edit is applied to the graph loaded from the copy, which SqlProjectStore then
 * saves whole. The two folders' table rows, node_links included, and their files under nodes/ are
 * then compared, and a second test reads the group_members rows that node updates leave.
 */
#include "apifixtures.h"

#include "common/projectstorefixture.h"
#include "common/testfiles.h"
#include "common/testregistry.h"

#include "model/sqlprojectstore.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Builds an Attribute from its id, key and value; the id is read as Latin-1, the key and value as
// UTF-8.
Attribute attr(const char *id, const char *key, const char *value)
{
    return Attribute{QString::fromLatin1(id), QString::fromUtf8(key), QString::fromUtf8(value)};
}

Media fixtureMedia(const QString &name, const QString &file)
{
    Media m;
    m.name = name;
    m.file = file;
    // Every fixture media gets the tag "t", so each media carries a non-empty tags value.
    m.tags = QStringLiteral("t");
    return m;
}

// A project with medias, a group and relations: A (two medias, a main image, attributes) and B
// in the collapsed group G (each at its place in the group), the outside node X with a link
// to another investigation, the lone node Y, the relations e1 (A → X, attributes) and e2
// (B → X), and e3 (G → X).
Graph recordFixture(const QString &files)
{
    // The files that A's medias and main image point to are written first, in the caller's folder
    // outside the project.
    writeTestFile(files + "/report.pdf", "PDF-1");
    writeTestFile(files + "/notes.txt", "notes");
    writeTestFile(files + "/logo.png", "PNG");
    Graph g;
    // Adds a node whose label is its lower-cased id and whose type is "IP", and returns a
    // reference to the stored copy; each reference below is filled right after its add, before the
    // next add.
    auto add = [&g](const char *id) -> Node & {
        Node n;
        n.id = QString::fromLatin1(id);
        n.label = n.id.toLower();
        n.type = QStringLiteral("IP");
        return g.nodes.insert(n.id, n).value();
    };
    Node &a = add("A");
    // Two attributes share the key "port", so the "node attribute replaced" row acts on a name
    // that A holds twice.
    a.attrs = {attr("a1", "port", "80"), attr("a2", "port", "8080"), attr("a3", "asn", "AS1")};
    a.medias = {fixtureMedia(QStringLiteral("Rapport"), files + "/report.pdf"), fixtureMedia(QStringLiteral("Notes"), files + "/notes.txt")};
    a.mediaPath = files + "/logo.png";
    a.parentGroup = QStringLiteral("G");
    // Positions agree with the offsets: G sits at (100, 100), so A at (105, 106) is G plus (5, 6)
    // and B at (97, 100) is G plus (-3, 0); membershipRows expects 5|6 and -3|0 back.
    a.groupOffset = QPointF(5, 6);
    a.pos = QPointF(105, 106);
    Node &b = add("B");
    b.parentGroup = QStringLiteral("G");
    b.groupOffset = QPointF(-3, 0);
    b.pos = QPointF(97, 100);
    Node &group = add("G");
    group.isGroup = true;
    group.groupMembers = {QStringLiteral("A"), QStringLiteral("B")};
    group.pos = QPointF(100, 100);
    add("Y");
    Node &x = add("X");
    // As an investigation link, X gives a node_links row, which projectRows compares.
    x.isInvestigationLink = true;
    x.investigationPath = QStringLiteral("/enquetes/autre.kalvio.db");
    // Adds a relation labelled with its own id and returns a reference to the stored copy, filled
    // before the next link call.
    auto link = [&g](const char *id, const char *src, const char *dst) -> Edge & {
        Edge e;
        e.id = QString::fromLatin1(id);
        e.src = QString::fromLatin1(src);
        e.dst = QString::fromLatin1(dst);
        e.label = e.id;
        return g.edges.insert(e.id, e).value();
    };
    Edge &e1 = link("e1", "A", "X");
    // e1 holds two "seen" attributes and an attrMap entry for the same key, so a write to "seen"
    // meets a duplicated name.
    e1.attrs = {attr("r1", "seen", "2"), attr("r2", "seen", "3")};
    e1.attrMap = {{QStringLiteral("seen"), QStringLiteral("2")}};
    link("e2", "B", "X");
    // e3 starts at the group itself rather than at a member.
    link("e3", "G", "X");
    return g;
}

// Every row of the graph tables, the investigation links included.
QStringList projectRows(const QString &dbPath)
{
    QStringList rows = graphRows(dbPath);
    // A second store on the same file reads node_links; ordering by the first column gives both
    // projects the same row order.
    SqlProjectStore store(dbPath);
    store.openExisting();
    rows << queryRows(store.database(), QStringLiteral("SELECT * FROM node_links ORDER BY 1"));
    return rows;
}

// The files of a project folder, its database and the staging folder left out.
QStringList projectFiles(const QString &dir)
{
    QStringList files = filesBelow(dir);
    // Paths are relative to the folder, so two folders at different places can compare equal; only
    // paths under nodes/ stay.
    files.removeIf([](const QString &f) { return !f.startsWith(QLatin1String("nodes/")); });
    return files;
}

} // namespace

// Each REST write changes the rows and files that a save of the whole graph with the same
// change gives (the change the write hands to the open tabs, made on the graph loaded from a
// copy of the project taken before the request).
class TestApiRecordWrites : public QObject
{
    Q_OBJECT

private slots:
    void sameRowsAsAWholeSave_data();
    void sameRowsAsAWholeSave();
    void membershipRows_data();
    void membershipRows();
};

// Each row gives the HTTP method, the target without the project and the body; the test adds
// db=alpha itself.
void TestApiRecordWrites::sameRowsAsAWholeSave_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("new node") << QByteArray("POST") << "/api/node"
                              << QByteArray(R"({"label":"n","attrs":{"b":"x","a":1.5},"pos":{"x":3},"color":"#123456"})");
    QTest::newRow("new node of no text") << QByteArray("POST") << "/api/node" << QByteArray("{}");
    // The attribute values cover a number, a text, null and an array.
    QTest::newRow("new relation") << QByteArray("POST") << "/api/edge"
                                  << QByteArray(R"({"src":"A","dst":"G","attrs":{"w":3,"t":"x","n":null,"l":[1]}})");
    QTest::newRow("node attribute replaced") << QByteArray("POST") << "/api/node/attribute?id=A"
                                             << QByteArray(R"({"name":"port","value":8080})");
    QTest::newRow("node attribute added") << QByteArray("POST") << "/api/node/attribute?id=B"
                                          << QByteArray(R"({"name":"asn","value":"AS2"})");
    QTest::newRow("relation attribute") << QByteArray("POST") << "/api/edge/attribute?id=e1"
                                        << QByteArray(R"({"name":"seen","value":4})");
    QTest::newRow("relation attribute on a bare relation") << QByteArray("POST") << "/api/edge/attribute?id=e2"
                                                           << QByteArray(R"({"name":"k","value":true})");
    // The name is sent in lower case, while the fixture's media is "Rapport".
    QTest::newRow("media replacing one of its name") << QByteArray("POST")
                                                     << "/api/node/media?id=A&name=rapport&filename=report.pdf&desc=v2"
                                                     << QByteArray("PDF-2");
    QTest::newRow("media added") << QByteArray("POST") << "/api/node/media?id=X&filename=a/b/c.txt" << QByteArray("c");
    QTest::newRow("node fields") << QByteArray("PUT") << "/api/node?id=A"
                                 << QByteArray(R"({"label":" L ","pos":{"y":9},"visible":false,"mediaPath":"https://e.org/i.png"})");
    QTest::newRow("node image from the project") << QByteArray("PUT") << "/api/node?id=B"
                                                 << QByteArray(R"({"mediaPath":"nodes/A/medias/notes.txt"})");
    QTest::newRow("group members") << QByteArray("PUT") << "/api/node?id=G" << QByteArray(R"({"groupMembers":["X","A"]})");
    QTest::newRow("new group") << QByteArray("PUT") << "/api/node?id=X" << QByteArray(R"({"isGroup":true,"groupMembers":["Y"]})");
    QTest::newRow("member offset and parent") << QByteArray("PUT") << "/api/node?id=B"
                                              << QByteArray(R"({"groupOffset":{"x":1},"parentGroup":""})");
    QTest::newRow("ungrouping") << QByteArray("PUT") << "/api/node?id=G" << QByteArray(R"({"isGroup":false})");
    QTest::newRow("investigation link") << QByteArray("PUT") << "/api/node?id=A"
                                        << QByteArray(R"({"isInvestigationLink":true,"investigationPath":"/x.db"})");
    QTest::newRow("link cleared") << QByteArray("PUT") << "/api/node?id=X"
                                  << QByteArray(R"({"isInvestigationLink":false,"investigationPath":""})");
    QTest::newRow("relation fields") << QByteArray("PUT") << "/api/edge?id=e1"
                                     << QByteArray(R"({"label":"l","dir":"none","color":"#00ff00","width":2})");
    QTest::newRow("relation deleted") << QByteArray("DELETE") << "/api/edge?id=e1" << QByteArray();
    // A is a member of G and owns medias and a main image, so its folder holds files.
    QTest::newRow("member with files deleted") << QByteArray("DELETE") << "/api/node?id=A" << QByteArray();
    QTest::newRow("group deleted") << QByteArray("DELETE") << "/api/node?id=G" << QByteArray();
}

void TestApiRecordWrites::sameRowsAsAWholeSave()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, target);
    QFETCH(QByteArray, body);
    // The fixture's files go in this folder, outside the project folder that ApiTestServer makes.
    QTemporaryDir outside;
    ApiTestServer api(recordFixture(outside.path()));
    QList<ApiEdit> edits;
    // Every edit the server hands to the open tabs is recorded; one request must yield exactly
    // one.
    api.server.setChangeListener([&edits](const QString &, const ApiEdit &edit) { edits.append(edit); });
    const QString projectDir = QFileInfo(api.dbPath).absolutePath();
    QTemporaryDir reference;
    // The copy holds the project as it was before the request, the base on which the edit is
    // replayed.
    QVERIFY(copyTestTree(projectDir, reference.path()));

    // The project is joined with "&" or "?" as the target already has a query or not:
    // "/api/edge?id=e1" becomes "/api/edge?id=e1&db=alpha", "/api/node" becomes
    // "/api/node?db=alpha".
    const QString sep = target.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
    const HttpReply reply = api.call(method, target + sep + QStringLiteral("db=alpha"), api.adminKey, body);
    // Any 2xx status passes; on failure the message shows the status and the reply body.
    QVERIFY2(reply.status / 100 == 2, qPrintable(QString::number(reply.status) + QLatin1Char(' ') + reply.body));
    QCOMPARE(edits.size(), 1);

    const QString referenceDb = reference.filePath(QStringLiteral("alpha.kalvio.db"));
    {
        SqlProjectStore store(referenceDb);
        QString error;
        QVERIFY2(store.openExisting(&error), qPrintable(error));
        Graph graph;
        QVERIFY(store.loadGraph(graph, reference.path(), &error));
        // The edit is called on the loaded graph and must report success before the whole save.
        QVERIFY(edits.first()(graph));
        // Saving with the copy's folder as the project folder puts the media files there, for the
        // file comparison below.
        QVERIFY2(store.saveGraph(graph, reference.path(), &error), qPrintable(error));
    }
    QCOMPARE(projectRows(api.dbPath), projectRows(referenceDb));
    // A save deletes no file; the API's deletion of a node takes the node's folder with it.
    QStringList expectedFiles = projectFiles(reference.path());
    if (method == "DELETE" && target.startsWith(QLatin1String("/api/node?"))) {
        // The id comes from the target's own query: for "/api/node?id=A", every expected path
        // starting with "nodes/A/" is removed.
        const QString folder = QStringLiteral("nodes/%1/").arg(QUrlQuery(QUrl(target).query()).queryItemValue("id"));
        expectedFiles.removeIf([&folder](const QString &f) { return f.startsWith(folder); });
    }
    QCOMPARE(projectFiles(projectDir), expectedFiles);
    QCOMPARE(brokenMediaFiles(api.dbPath), QStringList());
}

// The membership rows of a group's changes, as written from the member lists: a member's offset
// is kept in the group it names as parent, zero in another.
void TestApiRecordWrites::membershipRows_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("rows");
    // Rows read group|member|x|y: A keeps (5, 6) because its parent is G, X gets (0, 0) because
    // its parent is not G, and B, left out of the list, has no row.
    QTest::newRow("members replaced") << "G" << QByteArray(R"({"groupMembers":["X","A"]})")
                                      << QStringList{"G|A|5|6", "G|X|0|0"};
    // Y names no parent, so its row in X is (0, 0), while G's rows stay as they were.
    QTest::newRow("new group beside") << "X" << QByteArray(R"({"isGroup":true,"groupMembers":["Y"]})")
                                      << QStringList{"G|A|5|6", "G|B|-3|0", "X|Y|0|0"};
    // With its parent emptied, B's row in G goes to (0, 0), even though the body also sets x to 1.
    QTest::newRow("member leaving its parent") << "B" << QByteArray(R"({"groupOffset":{"x":1},"parentGroup":""})")
                                               << QStringList{"G|A|5|6", "G|B|0|0"};
    // Only y is sent, so B keeps x at -3 and takes y = 2.
    QTest::newRow("member offset") << "B" << QByteArray(R"({"groupOffset":{"y":2}})") << QStringList{"G|A|5|6", "G|B|-3|2"};
    QTest::newRow("ungrouping") << "G" << QByteArray(R"({"isGroup":false})") << QStringList();
}

void TestApiRecordWrites::membershipRows()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, rows);
    QTemporaryDir outside;
    ApiTestServer api(recordFixture(outside.path()));
    // Updates here use the write key and must answer exactly 200.
    QCOMPARE(api.call("PUT", QStringLiteral("/api/node?db=alpha&id=") + id, api.writeKey, body).status, 200);
    SqlProjectStore store(api.dbPath);
    store.openExisting();
    QCOMPARE(queryRows(store.database(), QStringLiteral("SELECT * FROM group_members ORDER BY 1, 2")), rows);
}

KALVIO_TEST(TestApiRecordWrites)
#include "tst_apirecordwrites.moc"
