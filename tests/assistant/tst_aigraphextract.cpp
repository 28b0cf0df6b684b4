/*
 * Checks the JSON extracts of a graph that are sent to the assistant. It covers how one node or
 * relation is written, how aiSubGraph walks relations both ways from seed ids down to a depth
 * under a node limit, that the extract lists follow the graph's own storage order, and how
 * aiSelectionSubGraph picks automatic seeds and reports truncation when nothing is selected.
 * Graphs are built with makeNode/makeEdge, and ids are read back from the extract's "nodes" and
 * "edges" arrays. The walk is compared as sets of ids, so order is checked only in storageOrder.
 */
#include "common/graphfixtures.h"
#include "common/testregistry.h"

#include "assistant/aigraphextract.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

namespace {

// Collects the "id" string of each element of the array under `member`. A missing member reads as
// an empty array and gives an empty list, and an element that is not an object gives an empty id.
QStringList idsOf(const QJsonObject &extract, const char *member)
{
    QStringList ids;
    for (const QJsonValue &v : extract.value(QLatin1String(member)).toArray())
        ids.append(v.toObject().value(QLatin1String("id")).toString());
    return ids;
}

// Drops order and duplicates, so walk rows can list ids in any order.
QSet<QString> setOf(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

// A - B - C - D (relations A->B, C->B, C->D), E alone, a relation from the non-node "ghost" to
// A, and a loop on D.
Graph chain()
{
    // Ids are case-sensitive and the relations are directed, so a walk that follows both
    // directions must reach B from A and from C.
    Graph g;
    for (const char *id : {"A", "B", "C", "D", "E"})
        addNode(g, makeNode(QString::fromLatin1(id)));
    addEdge(g, makeEdge(QStringLiteral("ab"), QStringLiteral("A"), QStringLiteral("B")));
    addEdge(g, makeEdge(QStringLiteral("cb"), QStringLiteral("C"), QStringLiteral("B")));
    addEdge(g, makeEdge(QStringLiteral("cd"), QStringLiteral("C"), QStringLiteral("D")));
    addEdge(g, makeEdge(QStringLiteral("dd"), QStringLiteral("D"), QStringLiteral("D")));
    // "ghost" is no node of the graph: a walk can cross this relation, but "ghost" never appears
    // among the extract's nodes.
    addEdge(g, makeEdge(QStringLiteral("ga"), QStringLiteral("ghost"), QStringLiteral("A")));
    return g;
}

} // namespace

// QTest runs the private slots in declaration order, and each `_data` slot supplies the rows of
// the slot of the same name.
class TestAiGraphExtract : public QObject
{
    Q_OBJECT

private slots:
    void recordForms();
    void walk_data();
    void walk();
    void storageOrder();
    void selectionExtract_data();
    void selectionExtract();
    void emptyGraph();
};

void TestAiGraphExtract::recordForms()
{
    // One node with every written field set, compared byte for byte. Compact QJsonDocument output
    // sorts keys, so the expected text must list them in ascending order.
    Node n = makeNode(QStringLiteral("n1"));
    n.label = QStringLiteral("évil.example");
    n.type = QStringLiteral("FQDN");
    n.description = QStringLiteral("d");
    n.shape = NodeShape(9);
    n.size = 2.5;
    n.color = QColor(0x12, 0xAB, 0xEF, 0x40);
    // Attribute order matters: the entry with an empty key is dropped, the later "k" (value "2")
    // replaces the earlier one, and " k " keeps its spaces as a key of its own.
    n.attrs = {{QStringLiteral("r1"), QStringLiteral("k"), QStringLiteral("1")},
               {QStringLiteral("r2"), QString(), QStringLiteral("no key")},
               {QStringLiteral("r3"), QStringLiteral("k"), QStringLiteral("2")},
               {QStringLiteral("r4"), QStringLiteral(" k "), QStringLiteral("3")}};
    Media m;
    m.name = QStringLiteral("capture");
    m.file = QStringLiteral("nodes/n1/medias/c.png");
    m.date = QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
    m.sha256 = QStringLiteral("ab");
    // The default Media has no date, so its object has no "date" key while every text field is
    // still present as "".
    n.medias = {m, Media{}};
    const QByteArray node = QJsonDocument(aiNodeObject(n)).toJson(QJsonDocument::Compact);
    // The colour loses its alpha and is written in lower case (#12abef), and the label's accented
    // text is raw UTF-8 rather than an escape.
    QCOMPARE(node, QByteArray("{\"attributes\":{\" k \":\"3\",\"k\":\"2\"},\"color\":\"#12abef\",\"description\":\"d\","
                              "\"id\":\"n1\",\"label\":\"") + QStringLiteral("évil.example").toUtf8()
                       + "\",\"medias\":[{\"author\":\"\",\"date\":\"2024-03-01T10:00:00Z\",\"description\":\"\","
                         "\"name\":\"capture\",\"path\":\"nodes/n1/medias/c.png\",\"sha256\":\"ab\",\"tags\":\"\"},"
                         "{\"author\":\"\",\"description\":\"\",\"name\":\"\",\"path\":\"\",\"sha256\":\"\",\"tags\":\"\"}],"
                         "\"shape\":\"cercle\",\"size\":2.5,\"type\":\"FQDN\"}");

    Edge e = makeEdge(QStringLiteral("e1"), QStringLiteral("a"), QStringLiteral("b"));
    e.label = QStringLiteral("résout");
    e.attrMap.insert(QStringLiteral("only"), QStringLiteral("map"));
    // attrMap alone adds no "attributes" key, and an edge without a colour set is written as
    // "#000000".
    QCOMPARE(QJsonDocument(aiEdgeObject(e)).toJson(QJsonDocument::Compact),
             QByteArray("{\"color\":\"#000000\",\"description\":\"\",\"id\":\"e1\",\"label\":\"") + QStringLiteral("résout").toUtf8()
                 + "\",\"source\":\"a\",\"target\":\"b\",\"type\":\"\"}");
    e.color = QColor(QStringLiteral("#A0B0C0"));
    // The entry's first field is empty but its key is set, and that is enough for it to be
    // written.
    e.attrs = {{QString(), QStringLiteral("w"), QStringLiteral("3")}};
    const QJsonObject coloured = aiEdgeObject(e);
    QCOMPARE(coloured.value(QLatin1String("color")).toString(), QStringLiteral("#a0b0c0"));
    QCOMPARE(coloured.value(QLatin1String("attributes")).toObject(), (QJsonObject{{QStringLiteral("w"), QStringLiteral("3")}}));
}

void TestAiGraphExtract::walk_data()
{
    QTest::addColumn<QStringList>("seeds");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("maxNodes");
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<QStringList>("edges");
    // Splits on spaces and skips empty parts, so list("") is an empty list, as the rows with no
    // expected ids need.
    const auto list = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); };
    // Depth 0 keeps the seeds plus the relations between them, the loop dd included; cb is left
    // out because B is not reached.
    QTest::newRow("depth 0: the seeds and what joins them")
        << list("C D") << 0 << 10 << list("C D") << list("cd dd");
    QTest::newRow("both ways along relations") << list("B") << 1 << 10 << list("A B C") << list("ab cb");
    // From B, depth 1 reaches A and C, and depth 2 adds D through cd and "ghost" through ga. The
    // relation ga is listed, but "ghost" is not.
    QTest::newRow("depth 2, a non-node reached") << list("B") << 2 << 10 << list("A B C D") << list("ab cb cd dd ga");
    // With one place, only the seed fits, and ab is left out because B never gets in.
    QTest::newRow("one place, one seed") << list("A") << 3 << 1 << list("A") << list("");
    QTest::newRow("one place, a seed with a loop") << list("D") << 3 << 1 << list("D") << list("dd");
    QTest::newRow("a seed that is no node walks and takes a place")
        << list("ghost") << 1 << 10 << list("A") << list("ga");
    // "ghost" uses the only place, so A is not admitted, and ga, which needs A, is not listed
    // either.
    QTest::newRow("ghost's place counts") << list("ghost") << 1 << 1 << list("") << list("");
    // All four seeds are kept even past the limit of 2, but no neighbour is added: D is not
    // reached, so only the relations among the seeds remain.
    QTest::newRow("seeds all taken beyond the limit") << list("A B C E") << 2 << 2 << list("A B C E") << list("ab cb");
    QTest::newRow("no limit left: nothing but a node") << list("E") << 5 << 10 << list("E") << list("");
    QTest::newRow("empty seeds skipped") << QStringList{QString(), QStringLiteral("E")} << 1 << 10 << list("E") << list("");
    // "a" matches no node, not even "A": the result is empty lists, yet both keys are still
    // present.
    QTest::newRow("ids compared exactly") << list("a") << 2 << 10 << list("") << list("");
}

