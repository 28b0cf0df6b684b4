/*
 * Tests the editing window's group commands against a small scene: adding members to a group node,
 * moving a member to another group, expanding and collapsing, dissolving after a confirmation box,
 * opening a group in a new tab, listing a group's nodes and relations, and reaching these commands
 * from the group item's context menu. Most tests start from Grouped, whose constructor has already
 * put A and B into G through the node item's request slot. The checks read the tab's graph
 * directly and then the scene items the window rebuilt from it. init starts SceneCheck and cleanup
 * ends it, so every rebuild inside a test is checked; cleanup also resets DialogSeam's hooks after
 * each test.
 */
#include "common/menuanswers.h"
#include "common/testregistry.h"
#include "common/scenecheck.h"
#include "editingfixtures.h"

#include "editing/edgeslistdialog.h"
#include "model/groupoperations.h"
#include "editing/nodeslistdialog.h"

#include <QTabWidget>
#include <QTest>

namespace {

// A (0, 0), B (100, 0) and C (0, 100); X (500, 500) outside; the group G at (50, 50) with
// no member yet, labelled "Cellule". Relations: A → X ("ax"), X → B ("xb"), A → B ("ab"),
// A → G ("ag").
void groupScene(Graph &g)
{
    addNode(g, makeNode(QStringLiteral("A"), QPointF(0, 0)));
    addNode(g, makeNode(QStringLiteral("B"), QPointF(100, 0)));
    addNode(g, makeNode(QStringLiteral("C"), QPointF(0, 100)));
    addNode(g, makeNode(QStringLiteral("X"), QPointF(500, 500)));
    // G starts with no members, so the first add request is the one that builds its bridges.
    Node group = makeNode(QStringLiteral("G"), QPointF(50, 50));
    group.isGroup = true;
    group.label = QStringLiteral("Cellule");
    addNode(g, group);
    // ax is given a non-default direction and a label so that addMembers can check that its bridge
    // keeps both.
    Edge ax = makeEdge(QStringLiteral("ax"), QStringLiteral("A"), QStringLiteral("X"), EdgeDirection::DirectedInverse);
    ax.label = QStringLiteral("contacte");
    addEdge(g, ax);
    addEdge(g, makeEdge(QStringLiteral("xb"), QStringLiteral("X"), QStringLiteral("B")));
    addEdge(g, makeEdge(QStringLiteral("ab"), QStringLiteral("A"), QStringLiteral("B")));
    // ag links a future member to the group itself, which must not be bridged.
    addEdge(g, makeEdge(QStringLiteral("ag"), QStringLiteral("A"), QStringLiteral("G")));
}

QString bridgeAttribute(const Node &group)
{
    for (const Attribute &a : group.attrs) {
        if (a.key == QLatin1String("bridge_edges"))
            return a.value;
    }
    return QStringLiteral("<none>");
}

// The relations of the graph that touch `id`, as "src>dst" with the id written as "*".
QStringList touching(const Graph &g, const QString &id)
{
    QStringList ends;
    // Example after Grouped: ax (A→X) becomes G→X, giving "*>X", and ag (A→G) gives "A>*".
    for (const Edge &e : g.edges) {
        if (e.src == id || e.dst == id) {
            ends.append((e.src == id ? QStringLiteral("*") : e.src) + QLatin1Char('>')
                        + (e.dst == id ? QStringLiteral("*") : e.dst));
        }
    }
    // Sorting makes the list independent of the order in which the graph yields its edges.
    ends.sort();
    return ends;
}

// A window whose group G holds A and B, added by the node item's request.
struct Grouped : EditingWindow
{
    Grouped()
        : EditingWindow(groupScene)
    {
        // This is the slot the node item's request reaches; it leaves A and B in G and G
        // collapsed.
        w.onAddNodesToGroupRequested({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("G"));
    }
    // Returns a reference so tests can move nodes in place before calling a command.
    Graph &graph() { return tab->graph; }
    // value() returns a copy, so each call reads G afresh and a copy taken earlier does not follow
    // later commands.
    Node group() { return graph().nodes.value(QStringLiteral("G")); }
};

} // namespace

class TestGroupCommands : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    void init() { sceneCheck_.begin(); }

    void cleanup()
    {
        DialogSeam::resetHooks();
        sceneCheck_.end();
    }

