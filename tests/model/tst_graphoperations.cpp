/*
 * Exercises the graph-editing functions on one small sample graph. The tests cover removing nodes
 * along with the relations that touch them, and counting those relations first. They also cover
 * releasing the members of a deleted group, removing relations by id, preparing a clone with free
 * ids, and creating relations from one source to several targets. sample() is rebuilt for each
 * test, so no test sees another's changes. Expected ids are compared after sorting.
 */
#include "common/graphfixtures.h"
#include "common/testregistry.h"

#include "model/graphoperations.h"

#include <QTest>

namespace {

// Returns a sorted copy, so that expected lists can be written alphabetically whatever order
// keys() returns.
QStringList sortedKeys(const QStringList &keys)
{
    QStringList sorted = keys;
    sorted.sort();
    return sorted;
}

// Nodes A, B, C, D and the group G holding C (offset (10, 0)) and D (offset (0, 20)), at
// (100, 100); relations ab (A → B), bc (B → C), cd (C → D), da (D → A) and the bridge bg (B → G).
Graph sample(bool groupExpanded)
{
    Graph g;
    // Every plain node starts at (1, 1), so a released member that is placed elsewhere has visibly
    // been moved.
    for (const char *id : {"A", "B", "C", "D"})
        addNode(g, makeNode(QString::fromLatin1(id), QPointF(1, 1)));
    Node group = makeNode(QStringLiteral("G"), QPointF(100, 100));
    group.isGroup = true;
    group.expanded = groupExpanded;
    group.groupMembers = {QStringLiteral("C"), QStringLiteral("D")};
    addNode(g, group);
    g.nodes[QStringLiteral("C")].parentGroup = QStringLiteral("G");
    // The offsets place C and D relative to G; while G is collapsed, C's place is G's (100, 100)
    // plus (10, 0).
    g.nodes[QStringLiteral("C")].groupOffset = QPointF(10, 0);
    g.nodes[QStringLiteral("D")].parentGroup = QStringLiteral("G");
    g.nodes[QStringLiteral("D")].groupOffset = QPointF(0, 20);
    addEdge(g, makeEdge(QStringLiteral("ab"), QStringLiteral("A"), QStringLiteral("B")));
    addEdge(g, makeEdge(QStringLiteral("bc"), QStringLiteral("B"), QStringLiteral("C")));
    addEdge(g, makeEdge(QStringLiteral("cd"), QStringLiteral("C"), QStringLiteral("D")));
    addEdge(g, makeEdge(QStringLiteral("da"), QStringLiteral("D"), QStringLiteral("A")));
    addEdge(g, makeEdge(QStringLiteral("bg"), QStringLiteral("B"), QStringLiteral("G")));
    return g;
}

} // namespace