void TestAiGraphExtract::walk()
{
    QFETCH(QStringList, seeds);
    QFETCH(int, depth);
    QFETCH(int, maxNodes);
    QFETCH(QStringList, nodes);
    QFETCH(QStringList, edges);
    const QJsonObject extract = aiSubGraph(chain(), seeds, depth, maxNodes);
    // keys() is sorted, and the extract must hold exactly these two keys, with no truncation
    // fields from aiSubGraph.
    QCOMPARE(extract.keys(), (QStringList{QStringLiteral("edges"), QStringLiteral("nodes")}));
    QCOMPARE(setOf(idsOf(extract, "nodes")), setOf(nodes));
    QCOMPARE(setOf(idsOf(extract, "edges")), setOf(edges));
}

void TestAiGraphExtract::storageOrder()
{
    // The walk meets nodes in its own order; the extract lists them in the graph's order.
    Graph g;
    for (int i = 0; i < 40; ++i)
        addNode(g, makeNode(QStringLiteral("n%1").arg(i)));
    // Relation ei runs from n(i+1) to ni, so the walk from n20 goes against the direction on one
    // side and with it on the other.
    for (int i = 0; i < 39; ++i)
        addEdge(g, makeEdge(QStringLiteral("e%1").arg(i), QStringLiteral("n%1").arg(i + 1), QStringLiteral("n%1").arg(i)));
    // Depth 5 from n20 reaches n15..n25, which is 11 nodes, and the relations e15..e24, whose two
    // ends both lie in that range.
    const QJsonObject extract = aiSubGraph(g, {QStringLiteral("n20")}, 5, 100);
    QStringList nodeOrder, edgeOrder;
    for (const Node &n : std::as_const(g.nodes)) {
        // mid(1) strips the leading "n" (and "e" below) to get the index. The expected lists are
        // built in the order of the graph's own containers.
        const int i = n.id.mid(1).toInt();
        if (i >= 15 && i <= 25)
            nodeOrder.append(n.id);
    }
    for (const Edge &e : std::as_const(g.edges)) {
        const int i = e.id.mid(1).toInt();
        if (i >= 15 && i <= 24)
            edgeOrder.append(e.id);
    }
    QCOMPARE(idsOf(extract, "nodes"), nodeOrder);
    QCOMPARE(idsOf(extract, "edges"), edgeOrder);
    // A negative depth, or a limit of 0, gives an object with no keys at all, not empty "nodes"
    // and "edges" arrays.
    QCOMPARE(aiSubGraph(g, {QStringLiteral("n1")}, -1, 10), QJsonObject());
    QCOMPARE(aiSubGraph(g, {QStringLiteral("n1")}, 1, 0), QJsonObject());
}