    // Members take the group as parent with their offset; each outside relation of a member
    // gets one bridge, recorded once; relations between members and to the group get none.
    void addMembers()
    {
        Grouped t;
        const Node group = t.group();
        // Member order is not part of the contract, so the list is sorted before comparing.
        QStringList members = group.groupMembers;
        members.sort();
        QCOMPARE(members, QStringList({"A", "B"}));
        QCOMPARE(t.graph().nodes.value(QStringLiteral("B")).parentGroup, QStringLiteral("G"));
        // B is at (100, 0) and G at (50, 50), so its offset is member minus group: (50, -50).
        QCOMPARE(t.graph().nodes.value(QStringLiteral("B")).groupOffset, QPointF(50, -50));
        // ax now runs G→X and xb runs X→G, and ag keeps A→G; ab has both ends inside the group and
        // gets no bridge.
        QCOMPARE(touching(t.graph(), QStringLiteral("G")), QStringList({"*>X", "A>*", "X>*"}));
        // The 4 original relations stay and the 2 bridges are added: 6.
        QCOMPARE(t.graph().edges.size(), 6);
        QStringList bridges = bridgeAttribute(group).split(QLatin1Char(','));
        QCOMPARE(bridges.size(), 2);
        // A bridge keeps everything of its relation but the member's end.
        for (const QString &id : std::as_const(bridges)) {
            const Edge bridge = t.graph().edges.value(id);
            // Of the two bridges, the one ending at X stands for ax.
            if (bridge.dst == QLatin1String("X")) {
                QCOMPARE(bridge.direction, EdgeDirection::DirectedInverse);
                QCOMPARE(bridge.label, QStringLiteral("contacte"));
            }
        }
        QCOMPARE(t.status(), QStringLiteral("2 nœud(s) ajouté(s) au groupe"));
        // Collapsed: the group shows with its bridges, selected; the members are hidden.
        QVERIFY(!t.scene()->nodeItem(QStringLiteral("A")));
        QVERIFY(t.scene()->nodeItem(QStringLiteral("G"))->isSelected());

        // A later member without relations makes no second bridge for an earlier member.
        // The request's own group id and relation ids are passed over but counted.
        t.w.onAddNodesToGroupRequested({QStringLiteral("C"), QStringLiteral("G"), QStringLiteral("ab")},
                                       QStringLiteral("G"));
        // C has no relations, so the edge count and the bridge list stay as they were.
        QCOMPARE(t.graph().edges.size(), 6);
        QCOMPARE(bridgeAttribute(t.group()), bridgeAttribute(group));
        QCOMPARE(t.group().groupMembers.size(), 3);
        QVERIFY(!t.group().groupMembers.contains(QStringLiteral("G")));
        QCOMPARE(t.status(), QStringLiteral("3 nœud(s) ajouté(s) au groupe"));

        // X joining too: nothing new, and never a relation from the group to itself.
        t.w.addNodesToGroup(t.tab, {QStringLiteral("X")}, QStringLiteral("G"));
        // With X inside as well, ax and xb would join two members, and no bridge from G to G is
        // made.
        QCOMPARE(t.graph().edges.size(), 6);
        for (const Edge &e : std::as_const(t.graph().edges))
            QVERIFY(!(e.src == e.dst && e.src == QLatin1String("G")));
    }

    void memberMovesBetweenGroups()
    {
        Grouped t;
        // H at (200, 0); B at (100, 0) moves in with offset (100 - 200, 0 - 0) = (-100, 0).
        Node other = makeNode(QStringLiteral("H"), QPointF(200, 0));
        other.isGroup = true;
        addNode(t.graph(), other);
        t.w.addNodesToGroup(t.tab, {QStringLiteral("B")}, QStringLiteral("H"));
        // Joining H takes B out of G's member list.
        QCOMPARE(t.group().groupMembers, QStringList{"A"});
        QCOMPARE(t.graph().nodes.value(QStringLiteral("H")).groupMembers, QStringList{"B"});
        QCOMPARE(t.graph().nodes.value(QStringLiteral("B")).parentGroup, QStringLiteral("H"));
        QCOMPARE(t.graph().nodes.value(QStringLiteral("B")).groupOffset, QPointF(-100, 0));
        // Not a group, or no such node: nothing.
        const Graph before = t.graph();
        t.w.addNodesToGroup(t.tab, {QStringLiteral("C")}, QStringLiteral("X"));
        t.w.addNodesToGroup(t.tab, {QStringLiteral("C")}, QStringLiteral("nope"));
        QCOMPARE(t.graph().nodes.value(QStringLiteral("C")).parentGroup, QString());
        QCOMPARE(t.graph().edges.size(), before.edges.size());
    }

