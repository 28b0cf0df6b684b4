/*
 * Covers the group commands on small hand-built graphs. It tests making a group node from member
 * positions, inserting it with bridge relations that stand in for the members' outside links, and
 * adding members later. It also tests finding and breaking containment cycles, dissolving,
 * expanding and collapsing, and extracting a group's subgraph. A group records its bridge ids in
 * one comma-separated attribute under kBridgeEdgesKey, and each member keeps its parent group and
 * an offset from the group's position; the tests read both back. bridgeEnds reduces bridges to
 * endpoint strings, so results can be compared without knowing the generated ids.
 */
#include "common/testregistry.h"

#include "model/groupoperations.h"

#include <QTest>

namespace {

Node node(const QString &id, const QPointF &pos)
{
    Node n;
    n.id = id;
    n.label = id;
    n.pos = pos;
    return n;
}

Edge edge(const QString &id, const QString &src, const QString &dst)
{
    Edge e;
    e.id = id;
    e.src = src;
    e.dst = dst;
    return e;
}

// A, B, C and an outside node X, with A → X, X → B and A → B.
Graph groupSample()
{
    Graph g;
    for (const Node &n : {node(QStringLiteral("A"), QPointF(0, 0)), node(QStringLiteral("B"), QPointF(100, 0)),
                          node(QStringLiteral("C"), QPointF(50, 90)), node(QStringLiteral("X"), QPointF(500, 500))})
        g.nodes.insert(n.id, n);
    for (const Edge &e : {edge(QStringLiteral("ax"), QStringLiteral("A"), QStringLiteral("X")),
                          edge(QStringLiteral("xb"), QStringLiteral("X"), QStringLiteral("B")),
                          edge(QStringLiteral("ab"), QStringLiteral("A"), QStringLiteral("B"))})
        g.edges.insert(e.id, e);
    return g;
}

QStringList recordedBridges(const Graph &g, const QString &groupId)
{
    // Returns the group's bridge record split on commas, or an empty list when the group has no
    // such attribute; the pieces are not trimmed.
    for (const Attribute &a : g.nodes.value(groupId).attrs) {
        if (a.key == QLatin1String(kBridgeEdgesKey))
            return a.value.split(QLatin1Char(','));
    }
    return {};
}

// Bridges of the group as "G>X" or "X>G", sorted.
QStringList bridgeEnds(const Graph &g, const QString &groupId)
{
    QStringList ends;
    // Any relation leaving the group reads as G>dst and any entering reads as src>G, with the
    // group's generated id written as G.
    for (const Edge &e : g.edges) {
        if (e.src == groupId)
            ends.append(QStringLiteral("G>") + e.dst);
        else if (e.dst == groupId)
            ends.append(e.src + QStringLiteral(">G"));
    }
    // Sorted, so the order in which the container yields relations does not matter.
    ends.sort();
    return ends;
}

} // namespace

// Slots are declared here and defined below; each _data slot feeds rows to the slot of the same
// name.
class TestGroupOperations : public QObject
{
    Q_OBJECT

private slots:
    void makeGroupNodeLeavesTheGraphAlone();
    void insertRecordsEachBridgeOnce();
    void addingMoreMembersAddsNoSecondBridge();
    void eachRelationHasItsBridge();
    void editedBridgesAndRelationsKeepTheirBridge_data();
    void editedBridgesAndRelationsKeepTheirBridge();
    void bridgesOfOlderProjectsAreRecognised();
    void nodesLeaveTheirFormerGroup();
    void idsThatAreNotNodesArePassedOver();
    void dissolve();
    void expandAndCollapse();
    void subgraphOfMembers();
    void groupCycles_data();
    void groupCycles();
    void cyclesAreBrokenOnce();
};