void TestAiGraphExtract::selectionExtract_data()
{
    QTest::addColumn<int>("nodeCount");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<int>("seedCount");  // -1: no automatic seeds
    QTest::addColumn<int>("extracted");
    QTest::addColumn<bool>("truncated");
    // With nothing selected among 200 nodes, 15 seeds are chosen automatically. The walk then
    // stops at 120 nodes and reports truncation.
    QTest::newRow("200 nodes, nothing selected") << 200 << QStringList() << 15 << 120 << true;
    // With 7 nodes, every node becomes a seed and nothing is cut off.
    QTest::newRow("7 nodes, nothing selected") << 7 << QStringList() << 7 << 7 << false;
    // A selection gives no auto_seed keys and, here, no truncation.
    QTest::newRow("a selection") << 200 << QStringList{QStringLiteral("n5")} << -1 << 26 << false;
}

void TestAiGraphExtract::selectionExtract()
{
    QFETCH(int, nodeCount);
    QFETCH(QStringList, selected);
    QFETCH(int, seedCount);
    QFETCH(int, extracted);
    QFETCH(bool, truncated);
    // Nodes on a line around x = 1000; node i is joined to i + 1 and i + 2 when they exist
    // (among the first ten, only to each other).
    Graph g;
    for (int i = 0; i < nodeCount; ++i)
        addNode(g, makeNode(QStringLiteral("n%1").arg(i), QPointF(1000 + i * 10, 0)));
    for (int i = 0; i < nodeCount; ++i) {
        for (int step : {1, 2}) {
            // When nodeCount is at least 10, an edge inside the first ten nodes is added only if
            // both ends are below 10. So n8 and n9 have no edge to n10 or n11.
            if (i + step < nodeCount && (nodeCount < 10 || i >= 10 || i + step < 10))
                addEdge(g, makeEdge(QStringLiteral("e%1_%2").arg(i).arg(step), QStringLiteral("n%1").arg(i),
                                    QStringLiteral("n%1").arg(i + step)));
        }
    }
    // Many leaves around the middle, so that depth 2 reaches beyond 120 nodes.
    if (nodeCount == 200) {
        for (int i = 90; i < 110; ++i) {
            for (int j = 0; j < 10; ++j)
                addEdge(g, makeEdge(QStringLiteral("x%1_%2").arg(i).arg(j), QStringLiteral("n%1").arg(i),
                                    QStringLiteral("n%1").arg((i * 7 + j * 13) % 200)));
        }
    }
    const QJsonObject extract = aiSelectionSubGraph(g, selected);
    QCOMPARE(idsOf(extract, "nodes").size(), extracted);
    QCOMPARE(extract.value(QLatin1String("truncated")).toBool(), truncated);
    // max_nodes, and below it depth_used, are present only when the extract was truncated.
    QCOMPARE(extract.contains(QLatin1String("max_nodes")), truncated);
    if (truncated) {
        QCOMPARE(extract.value(QLatin1String("max_nodes")).toInt(), 120);
        QCOMPARE(extract.value(QLatin1String("depth_used")).toInt(), 2);
    }
    QCOMPARE(extract.contains(QLatin1String("auto_seed_used")), seedCount >= 0);
    if (seedCount >= 0) {
        QCOMPARE(extract.value(QLatin1String("auto_seed_used")).toBool(), true);
        QCOMPARE(extract.value(QLatin1String("auto_seed_count")).toInt(), seedCount);
    }
    if (seedCount == 15) {
        // The seeds are the 15 nodes nearest the centre (x = 1995): n92 .. n106 around n99.5.
        const QSet<QString> reached = setOf(idsOf(extract, "nodes"));
        // Starts at n93, not n92: n92 (x 1920) and n107 (x 2070) are both 75 from 1995. The 15th
        // seed is a tie, and only the 14 certain seeds are checked.
        for (int i = 93; i <= 106; ++i)
            QVERIFY2(reached.contains(QStringLiteral("n%1").arg(i)), qPrintable(QString::number(i)));
    }
}

void TestAiGraphExtract::emptyGraph()
{
    const Graph empty;
    // An empty graph still reports automatic seeding, with a count of 0, but has no "nodes",
    // "edges" or truncation keys.
    QCOMPARE(QJsonDocument(aiSelectionSubGraph(empty, {})).toJson(QJsonDocument::Compact),
             QByteArray("{\"auto_seed_count\":0,\"auto_seed_used\":true}"));
}

KALVIO_TEST(TestAiGraphExtract)
#include "tst_aigraphextract.moc"