    void expandAndCollapse()
    {
        Grouped t;
        // A member moved while the group was collapsed goes back to its offset.
        t.graph().nodes[QStringLiteral("A")].pos = QPointF(999, 999);
        // Expanding places each member at group position plus offset: A at (10 - 50, 10 - 50) =
        // (-40, -40) and B at (10 + 50, 10 - 50) = (60, -40).
        t.graph().nodes[QStringLiteral("G")].pos = QPointF(10, 10);
        t.w.onRequestExpandGroup(QStringLiteral("G"));
        QVERIFY(t.group().expanded);
        QCOMPARE(t.graph().nodes.value(QStringLiteral("A")).pos, QPointF(-40, -40));
        QCOMPARE(t.graph().nodes.value(QStringLiteral("B")).pos, QPointF(60, -40));
        QVERIFY(t.scene()->nodeItem(QStringLiteral("A")));
        // Expanded: the members' own relations show, the bridges do not.
        QVERIFY(t.scene()->edgeItem(QStringLiteral("ax")));
        for (const QString &id : bridgeAttribute(t.group()).split(QLatin1Char(',')))
            QVERIFY(!t.scene()->edgeItem(id));

        // Expanding again changes nothing.
        t.graph().nodes[QStringLiteral("A")].pos = QPointF(7, 7);
        t.w.onRequestExpandGroup(QStringLiteral("G"));
        // The second expand does not put A back at its offset.
        QCOMPARE(t.graph().nodes.value(QStringLiteral("A")).pos, QPointF(7, 7));

        t.w.onRequestCollapseGroup(QStringLiteral("G"));
        QVERIFY(!t.group().expanded);
        QVERIFY(!t.scene()->nodeItem(QStringLiteral("A")));
        QCOMPARE(t.graph().nodes.value(QStringLiteral("A")).pos, QPointF(7, 7));
        // Collapsing leaves A where it was moved and does not recompute the offset: A sits at (7,
        // 7) with G at (10, 10), yet the offset stays (-50, -50).
        QCOMPARE(t.graph().nodes.value(QStringLiteral("A")).groupOffset, QPointF(-50, -50));
        // Collapsing an already collapsed group is accepted and leaves it collapsed.
        t.w.onRequestCollapseGroup(QStringLiteral("G"));
        QVERIFY(!t.group().expanded);

        // Not a group: nothing.
        t.w.onRequestExpandGroup(QStringLiteral("X"));
        QVERIFY(!t.graph().nodes.value(QStringLiteral("X")).expanded);
    }