class TestGraphOperations : public QObject
{
    Q_OBJECT

private slots:
    void removeNodes_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<int>("touching");
        QTest::addColumn<QStringList>("nodesLeft");
        QTest::addColumn<QStringList>("edgesLeft");
        // Removing A counts ab and da, the two relations touching it.
        QTest::newRow("one node") << QStringList{"A"} << 2 << QStringList{"B", "C", "D", "G"}
                                  << QStringList{"bc", "bg", "cd"};
        // C and D touch bc, cd and da; cd joins the two and counts once, which makes 3. G stays,
        // though it held both.
        QTest::newRow("relation between two removed counted once")
            << QStringList{"C", "D"} << 3 << QStringList{"A", "B", "G"} << QStringList{"ab", "bg"};
        // The unknown id is skipped; B touches ab, bc and bg, so 3 are counted.
        QTest::newRow("unknown ids passed over")
            << QStringList{"nope", "B"} << 3 << QStringList{"A", "C", "D", "G"} << QStringList{"cd", "da"};
        // An empty set counts nothing and removes nothing.
        QTest::newRow("nothing") << QStringList{} << 0 << QStringList{"A", "B", "C", "D", "G"}
                                 << QStringList{"ab", "bc", "bg", "cd", "da"};
    }

    void removeNodes()
    {
        QFETCH(QStringList, removed);
        QFETCH(int, touching);
        QFETCH(QStringList, nodesLeft);
        QFETCH(QStringList, edgesLeft);
        Graph g = sample(false);
        // Both functions take a set, so a repeated id in the row would be used once.
        const QSet<QString> ids(removed.cbegin(), removed.cend());
        // Counted before removal, because the removal deletes the relations being counted.
        QCOMPARE(countTouchingEdges(g, ids), touching);
        removeNodesAndTheirEdges(g, ids);
        QCOMPARE(sortedKeys(g.nodes.keys()), nodesLeft);
        QCOMPARE(sortedKeys(g.edges.keys()), edgesLeft);
    }

    // A deleted group lets its members go: out of a collapsed group at their place in it, out
    // of an expanded one where they are shown.
    void removedGroupReleasesItsMembers_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<QPointF>("cPos");
        // Collapsed: C lands at G's (100, 100) plus its offset (10, 0), which gives (110, 100).
        QTest::newRow("collapsed") << false << QPointF(110, 100);
        // Expanded: C stays where it was shown, at (1, 1).
        QTest::newRow("expanded") << true << QPointF(1, 1);
    }

    void removedGroupReleasesItsMembers()
    {
        QFETCH(bool, expanded);
        QFETCH(QPointF, cPos);
        Graph g = sample(expanded);
        removeNodesAndTheirEdges(g, {QStringLiteral("G")});
        QVERIFY(!g.nodes.contains(QStringLiteral("G")));
        QVERIFY(!g.edges.contains(QStringLiteral("bg")));
        for (const QString &member : {QStringLiteral("C"), QStringLiteral("D")}) {
            QVERIFY(g.nodes.value(member).parentGroup.isEmpty());
            QCOMPARE(g.nodes.value(member).groupOffset, QPointF(0, 0));
        }
        QCOMPARE(g.nodes.value(QStringLiteral("C")).pos, cPos);
        // Only bg, the relation to G, goes; ab, bc, cd and da remain.
        QCOMPARE(g.edges.size(), 4);
    }

    void removeEdgesByIds()
    {
        Graph g = sample(false);
        // "ab" is passed twice and counts once, and the unknown "nope" counts not at all, so 2
        // relations are removed.
        QCOMPARE(removeEdges(g, {QStringLiteral("ab"), QStringLiteral("nope"), QStringLiteral("ab"),
                                 QStringLiteral("cd")}),
                 2);
        QCOMPARE(sortedKeys(g.edges.keys()), (QStringList{"bc", "bg", "da"}));
        QCOMPARE(g.nodes.size(), 5);
    }

    void cloneGetsFreeIds()
    {
        const Graph g = sample(false);
        Node original = g.nodes.value(QStringLiteral("A"));
        Attribute attr;
        attr.id = QStringLiteral("row-1");
        attr.key = QStringLiteral("asn");
        attr.value = QStringLiteral("AS1");
        original.attrs = {attr};

        // A's id is taken, so the clone gets a fresh one; its attribute row gets a new id too,
        // while the label and the attribute key are copied.
        const Node taken = prepareNodeClone(original, g);
        QVERIFY(!taken.id.isEmpty() && !g.nodes.contains(taken.id));
        QCOMPARE(taken.label, original.label);
        QCOMPARE(taken.attrs.size(), 1);
        QCOMPARE(taken.attrs.first().key, attr.key);
        QVERIFY(!taken.attrs.first().id.isEmpty() && taken.attrs.first().id != attr.id);

        // An id that no node uses is kept as it is.
        original.id = QStringLiteral("libre");
        QCOMPARE(prepareNodeClone(original, g).id, QStringLiteral("libre"));
        // An empty id is replaced by a generated one.
        original.id.clear();
        QVERIFY(!prepareNodeClone(original, g).id.isEmpty());
        QCOMPARE(g.nodes.size(), 5); // the graph is not changed
    }

    void relationsFromOneSource()
    {
        Graph g = sample(false);
        // The template names A as the source and leaves the target empty; its own id must not
        // reach the graph.
        Edge templ = makeEdge(QStringLiteral("modèle"), QStringLiteral("A"), QString());
        templ.label = QStringLiteral("relation");
        // B and C get relations in target order. A, the source itself, and "nope", which is no
        // node, are the 2 ignored.
        const RelationsCreated made = createRelationsFromSource(
            g, templ, {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("nope"), QStringLiteral("C")});
        QCOMPARE(made.ids.size(), 2);
        QCOMPARE(made.ignored, 2);
        QCOMPARE(g.edges.value(made.ids.at(0)).dst, QStringLiteral("B"));
        QCOMPARE(g.edges.value(made.ids.at(1)).dst, QStringLiteral("C"));
        for (const QString &id : made.ids) {
            QCOMPARE(g.edges.value(id).id, id);
            QCOMPARE(g.edges.value(id).src, QStringLiteral("A"));
            QCOMPARE(g.edges.value(id).label, QStringLiteral("relation"));
        }
        // Fresh ids, never the template's, free as it is.
        QVERIFY(made.ids.at(1) != made.ids.at(0));
        QVERIFY(!made.ids.contains(QStringLiteral("modèle")));
        QVERIFY(!g.edges.contains(QStringLiteral("modèle")));

        // No source: nothing is made.
        templ.src = QStringLiteral("nope");
        // With a source that is not a node, every target counts as ignored, and the graph keeps
        // its 5 + 2 = 7 relations.
        const RelationsCreated none = createRelationsFromSource(g, templ, {QStringLiteral("B")});
        QVERIFY(none.ids.isEmpty());
        QCOMPARE(none.ignored, 1);
        QCOMPARE(g.edges.size(), 7);
    }
};

// Registers the class with the shared test registry; the moc include supplies the Q_OBJECT code.
KALVIO_TEST(TestGraphOperations)
#include "tst_graphoperations.moc"