void TestGroupOperations::makeGroupNodeLeavesTheGraphAlone()
{
    const Graph g = groupSample();
    Graph copy = g;
    const Node group = makeGroupNode(copy, {{QStringLiteral("A"), QPointF(0, 0)},
                                            {QStringLiteral("B"), QPointF(100, 0)},
                                            {QStringLiteral("C"), QPointF(50, 90)}});
    QVERIFY(group.isGroup);
    QCOMPARE(group.label, QStringLiteral("Groupe"));
    QCOMPARE(group.type, QStringLiteral("groupe"));
    // The centre of the three positions: ((0 + 100 + 50) / 3, (0 + 0 + 90) / 3) = (50, 30).
    QCOMPARE(group.pos, QPointF(50, 30));
    QCOMPARE(group.groupMembers, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // The id is new to the graph and has no brace.
    QVERIFY(!group.id.isEmpty() && !copy.nodes.contains(group.id) && !group.id.contains(QLatin1Char('{')));
    // makeGroupNode only reads the graph, so the node count and A's parent stay as before.
    QCOMPARE(copy.nodes.size(), g.nodes.size());
    QVERIFY(copy.nodes.value(QStringLiteral("A")).parentGroup.isEmpty());
}

void TestGroupOperations::insertRecordsEachBridgeOnce()
{
    Graph g = groupSample();
    const Node group = makeGroupNode(g, {{QStringLiteral("A"), QPointF(0, 0)}, {QStringLiteral("B"), QPointF(100, 0)}});
    // Two bridges: ax (A → X) becomes G → X and xb (X → B) becomes X → G.
    QCOMPARE(insertGroupNode(g, group), 2);
    QCOMPARE(bridgeEnds(g, group.id), (QStringList{QStringLiteral("G>X"), QStringLiteral("X>G")}));
    QStringList recorded = recordedBridges(g, group.id);
    QCOMPARE(recorded.size(), 2);
    for (const QString &id : std::as_const(recorded))
        QVERIFY(g.edges.contains(id));
    // The originals stay; A → B joins two members and gets none.
    QCOMPARE(g.edges.size(), 5);
    QCOMPARE(g.nodes.value(QStringLiteral("A")).parentGroup, group.id);
    // Offset is member position minus group position: the group sits at (50, 0), so A gets (0, 0)
    // − (50, 0) = (−50, 0) and B gets (50, 0).
    QCOMPARE(g.nodes.value(QStringLiteral("A")).groupOffset, QPointF(-50, 0));
    QCOMPARE(g.nodes.value(QStringLiteral("B")).groupOffset, QPointF(50, 0));
}

void TestGroupOperations::addingMoreMembersAddsNoSecondBridge()
{
    Graph g = groupSample();
    // A group of A alone: ab gives G>B and ax gives G>X.
    const Node group = makeGroupNode(g, {{QStringLiteral("A"), QPointF(0, 0)}});
    insertGroupNode(g, group);
    const QStringList first{QStringLiteral("G>B"), QStringLiteral("G>X")};
    QCOMPARE(bridgeEnds(g, group.id), first);
    // C has no relation: A's relations keep their one bridge each.
    QVERIFY(addNodesToGroup(g, {QStringLiteral("C")}, group.id).isEmpty());
    QCOMPARE(bridgeEnds(g, group.id), first);
    // B brings X → B (A → B now joins two members; its bridge stays as it was).
    const QStringList made = addNodesToGroup(g, {QStringLiteral("B"), QStringLiteral("B")}, group.id);
    QCOMPARE(made.size(), 1);
    QCOMPARE(bridgeEnds(g, group.id),
             (QStringList{QStringLiteral("G>B"), QStringLiteral("G>X"), QStringLiteral("X>G")}));
    QCOMPARE(recordedBridges(g, group.id).size(), 3);
    QCOMPARE(recordedBridges(g, group.id).last(), made.first());
    QCOMPARE(g.nodes.value(group.id).groupMembers.size(), 3);
    // A relation that differs from a bridged one in any field gets its own bridge.
    Edge parallel = edge(QStringLiteral("ax2"), QStringLiteral("A"), QStringLiteral("X"));
    parallel.label = QStringLiteral("autre");
    g.edges.insert(parallel.id, parallel);
    // ax2 differs from ax only by its label, so it gets a bridge; the second call finds every
    // relation bridged and makes none.
    QCOMPARE(addBridgeRelations(g, group.id).size(), 1);
    QCOMPARE(addBridgeRelations(g, group.id).size(), 0);
}

// Relations alike, of different members, each get their own bridge, under the id derived
// from the group and the relation.
void TestGroupOperations::eachRelationHasItsBridge()
{
    Graph g = groupSample();
    // cx has the same ends as ax but comes from another member; the bridges are keyed by group and
    // relation, so G>X appears twice.
    g.edges.insert(QStringLiteral("cx"), edge(QStringLiteral("cx"), QStringLiteral("C"), QStringLiteral("X")));
    const Node group = makeGroupNode(g, {{QStringLiteral("A"), QPointF(0, 0)}, {QStringLiteral("C"), QPointF(50, 90)}});
    insertGroupNode(g, group);
    QCOMPARE(bridgeEnds(g, group.id),
             (QStringList{QStringLiteral("G>B"), QStringLiteral("G>X"), QStringLiteral("G>X")}));
    QStringList recorded = recordedBridges(g, group.id);
    recorded.sort();
    QStringList expected{bridgeIdFor(group.id, QStringLiteral("ab")), bridgeIdFor(group.id, QStringLiteral("ax")),
                         bridgeIdFor(group.id, QStringLiteral("cx"))};
    expected.sort();
    QCOMPARE(recorded, expected);
    QCOMPARE(g.edges.value(bridgeIdFor(group.id, QStringLiteral("cx"))).src, group.id);
    // Every relation is already bridged, so nothing more is made.
    QVERIFY(addBridgeRelations(g, group.id).isEmpty());
}

void TestGroupOperations::editedBridgesAndRelationsKeepTheirBridge_data()
{
    QTest::addColumn<bool>("editBridge");
    QTest::addColumn<bool>("editRelation");
    QTest::newRow("bridge edited") << true << false;
    QTest::newRow("relation edited") << false << true;
    QTest::newRow("both edited") << true << true;
}

// A bridge or its relation edited since (label, colour...) still counts as that relation's
// bridge: adding a member makes no second one.
void TestGroupOperations::editedBridgesAndRelationsKeepTheirBridge()
{
    QFETCH(bool, editBridge);
    QFETCH(bool, editRelation);
    Graph g = groupSample();
    const Node group = makeGroupNode(g, {{QStringLiteral("A"), QPointF(0, 0)}});
    insertGroupNode(g, group);
    // The bridge for ax is looked up by its derived id; editing its label and colour, or ax's
    // label, must not stop it counting as ax's bridge.
    const QString bridge = bridgeIdFor(group.id, QStringLiteral("ax"));
    QVERIFY(g.edges.contains(bridge));
    if (editBridge) {
        g.edges[bridge].label = QStringLiteral("renommé");
        g.edges[bridge].color = Qt::blue;
    }
    if (editRelation)
        g.edges[QStringLiteral("ax")].label = QStringLiteral("revu");
    const int before = g.edges.size();
    QVERIFY(addNodesToGroup(g, {QStringLiteral("C")}, group.id).isEmpty());
    QCOMPARE(g.edges.size(), before);
    QCOMPARE(bridgeEnds(g, group.id), (QStringList{QStringLiteral("G>B"), QStringLiteral("G>X")}));
    // The edits survive: the bridge is neither replaced nor reset.
    QCOMPARE(g.edges.value(bridge).label, editBridge ? QStringLiteral("renommé") : QString());
}

// A group saved before bridge ids were derived keeps its bridges (random ids): a relation
// they copy field for field gets no second bridge; an edited one of those is no match.
void TestGroupOperations::bridgesOfOlderProjectsAreRecognised()
{
    Graph g = groupSample();
    // Built by hand rather than through insertGroupNode, so the only bridge is random-1, recorded
    // in the group's attribute.
    Node group = makeGroupNode(g, {});
    group.groupMembers = {QStringLiteral("A")};
    Edge older = edge(QStringLiteral("random-1"), group.id, QStringLiteral("X"));
    g.edges.insert(older.id, older);
    group.attrs.append({QStringLiteral("attr-1"), QString::fromLatin1(kBridgeEdgesKey), older.id});
    g.nodes.insert(group.id, group);
    g.nodes[QStringLiteral("A")].parentGroup = group.id;

    // random-1 has ax's target X and differs only in its id and its group end, so only ab gets a
    // new bridge, appended after the old id.
    const QStringList made = addBridgeRelations(g, group.id);
    QCOMPARE(made, QStringList{bridgeIdFor(group.id, QStringLiteral("ab"))}); // A → X has one
    QCOMPARE(bridgeEnds(g, group.id), (QStringList{QStringLiteral("G>B"), QStringLiteral("G>X")}));
    QCOMPARE(recordedBridges(g, group.id), (QStringList{older.id, made.first()}));
}

void TestGroupOperations::nodesLeaveTheirFormerGroup()
{
    Graph g = groupSample();
    const Node first = makeGroupNode(g, {{QStringLiteral("A"), QPointF(0, 0)}, {QStringLiteral("C"), QPointF(50, 90)}});
    insertGroupNode(g, first);
    Node second = makeGroupNode(g, {});
    // The second group sits at (1000, 0), so A at (0, 0) gets the offset (−1000, 0).
    second.pos = QPointF(1000, 0);
    insertGroupNode(g, second);
    // Moving A removes it from the first group's list, which leaves C.
    addNodesToGroup(g, {QStringLiteral("A")}, second.id);
    QCOMPARE(g.nodes.value(first.id).groupMembers, QStringList{QStringLiteral("C")});
    QCOMPARE(g.nodes.value(second.id).groupMembers, QStringList{QStringLiteral("A")});
    QCOMPARE(g.nodes.value(QStringLiteral("A")).parentGroup, second.id);
    QCOMPARE(g.nodes.value(QStringLiteral("A")).groupOffset, QPointF(-1000, 0));
}

void TestGroupOperations::idsThatAreNotNodesArePassedOver()
{
    Graph g = groupSample();
    const Node group = makeGroupNode(g, {});
    insertGroupNode(g, group);
    // The group's own id, the relation id ab and the unknown nope are skipped; only C joins.
    addNodesToGroup(g, {group.id, QStringLiteral("ab"), QStringLiteral("nope"), QStringLiteral("C")}, group.id);
    QCOMPARE(g.nodes.value(group.id).groupMembers, QStringList{QStringLiteral("C")});
    // Not a group: nothing at all.
    const Graph before = g;
    QVERIFY(addNodesToGroup(g, {QStringLiteral("B")}, QStringLiteral("X")).isEmpty());
    QVERIFY(g.nodes.value(QStringLiteral("B")).parentGroup.isEmpty());
    QCOMPARE(g.edges.size(), before.edges.size());
}

// G1 holds G2, which holds G3; A is a plain node.
static Graph nestedGroups()
{
    Graph g = groupSample();
    // Group nodes at the default position, with no members until they are set below.
    for (const char *id : {"G1", "G2", "G3"}) {
        Node n = node(QString::fromLatin1(id), QPointF());
        n.isGroup = true;
        g.nodes.insert(n.id, n);
    }
    g.nodes[QStringLiteral("G1")].groupMembers = {QStringLiteral("G2")};
    g.nodes[QStringLiteral("G2")].groupMembers = {QStringLiteral("G3")};
    g.nodes[QStringLiteral("G2")].parentGroup = QStringLiteral("G1");
    g.nodes[QStringLiteral("G3")].parentGroup = QStringLiteral("G2");
    return g;
}

void TestGroupOperations::groupCycles_data()
{
    // Each row asks whether adding members to group would close a loop, and expects the loop as a
    // path that starts and ends at group, or an empty list when there is none.
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QStringList>("cycle");
    QTest::newRow("itself") << "G3" << QStringList{"A", "G3"} << QStringList{"G3", "G3"};
    // G2 already holds G3, so G3 holding G2 gives G3 > G2 > G3.
    QTest::newRow("its parent") << "G3" << QStringList{"G2"} << QStringList{"G3", "G2", "G3"};
    // G1 reaches G3 through G2, so the path runs G3 > G1 > G2 > G3; A adds no loop.
    QTest::newRow("through two groups") << "G3" << QStringList{"A", "G1"} << QStringList{"G3", "G1", "G2", "G3"};
    // G3 already lies below G1; holding it directly is nesting, not a loop.
    QTest::newRow("a group below it") << "G1" << QStringList{"G3", "A"} << QStringList();
    QTest::newRow("unknown ids") << "G1" << QStringList{"nope"} << QStringList();
}

void TestGroupOperations::groupCycles()
{
    QFETCH(QString, group);
    QFETCH(QStringList, members);
    QFETCH(QStringList, cycle);
    const Graph g = nestedGroups();
    QCOMPARE(groupCycleThrough(g, group, members), cycle);

    // The group commands pass over a member that would close a cycle.
    Graph changed = g;
    // Members that would close a loop are skipped while the rest, such as A, still join;
    // afterwards no group's members form a loop.
    addNodesToGroup(changed, members, group);
    for (const Node &n : std::as_const(changed.nodes)) {
        if (n.isGroup)
            QVERIFY2(groupCycleThrough(changed, n.id, n.groupMembers).isEmpty(), qPrintable(n.id));
    }
    // A ends up a member exactly when the row asked for it.
    QCOMPARE(changed.nodes.value(group).groupMembers.contains(QStringLiteral("A")), members.contains(QStringLiteral("A")));
}

void TestGroupOperations::cyclesAreBrokenOnce()
{
    Graph g = nestedGroups();
    // G3 now holds G1 as well, which closes G1 > G2 > G3 > G1.
    g.nodes[QStringLiteral("G3")].groupMembers = {QStringLiteral("G1"), QStringLiteral("A")};
    g.nodes[QStringLiteral("G1")].parentGroup = QStringLiteral("G3");
    // One note for one break: G1 leaves G3, while G2 stays in G1 and G3 stays in G2.
    const QStringList notes = breakGroupCycles(g);
    QCOMPARE(notes, QStringList{"« G1 » retiré du groupe « G3 », qu'il contenait déjà."});
    QCOMPARE(g.nodes.value(QStringLiteral("G3")).groupMembers, QStringList{QStringLiteral("A")});
    QVERIFY(g.nodes.value(QStringLiteral("G1")).parentGroup.isEmpty());
    QCOMPARE(g.nodes.value(QStringLiteral("G2")).parentGroup, QStringLiteral("G1"));
    // All three groups come out expanded.
    for (const char *id : {"G1", "G2", "G3"})
        QVERIFY2(g.nodes.value(QString::fromLatin1(id)).expanded, id);
    // A second pass finds no loop left and reports nothing.
    QVERIFY(breakGroupCycles(g).isEmpty());
}

void TestGroupOperations::dissolve()
{
    Graph g = groupSample();
    const Node group = makeGroupNode(g, {{QStringLiteral("A"), QPointF(0, 0)}, {QStringLiteral("B"), QPointF(100, 0)}});
    insertGroupNode(g, group);
    // A member moved while the group was open goes back to the group's position plus its offset.
    g.nodes[QStringLiteral("A")].pos = QPointF(777, 777);
    g.nodes[group.id].pos = QPointF(60, 10);
    // The offsets (−50, 0) and (50, 0) from the new group position (60, 10) give A (10, 10) and B
    // (110, 10).
    QVERIFY(dissolveGroup(g, group.id));
    QVERIFY(!g.nodes.contains(group.id));
    QCOMPARE(g.nodes.value(QStringLiteral("A")).pos, QPointF(10, 10));
    QCOMPARE(g.nodes.value(QStringLiteral("B")).pos, QPointF(110, 10));
    QVERIFY(g.nodes.value(QStringLiteral("A")).parentGroup.isEmpty());
    QCOMPARE(g.nodes.value(QStringLiteral("A")).groupOffset, QPointF(0, 0));
    QCOMPARE(g.edges.size(), 3); // the bridges went, the members' own relations stay
    // A plain node and an unknown id are not dissolved, and the call returns false.
    QVERIFY(!dissolveGroup(g, QStringLiteral("X")));
    QVERIFY(!dissolveGroup(g, QStringLiteral("missing")));
}

void TestGroupOperations::expandAndCollapse()
{
    Graph g = groupSample();
    const Node group = makeGroupNode(g, {{QStringLiteral("A"), QPointF(0, 0)}, {QStringLiteral("B"), QPointF(100, 0)}});
    insertGroupNode(g, group);
    g.nodes[group.id].groupMembers.append(QStringLiteral("gone")); // a stale member is passed over
    QVERIFY(!collapseGroup(g, group.id)); // a new group starts collapsed
    g.nodes[group.id].pos = QPointF(0, 100);
    g.nodes[QStringLiteral("A")].pos = QPointF(777, 777);
    // Expanding places members at group position plus offset: (0, 100) + (−50, 0) = (−50, 100) for
    // A, replacing its (777, 777).
    QVERIFY(expandGroup(g, group.id));
    QVERIFY(g.nodes.value(group.id).expanded);
    QCOMPARE(g.nodes.value(QStringLiteral("A")).pos, QPointF(-50, 100));
    QCOMPARE(g.nodes.value(QStringLiteral("B")).pos, QPointF(50, 100));
    QCOMPARE(g.nodes.value(QStringLiteral("C")).pos, QPointF(50, 90)); // not a member
    QVERIFY(!g.nodes.contains(QStringLiteral("gone")));
    // Expanding a group that is already open returns false.
    QVERIFY(!expandGroup(g, group.id));

    // Collapsing moves nobody: the offsets put them back at the next expansion.
    g.nodes[QStringLiteral("A")].pos = QPointF(5, 5);
    QVERIFY(collapseGroup(g, group.id));
    QVERIFY(!g.nodes.value(group.id).expanded);
    QCOMPARE(g.nodes.value(QStringLiteral("A")).pos, QPointF(5, 5));
    // Collapsing a group that is already collapsed returns false.
    QVERIFY(!collapseGroup(g, group.id));
    // Neither a plain node nor an unknown id can be expanded or collapsed, and X's expanded flag
    // stays unset.
    for (const QString &notGroup : {QStringLiteral("X"), QStringLiteral("missing")}) {
        QVERIFY(!expandGroup(g, notGroup));
        QVERIFY(!collapseGroup(g, notGroup));
    }
    QVERIFY(!g.nodes.value(QStringLiteral("X")).expanded);
}

void TestGroupOperations::subgraphOfMembers()
{
    Graph g = groupSample();
    const Node group = makeGroupNode(g, {{QStringLiteral("A"), QPointF(0, 0)}, {QStringLiteral("B"), QPointF(100, 0)}});
    insertGroupNode(g, group);
    // The subgraph holds A and B detached from the group, with no parent and a zero offset, while
    // A keeps its stored (0, 0) position.
    const Graph part = groupSubgraph(g, group.id);
    QCOMPARE(part.nodes.keys().size(), 2);
    QVERIFY(part.nodes.contains(QStringLiteral("A")) && part.nodes.contains(QStringLiteral("B")));
    QVERIFY(part.nodes.value(QStringLiteral("A")).parentGroup.isEmpty());
    QCOMPARE(part.nodes.value(QStringLiteral("A")).groupOffset, QPointF(0, 0));
    QCOMPARE(part.nodes.value(QStringLiteral("A")).pos, QPointF(0, 0));
    // Only A → B joins two members: the bridges and the relations to X stay behind.
    QCOMPARE(part.edges.keys(), QStringList{QStringLiteral("ab")});
    // A plain node or an unknown id yields an empty subgraph.
    QVERIFY(groupSubgraph(g, QStringLiteral("X")).nodes.isEmpty());
    QVERIFY(groupSubgraph(g, QStringLiteral("missing")).nodes.isEmpty());
}

// Registers the class with the shared test registry; the moc include supplies the Q_OBJECT code.
KALVIO_TEST(TestGroupOperations)
#include "tst_groupoperations.moc"