    // The same dissolve request runs once refused and once confirmed.
    void dissolve_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("refused") << false;
        QTest::newRow("confirmed") << true;
    }

    void dissolve()
    {
        QFETCH(bool, confirm);
        Grouped t;
        // G is moved so that the members' new places show they are restored from their offsets: A
        // ends at (60 - 50, 60 - 50) = (10, 10).
        t.graph().nodes[QStringLiteral("G")].pos = QPointF(60, 60);
        const Graph before = t.graph();
        // The fixture answers the one question box with Yes or No.
        t.answers.boxAnswer = confirm ? QMessageBox::Yes : QMessageBox::No;
        t.w.onRequestUngroup(QStringLiteral("G"));

        // Both rows ask exactly once before anything is removed.
        QCOMPARE(t.answers.boxes.size(), 1);
        const AskedBox box = t.answers.boxes.first();
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.title, QStringLiteral("Confirmation de dégrouper"));
        QVERIFY(box.text.startsWith(QStringLiteral("Vous vous apprêtez à supprimer toutes les relations")));
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        // When refused, no node and no relation is removed.
        if (!confirm) {
            QCOMPARE(t.graph().nodes.size(), before.nodes.size());
            QCOMPARE(t.graph().edges.size(), before.edges.size());
            return;
        }
        QVERIFY(!t.graph().nodes.contains(QStringLiteral("G")));
        QVERIFY(touching(t.graph(), QStringLiteral("G")).isEmpty());
        const Node a = t.graph().nodes.value(QStringLiteral("A"));
        QCOMPARE(a.pos, QPointF(10, 10));
        QCOMPARE(a.parentGroup, QString());
        QCOMPARE(a.groupOffset, QPointF(0, 0));
        // Removing G removes ag and both bridges: 6 - 3 leaves ab, ax and xb.
        QCOMPARE(t.graph().edges.keys().size(), 3);
        QVERIFY(t.graph().edges.contains(QStringLiteral("ab")));
        QVERIFY(t.scene()->nodeItem(QStringLiteral("A")));
        QCOMPARE(t.status(), QStringLiteral("Groupe dégrouppé"));
    }

    void dissolvingANodeAsksNothing()
    {
        // A plain window, without Grouped's members, is enough here.
        EditingWindow t(groupScene);
        t.w.onRequestUngroup(QStringLiteral("X"));
        t.w.onRequestUngroup(QStringLiteral("nope"));
        // Neither a node that is not a group nor an unknown id opens the confirmation box.
        QVERIFY(t.answers.boxes.isEmpty());
        QVERIFY(t.tab->graph.nodes.contains(QStringLiteral("X")));
    }

    void openInANewTab_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("title");
        QTest::newRow("label") << "Cellule" << "Groupe Cellule";
        // With an empty label the tab title falls back to the group's id.
        QTest::newRow("no label: the id") << "" << "Groupe G";
    }

    void openInANewTab()
    {
        QFETCH(QString, label);
        QFETCH(QString, title);
        Grouped t;
        t.graph().nodes[QStringLiteral("G")].label = label;
        const int tabsBefore = t.w.tabWidget()->count();
        // The new tab becomes the current one, which is how the test finds it.
        t.w.onRequestOpenGroupTab(QStringLiteral("G"));
        QCOMPARE(t.w.tabWidget()->count(), tabsBefore + 1);
        TabContext *opened = t.w.currentTab();
        QVERIFY(opened != t.tab);
        QCOMPARE(t.w.tabWidget()->tabText(t.w.tabIndexOf(opened)), title);
        QStringList ids = opened->graph.nodes.keys();
        ids.sort();
        // Only the members are copied, not G itself and not X.
        QCOMPARE(ids, QStringList({"A", "B"}));
        // Only ab joins two members; ag, ax, xb and the bridges are left out.
        QCOMPARE(opened->graph.edges.keys(), QStringList{"ab"});
        const Node b = opened->graph.nodes.value(QStringLiteral("B"));
        QCOMPARE(b.parentGroup, QString());
        // The copies are detached from the group but keep their positions.
        QCOMPARE(b.groupOffset, QPointF(0, 0));
        QCOMPARE(b.pos, t.graph().nodes.value(QStringLiteral("B")).pos);
        QVERIFY(opened->scene->nodeItem(QStringLiteral("B")));
        // The new tab is not tied to any project file.
        QVERIFY(opened->dbPath.isEmpty());
        // The source graph is left as it was.
        QCOMPARE(t.graph().nodes.value(QStringLiteral("B")).parentGroup, QStringLiteral("G"));
    }

    // The group lists show its members and the relations touching them, on the group's tab.
    void listTheGroup()
    {
        Grouped t;
        t.w.onRequestListGroupNodes(QStringLiteral("G"));
        t.w.onRequestListGroupEdges(QStringLiteral("G"));
        auto *nodes = t.w.findChild<NodesListDialog *>();
        auto *edges = t.w.findChild<EdgesListDialog *>();
        QVERIFY(nodes && edges);
        QCOMPARE(nodes->windowTitle(), QStringLiteral("Nœuds du groupe Cellule"));
        QCOMPARE(edges->windowTitle(), QStringLiteral("Relations du groupe Cellule"));
        // The members as listed, in the order shown.
        QCOMPARE(nodes->listedIds(), QStringList({"A", "B"}));
        // These are the original relations touching A or B, without the bridges.
        QStringList expected{QStringLiteral("ab"), QStringLiteral("ag"), QStringLiteral("ax"),
                             QStringLiteral("xb")};
        QCOMPARE(edges->listedIds(), expected);
        QVERIFY(nodes->isVisible() && edges->isVisible());

        // Not a group: no list.
        t.w.onRequestListGroupNodes(QStringLiteral("X"));
        // A request for X opens no second nodes list.
        QCOMPARE(t.w.findChildren<NodesListDialog *>().size(), 1);
    }

    // The group node's context menu reaches the commands.
    void reachedFromTheNodeItem()
    {
        Grouped t;
        // MenuAnswers picks the context-menu entry whose text matches choice.
        MenuAnswers menu;
        menu.choice = QStringLiteral("Étendre le groupe");
        // The menu is sent at the group item's own scene position so that it reaches that item.
        const QPointF at = t.scene()->nodeItem(QStringLiteral("G"))->scenePos();
        sendSceneContextMenu(*t.scene(), at, QPoint());
        // choiceUnavailable stays false only if the entry was in the menu.
        QVERIFY(!menu.choiceUnavailable);
        QVERIFY(t.group().expanded);

        menu.choice = QStringLiteral("Dégrouper");
        // After expanding, G's item is still in the scene, so the same position reaches it again.
        sendSceneContextMenu(*t.scene(), t.scene()->nodeItem(QStringLiteral("G"))->scenePos(), QPoint());
        QVERIFY(!t.graph().nodes.contains(QStringLiteral("G")));
    }
};

// Registers the test class with the test runner.
KALVIO_TEST(TestGroupCommands)
#include "tst_groupcommands.moc"
