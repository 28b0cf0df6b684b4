/*
 * Tests the node commands of MainWindow on an EditingWindow fixture: create, edit, delete, clone,
 * copy and paste, and committed positions. The fixture's answers stand in for dialogs.
 * answers.editor decides what the node editor does, boxAnswer answers message boxes, boxes records
 * each box asked, onExec intercepts any dialog run, and editorRuns counts editor runs. Each test
 * checks the tab's graph, the scene items, the selection and the status message. init empties the
 * system clipboard before SceneCheck starts, so no test sees a node copied by an earlier one.
 */
#include "editingfixtures.h"

#include "common/testfiles.h"
#include "common/scenecheck.h"
#include "common/testregistry.h"

#include "canvas/edgeitem.h"
#include "model/nodeclipboard.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QJsonDocument>
#include <QGuiApplication>
#include <QLineEdit>
#include <QCheckBox>
#include <QMimeData>
#include <QLineF>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Nodes A, B and C away from the origin (so no automatic placement), relations A→B and B→C.
void addChain(Graph &g)
{
    fillGraph(g, {{QStringLiteral("A"), QPointF(-300, 0)},
                  {QStringLiteral("B"), QPointF(0, 200)},
                  {QStringLiteral("C"), QPointF(300, 0)}});
    addEdge(g, makeEdge(QStringLiteral("ab"), QStringLiteral("A"), QStringLiteral("B")));
    addEdge(g, makeEdge(QStringLiteral("bc"), QStringLiteral("B"), QStringLiteral("C")));
}

QStringList selectedNodeIds(GraphScene *scene)
{
    // Keeps only NodeItem entries, so selected edge items are left out. The ids are sorted so
    // comparisons do not depend on the scene's item order.
    QStringList ids;
    for (QGraphicsItem *item : scene->selectedItems()) {
        if (item->type() == NodeItem::Type)
            ids.append(static_cast<NodeItem *>(item)->id());
    }
    ids.sort();
    return ids;
}

QStringList attributeIds(const Node &n)
{
    // The attribute row ids in stored order, used to check that copies get fresh ones.
    QStringList ids;
    for (const Attribute &a : n.attrs)
        ids.append(a.id);
    return ids;
}

QList<QPair<QString, QString>> attributePairs(const Node &n)
{
    // Key and value pairs without row ids, so a copy with new row ids still compares equal to its
    // source.
    QList<QPair<QString, QString>> pairs;
    for (const Attribute &a : n.attrs)
        pairs.append({a.key, a.value});
    return pairs;
}

QAction *windowAction(MainWindow &w, const char *name)
{
    // Looks the action up by object name; the result is null if no child QAction has that name.
    return w.findChild<QAction *>(QString::fromLatin1(name));
}

} // namespace

class TestNodeCommands : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    void cleanup() { sceneCheck_.end(); }

    void init()
    {
        // Emptied before SceneCheck begins, so each test starts with no copied node on the
        // clipboard.
        QGuiApplication::clipboard()->clear();
        sceneCheck_.begin();
    }
    void createAtTheVisibleCentre();
    void createdIdThatClashesIsReplaced();
    void createCancelledChangesNothing();
    void firstNodeOfAnEmptyGraphGoesToTheOrigin();
    void editKeepsPositionAndAnchoring();
    void editAndCopyTakeTheNodeAmongOtherItems();
    void deletions_data();
    void deletions();
    void deletingAGroupReleasesItsMembers_data();
    void deletingAGroupReleasesItsMembers();
    void cloneSitsOnItsOriginal();
    void newNodesGoWhereAsked_data();
    void newNodesGoWhereAsked();
    void copyThenPasteTwice();
    void pasteOfAForeignClipboardDoesNothing();
    void pasteOfAnUnstorableTextIsRefused();
    void pastedFilesDependOnWhoCopied_data();
    void pastedFilesDependOnWhoCopied();
    void positionOfAnUnknownIdChangesNothing();
};

void TestNodeCommands::createAtTheVisibleCentre()
{
    EditingWindow f(addChain);
    showWindowCentredOn(f.w, QPointF(500, 300));
    const QPointF centre = viewCentre(f.w);
    // Centring the view can be off by rounding, so the real centre is read back and only required
    // to be within 2 units.
    QVERIFY(QLineF(centre, QPointF(500, 300)).length() < 2);
    // A selected node does not pull the new node toward it: creation still uses the visible
    // centre.
    f.scene()->nodeItem(QStringLiteral("A"))->setSelected(true);

    Node offered;
    f.answers.editor = acceptEditor<NodeEditDialog>([&](NodeEditDialog *d) {
        offered = d->node;
        namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("Alpha"));
    });
    menuEntry(f.w, QStringLiteral("&Edition>Créer un nœud…"))->trigger();

    QCOMPARE(f.answers.editorRuns, 1);
    // The editor is offered a node labelled Nouveau already placed at the centre. The label set in
    // the dialog then replaces it.
    QCOMPARE(offered.label, QStringLiteral("Nouveau"));
    QCOMPARE(offered.pos, centre);
    QCOMPARE(f.tab->graph.nodes.size(), 4);
    const Node created = f.tab->graph.nodes.value(offered.id);
    QCOMPARE(created.label, QStringLiteral("Alpha"));
    QCOMPARE(created.type, QStringLiteral("défaut"));
    QCOMPARE(created.pos, centre);
    // The new node becomes the only selected item.
    QCOMPARE(selectedNodeIds(f.scene()), QStringList{offered.id});
    QCOMPARE(f.status(), QStringLiteral("Nœud %1 créé").arg(offered.id));
}

void TestNodeCommands::createdIdThatClashesIsReplaced()
{
    EditingWindow f(addChain);
    f.answers.editor = [](QDialog *d) {
        auto *editor = qobject_cast<NodeEditDialog *>(d);
        // OK is pressed first and the id is changed afterwards, so the dialog returns an accepted
        // node whose id clashes with B.
        pressButton(editor, QDialogButtonBox::Ok);
        editor->node.id = QStringLiteral("B");
        editor->node.label = QStringLiteral("Autre");
        return editor->result();
    };
    f.w.createNodeFromMenu();

    QCOMPARE(f.tab->graph.nodes.size(), 4);
    // The existing B keeps its label B; the new node gets another id, found by its label Autre.
    QCOMPARE(f.tab->graph.nodes.value(QStringLiteral("B")).label, QStringLiteral("B"));
    QString freshId;
    for (const Node &n : f.tab->graph.nodes) {
        if (n.label == QLatin1String("Autre"))
            freshId = n.id;
    }
    QVERIFY(!freshId.isEmpty() && freshId != QLatin1String("B"));
    QCOMPARE(f.status(), QStringLiteral("Nœud %1 créé").arg(freshId));
}

void TestNodeCommands::createCancelledChangesNothing()
{
    EditingWindow f(addChain);
    f.w.statusBar()->clearMessage();
    // No editor answer is set, so the single editor run creates nothing and leaves no message.
    f.w.createNodeFromMenu();
    QCOMPARE(f.answers.editorRuns, 1);
    QCOMPARE(f.tab->graph.nodes.size(), 3);
    QVERIFY(f.status().isEmpty());
}

void TestNodeCommands::firstNodeOfAnEmptyGraphGoesToTheOrigin()
{
    EditingAnswers answers;
    // answers is local and is never handed to w, yet its accepting editor is the one the creation
    // below uses.
    answers.editor = acceptEditor<NodeEditDialog>();
    MainWindow w;
    // The view is centred away from the origin, yet the first node of an empty graph goes to (0,
    // 0), not to the visible centre.
    showWindowCentredOn(w, QPointF(400, 400));
    w.createNodeFromMenu();
    const TabContext *tab = w.currentTab();
    QCOMPARE(tab->graph.nodes.size(), 1);
    QCOMPARE(tab->graph.nodes.cbegin()->pos, QPointF(0, 0));
}

void TestNodeCommands::editKeepsPositionAndAnchoring()
{
    EditingWindow f(addChain);
    f.scene()->nodeItem(QStringLiteral("B"))->setSelected(true);

    f.answers.editor = acceptEditor<NodeEditDialog>([](NodeEditDialog *d) {
        namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("Bravo"));
        // The anchored box is ticked, but the stored node stays unanchored: the edit keeps the
        // anchoring and the position.
        namedChild<QCheckBox>(d, "anchoredCheck")->setChecked(true);
    });
    menuEntry(f.w, QStringLiteral("&Edition>Éditer un nœud…"))->trigger();

    const Node b = f.tab->graph.nodes.value(QStringLiteral("B"));
    QCOMPARE(b.label, QStringLiteral("Bravo"));
    QVERIFY(!b.anchored);
    QCOMPARE(b.pos, QPointF(0, 200));
    // The item shows the new label and stays selected after the edit.
    QCOMPARE(f.scene()->nodeItem(QStringLiteral("B"))->node().label, QStringLiteral("Bravo"));
    QCOMPARE(selectedNodeIds(f.scene()), QStringList{QStringLiteral("B")});
    QCOMPARE(f.status(), QStringLiteral("Nœud modifié"));

    // Cancelled: nothing.
    f.answers.editor = {};
    f.w.statusBar()->clearMessage();
    f.w.editSelectedNode();
    QCOMPARE(f.tab->graph.nodes.value(QStringLiteral("B")).label, QStringLiteral("Bravo"));
    QVERIFY(f.status().isEmpty());
}

void TestNodeCommands::editAndCopyTakeTheNodeAmongOtherItems()
{
    EditingWindow f(addChain);
    f.scene()->edgeItem(QStringLiteral("ab"))->setSelected(true);
    f.scene()->nodeItem(QStringLiteral("C"))->setSelected(true);
    // Edges around the node are selected too; both the edit and the copy must pick C out of the
    // mixed selection.
    f.scene()->edgeItem(QStringLiteral("bc"))->setSelected(true);

    QString edited;
    f.answers.editor = acceptEditor<NodeEditDialog>([&](NodeEditDialog *d) { edited = d->node.id; });
    f.w.editSelectedNode();
    QCOMPARE(edited, QStringLiteral("C"));

    // Selected again before the copy, since the edit may have rebuilt the items and cleared the
    // selection.
    f.scene()->edgeItem(QStringLiteral("ab"))->setSelected(true);
    f.scene()->nodeItem(QStringLiteral("C"))->setSelected(true);
    windowAction(f.w, "copyNodeAction")->trigger();
    Node copied;
    QVERIFY(readNodeFromClipboard(&copied));
    QCOMPARE(copied.id, QStringLiteral("C"));
    QCOMPARE(f.status(), QStringLiteral("Nœud copié: C"));
}

void TestNodeCommands::deletions_data()
{
    // selection selects targets and uses the menu, item sends a delete request from the first
    // target's item, and ids calls deleteNodesByIds.
    QTest::addColumn<QString>("how");       // "selection", "item" or "ids"
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("title");     // empty: no question
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("nodesLeft");
    QTest::addColumn<QStringList>("edgesLeft");
    QTest::addColumn<QString>("status");

    const QStringList all{"A", "B", "C"};
    const QStringList bothEdges{"ab", "bc"};
    // A and B together touch both ab and bc, so the question counts 2 nodes and 2 relations and
    // only C and D remain.
    QTest::newRow("selection with relations")
        << "selection" << QStringList{"A", "B"} << true << "Supprimer nœuds"
        << "Supprimer 2 nœud(s) sélectionné(s) et leurs 2 relation(s) liée(s) ?"
        << QStringList{"C", "D"} << QStringList{} << "Suppression effectuée";
    QTest::newRow("selection without relations")
        << "selection" << QStringList{"D"} << true << "Supprimer nœuds"
        << "Supprimer 1 nœud(s) sélectionné(s) (aucune relation liée). Continuer ?"
        << all << bothEdges << "Suppression effectuée";
    QTest::newRow("selection refused")
        << "selection" << QStringList{"A", "C"} << false << "Supprimer nœuds"
        << "Supprimer 2 nœud(s) sélectionné(s) et leurs 2 relation(s) liée(s) ?"
        << QStringList{"A", "B", "C", "D"} << bothEdges << "";
    // B's label is trimmed in both the question and the status, which read Bravo.
    QTest::newRow("item with relations")
        << "item" << QStringList{"B"} << true << "Supprimer le nœud"
        << "Supprimer le nœud « Bravo » et ses 2 relation(s) liée(s) ?"
        << QStringList{"A", "C", "D"} << QStringList{} << "Nœud Bravo supprimé";
    // D's label is all blanks, so the question and the status fall back to its id D.
    QTest::newRow("item with a blank label")
        << "item" << QStringList{"D"} << true << "Supprimer le nœud"
        << "Supprimer le nœud « D » (aucune relation liée). Continuer ?"
        << all << bothEdges << "Nœud D supprimé";
    QTest::newRow("item refused")
        << "item" << QStringList{"C"} << false << "Supprimer le nœud"
        << "Supprimer le nœud « http://x.example/a%2Cb » et ses 1 relation(s) liée(s) ?"
        << QStringList{"A", "B", "C", "D"} << bothEdges << "";
    // Deleting by ids asks nothing. ghost is absent, but C and D go, and with C so does bc. The
    // status still counts the 3 ids passed.
    QTest::newRow("ids, some absent")
        << "ids" << QStringList{"C", "ghost", "D"} << true << "" << ""
        << QStringList{"A", "B"} << QStringList{"ab"} << "Nœuds supprimés: 3";
}

void TestNodeCommands::deletions()
{
    QFETCH(QString, how);
    QFETCH(QStringList, targets);
    QFETCH(bool, yes);
    QFETCH(QString, title);
    QFETCH(QString, question);
    QFETCH(QStringList, nodesLeft);
    QFETCH(QStringList, edgesLeft);
    QFETCH(QString, status);

    // addChain plus a fourth node D at (0, -200) with no relations, and labels made to test
    // trimming, a blank fallback and text containing a percent sign.
    EditingWindow f([&](Graph &g) {
        addChain(g);
        g.nodes[QStringLiteral("B")].label = QStringLiteral("  Bravo ");
        // A percent-encoded URL: its "%2C" is no place of the question's text.
        g.nodes[QStringLiteral("C")].label = QStringLiteral("http://x.example/a%2Cb");
        Node d = makeNode(QStringLiteral("D"), QPointF(0, -200));
        d.label = QStringLiteral("   ");
        addNode(g, d);
    });
    // Answers the single confirmation box; No must leave graph, items and status untouched.
    f.answers.boxAnswer = yes ? QMessageBox::Yes : QMessageBox::No;
    f.w.statusBar()->clearMessage();

    if (how == QLatin1String("selection")) {
        for (const QString &id : targets)
            f.scene()->nodeItem(id)->setSelected(true);
        menuEntry(f.w, QStringLiteral("&Edition>Supprimer les nœuds sélectionnés"))->trigger();
    } else if (how == QLatin1String("item")) {
        // As the node's context menu does: the handler runs inside the emission.
        GraphScene::passOn(f.scene()->nodeItem(targets.first()), &NodeItem::deleteRequested,
                           &GraphScene::nodeDeleteRequested, targets.first());
    } else {
        f.w.deleteNodesByIds(targets);
    }

    if (title.isEmpty()) {
        QVERIFY(f.answers.boxes.isEmpty());
    } else {
        QCOMPARE(f.answers.boxes.size(), 1);
        const AskedBox &box = f.answers.boxes.first();
        // Every confirmation is a warning with Yes and No, and No is the default button.
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, title);
        QCOMPARE(box.text, question);
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.defaultButton, QMessageBox::No);
    }
    QStringList nodes = f.tab->graph.nodes.keys();
    nodes.sort();
    QCOMPARE(nodes, nodesLeft);
    QStringList edges = f.tab->graph.edges.keys();
    edges.sort();
    QCOMPARE(edges, edgesLeft);
    // The items follow the graph.
    QStringList drawn = f.scene()->nodeIds();
    drawn.sort();
    QCOMPARE(drawn, nodesLeft);
    QCOMPARE(f.status(), status);
}

void TestNodeCommands::deletingAGroupReleasesItsMembers_data()
{
    QTest::addColumn<QString>("how");
    // expanded says whether the group shows its members on the canvas before it is deleted.
    QTest::addColumn<bool>("expanded");
    QTest::newRow("selection, collapsed") << "selection" << false;
    QTest::newRow("item, collapsed") << "item" << false;
    QTest::newRow("ids, collapsed") << "ids" << false;
    QTest::newRow("ids, expanded") << "ids" << true;
}

void TestNodeCommands::deletingAGroupReleasesItsMembers()
{
    QFETCH(QString, how);
    QFETCH(bool, expanded);

    EditingWindow f([&](Graph &g) {
        Node group = makeNode(QStringLiteral("G"), QPointF(100, 100));
        group.isGroup = true;
        group.expanded = expanded;
        // The group lists its members, and each member names the group and its offset inside it.
        // All three fields are set together.
        group.groupMembers = {QStringLiteral("M1"), QStringLiteral("M2")};
        addNode(g, group);
        Node m1 = makeNode(QStringLiteral("M1"), QPointF(500, 500)); // moved while shown
        m1.parentGroup = QStringLiteral("G");
        m1.groupOffset = QPointF(-40, 10);
        Node m2 = makeNode(QStringLiteral("M2"), QPointF(130, 90));
        m2.parentGroup = QStringLiteral("G");
        m2.groupOffset = QPointF(30, -10);
        addNode(g, m1);
        addNode(g, m2);
        // A member of another group stays in it.
        Node other = makeNode(QStringLiteral("H"), QPointF(-300, -300));
        other.isGroup = true;
        other.groupMembers = {QStringLiteral("K")};
        addNode(g, other);
        Node k = makeNode(QStringLiteral("K"), QPointF(-280, -300));
        k.parentGroup = QStringLiteral("H");
        k.groupOffset = QPointF(20, 0);
        addNode(g, k);
        addEdge(g, makeEdge(QStringLiteral("m1m2"), QStringLiteral("M1"), QStringLiteral("M2")));
    });
    // A collapsed group hides its members, so M1 is drawn only when the group is expanded.
    QCOMPARE(f.scene()->nodeItem(QStringLiteral("M1")) != nullptr, expanded);
    const Graph &g = f.tab->graph;

    if (how == QLatin1String("selection")) {
        f.scene()->nodeItem(QStringLiteral("G"))->setSelected(true);
        f.w.deleteSelectedNodes();
    } else if (how == QLatin1String("item")) {
        f.w.onDeleteNodeRequested(QStringLiteral("G"));
    } else {
        f.w.deleteNodesByIds({QStringLiteral("G")});
    }

    QVERIFY(!g.nodes.contains(QStringLiteral("G")));
    for (const QString &id : {QStringLiteral("M1"), QStringLiteral("M2")}) {
        const Node member = g.nodes.value(id);
        // Once the group is gone each member leaves it, its offset is reset to zero, and it is
        // drawn again.
        QVERIFY(member.parentGroup.isEmpty());
        QCOMPARE(member.groupOffset, QPointF(0, 0));
        QVERIFY2(f.scene()->nodeItem(id), qPrintable(id)); // on the canvas again
    }
    // Members of a collapsed group come out at their place in it; shown ones stay put.
    QCOMPARE(g.nodes.value(QStringLiteral("M1")).pos, expanded ? QPointF(500, 500) : QPointF(60, 110));
    QCOMPARE(g.nodes.value(QStringLiteral("M2")).pos, expanded ? QPointF(130, 90) : QPointF(130, 90));
    QVERIFY(f.scene()->edgeItem(QStringLiteral("m1m2")));
    QCOMPARE(g.nodes.value(QStringLiteral("K")).parentGroup, QStringLiteral("H"));
    // K still belongs to group H, which is not shown expanded, so K is not drawn.
    QVERIFY(!f.scene()->nodeItem(QStringLiteral("K")));
}

void TestNodeCommands::cloneSitsOnItsOriginal()
{
    EditingWindow f([&](Graph &g) {
        addChain(g);
        g.nodes[QStringLiteral("A")].attrs = {
            Attribute{QStringLiteral("r1"), QStringLiteral("ip"), QStringLiteral("10.0.0.1")},
            Attribute{QStringLiteral("r2"), QStringLiteral("asn"), QStringLiteral("AS64500")}};
        g.nodes[QStringLiteral("A")].anchored = true;
    });
    NodeItem *item = f.scene()->nodeItem(QStringLiteral("A"));
    // Sends the item's clone request with the item's current record, as its context menu would.
    GraphScene::passOn(item, &NodeItem::createNodeRequested, &GraphScene::createNodeRequested, item->node());

    QCOMPARE(f.tab->graph.nodes.size(), 4);
    const Node original = f.tab->graph.nodes.value(QStringLiteral("A"));
    Node clone;
    for (const Node &n : f.tab->graph.nodes) {
        if (n.label == QLatin1String("A") && n.id != QLatin1String("A"))
            clone = n;
    }
    QVERIFY(!clone.id.isEmpty());
    // The clone keeps the original's place and anchoring, unlike a paste, which is never anchored.
    QCOMPARE(clone.pos, original.pos);
    QVERIFY(clone.anchored);
    QCOMPARE(attributePairs(clone), attributePairs(original));
    // Fresh row ids: two rows of the database never share one.
    const QStringList cloneRows = attributeIds(clone);
    for (const QString &row : cloneRows)
        QVERIFY(!row.isEmpty() && !attributeIds(original).contains(row));
    // Two distinct row ids for two attributes, both different from the original's.
    QCOMPARE(QSet<QString>(cloneRows.begin(), cloneRows.end()).size(), 2);
    QCOMPARE(selectedNodeIds(f.scene()), QStringList{clone.id});
    QCOMPARE(f.status(), QStringLiteral("Nœud cloné: %1").arg(clone.id));

    // A node the graph does not hold keeps its id.
    Node outsider = makeNode(QStringLiteral("Z"), QPointF(10, 10));
    // Z is not in the graph, so its id does not clash and the clone keeps Z.
    f.w.cloneNode(f.tab, outsider);
    QVERIFY(f.tab->graph.nodes.contains(QStringLiteral("Z")));
}

// Three nodes made one after the other from the same place (the visible centre, a node to
// clone) all stand there: nothing moves them aside, also into a crowd.
void TestNodeCommands::newNodesGoWhereAsked_data()
{
    QTest::addColumn<QString>("how");
    // A block of nodes 60 apart around the visible centre.
    QTest::addColumn<bool>("crowd");
    QTest::newRow("created") << QStringLiteral("create") << false;
    QTest::newRow("created into a crowd") << QStringLiteral("create") << true;
    QTest::newRow("cloned") << QStringLiteral("clone") << false;
    QTest::newRow("pasted") << QStringLiteral("paste") << false;
    QTest::newRow("pasted into a crowd") << QStringLiteral("paste") << true;
}

void TestNodeCommands::newNodesGoWhereAsked()
{
    QFETCH(QString, how);
    QFETCH(bool, crowd);
    const QPointF middle(500, 300);
    // With crowd, 121 extra nodes on an 11 by 11 grid, 60 apart, cover 300 on each side of the
    // centre.
    EditingWindow f([&](Graph &g) {
        addChain(g);
        if (!crowd)
            return;
        for (int x = -5; x <= 5; ++x) {
            for (int y = -5; y <= 5; ++y)
                addNode(g, makeNode(QStringLiteral("c%1_%2").arg(x).arg(y), middle + QPointF(60 * x, 60 * y)));
        }
    });
    showWindowCentredOn(f.w, middle);
    const QPointF centre = viewCentre(f.w);
    // Labels of their own: the editor asks about a label the graph already holds.
    int made = 0;
    // Each editor run gets its own label, nouveau 1 to nouveau 3, so creation never meets a label
    // the graph already holds.
    f.answers.editor = acceptEditor<NodeEditDialog>([&made](NodeEditDialog *d) {
        namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("nouveau %1").arg(++made));
    });
    // A clone is asked to sit on B, at (0, 200). A creation or paste is asked to sit at the
    // visible centre.
    const QPointF asked = how == QLatin1String("clone") ? f.tab->graph.nodes.value(QStringLiteral("B")).pos : centre;
    if (how == QLatin1String("paste"))
        copyNodeToClipboardData(f.tab->graph.nodes.value(QStringLiteral("B")));
    // Ids present before the three commands; each node not in this set is new and must stand
    // exactly at asked.
    const QSet<QString> before(f.tab->graph.nodes.keyBegin(), f.tab->graph.nodes.keyEnd());
    for (int i = 0; i < 3; ++i) {
        if (how == QLatin1String("create"))
            f.w.createNodeFromMenu();
        else if (how == QLatin1String("paste"))
            f.w.pasteNodeFromClipboard();
        else
            f.w.cloneNode(f.tab, f.tab->graph.nodes.value(QStringLiteral("B")));
    }

    QCOMPARE(f.tab->graph.nodes.size(), before.size() + 3);
    for (const Node &n : std::as_const(f.tab->graph.nodes)) {
        if (!before.contains(n.id))
            QCOMPARE(n.pos, asked);
    }
}

void TestNodeCommands::copyThenPasteTwice()
{
    EditingWindow f([&](Graph &g) {
        addChain(g);
        g.nodes[QStringLiteral("A")].attrs = {
            Attribute{QStringLiteral("r1"), QStringLiteral("ip"), QStringLiteral("10.0.0.1")}};
        g.nodes[QStringLiteral("A")].anchored = true;
    });
    showWindowCentredOn(f.w, QPointF(-150, 80));
    const QPointF centre = viewCentre(f.w);

    f.scene()->nodeItem(QStringLiteral("A"))->setSelected(true);
    windowAction(f.w, "copyNodeAction")->trigger();
    // The copy puts the node under its own MIME type, and plain text holding the node id.
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QString::fromLatin1(kNodeMimeType)));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("A"));
    QCOMPARE(f.status(), QStringLiteral("Nœud copié: A"));

    f.w.statusBar()->clearMessage();
    f.scene()->clearSelection();
    // C is selected before pasting, to show that pasting neither moves to the pasted node nor
    // clears C.
    f.scene()->nodeItem(QStringLiteral("C"))->setSelected(true);
    windowAction(f.w, "pasteNodeAction")->trigger();
    windowAction(f.w, "pasteNodeAction")->trigger();

    QCOMPARE(f.tab->graph.nodes.size(), 5);
    QList<Node> pasted;
    for (const Node &n : f.tab->graph.nodes) {
        if (!QStringList{"A", "B", "C"}.contains(n.id))
            pasted.append(n);
    }
    QCOMPARE(pasted.size(), 2);
    QVERIFY(pasted.at(0).id != pasted.at(1).id);
    const QString originalRow = QStringLiteral("r1");
    for (const Node &n : pasted) {
        // Both pastes land at the visible centre, keep A's label and attributes, and lose its
        // anchoring.
        QCOMPARE(n.pos, centre);
        QCOMPARE(n.label, QStringLiteral("A"));
        QVERIFY(!n.anchored);
        QCOMPARE(attributePairs(n), attributePairs(f.tab->graph.nodes.value(QStringLiteral("A"))));
        // Every pasted attribute gets a new row id, different from the original's r1 and from the
        // other paste's.
        QVERIFY(n.attrs.first().id != originalRow);
    }
    QVERIFY(pasted.at(0).attrs.first().id != pasted.at(1).attrs.first().id);
    // No status and no change of the selection: the other items stay as they were.
    QVERIFY(f.status().isEmpty());
    QCOMPARE(selectedNodeIds(f.scene()), QStringList{QStringLiteral("C")});
}

void TestNodeCommands::pasteOfAForeignClipboardDoesNothing()
{
    EditingWindow f(addChain);
    // Plain text that looks like a node is ignored, because it lacks the node MIME type.
    QGuiApplication::clipboard()->setText(QStringLiteral("{\"id\":\"X\"}"));
    f.w.pasteNodeFromClipboard();
    auto *mime = new QMimeData;
    // The node MIME type holding a JSON array rather than a node object is ignored too. The
    // clipboard takes ownership of mime.
    mime->setData(QString::fromLatin1(kNodeMimeType), QByteArray("[1, 2]"));
    QGuiApplication::clipboard()->setMimeData(mime);
    f.w.pasteNodeFromClipboard();
    QCOMPARE(f.tab->graph.nodes.size(), 3);
}

// A node whose texts the project could not keep is not pasted, and a box says which text.
void TestNodeCommands::pasteOfAnUnstorableTextIsRefused()
{
    EditingWindow f(addChain);
    auto *mime = new QMimeData;
    // The label carries a NUL escape, which decodes to a null character that the project refuses
    // to store.
    mime->setData(QString::fromLatin1(kNodeMimeType), QByteArray(R"({"id":"X","label":"a\u0000b"})"));
    QGuiApplication::clipboard()->setMimeData(mime);
    f.w.pasteNodeFromClipboard();
    QCOMPARE(f.tab->graph.nodes.size(), 3);
    QCOMPARE(f.answers.boxes.size(), 1);
    QCOMPARE(f.answers.boxes.first().title, QStringLiteral("Coller"));
    // The box says nothing was pasted and names label as the refused field.
    QVERIFY2(f.answers.boxes.first().text.startsWith(QStringLiteral("Le nœud du presse-papiers n'a pas été collé.\n\n« label » "
                                                                   "refusé : le texte contient un caractère nul")),
             qPrintable(f.answers.boxes.first().text));
}

// Kalvio's own copy keeps the files it names, wherever they lie: a node copied into another
// tab keeps its picture and medias. For a node another program (another Kalvio) put on the
// clipboard, the files it names outside the tab's project folder are read only when the analyst
// says so; the question lists them and comes before the node is pasted.
void TestNodeCommands::pastedFilesDependOnWhoCopied_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("read");
    QTest::newRow("read them") << "Lire ces fichiers" << true;
    QTest::newRow("leave them out") << "Les laisser de côté" << false;
}

void TestNodeCommands::pastedFilesDependOnWhoCopied()
{
    QFETCH(QString, answer);
    QFETCH(bool, read);
    QTemporaryDir root;
    const QString project = root.filePath(QStringLiteral("projet"));
    const QString out = root.filePath(QStringLiteral("perso"));
    // project holds the tab's project folder; out is a folder beside it, outside that folder.
    QVERIFY(QDir().mkpath(project + QStringLiteral("/nodes")) && QDir().mkpath(out));
    const QString secret = out + QStringLiteral("/secret.png");
    const QString inside = project + QStringLiteral("/nodes/a.png");
    QVERIFY(writeTestFile(secret, "secret") && writeTestFile(inside, "picture"));
    EditingWindow f(addChain);
    // Pointing dbPath into project makes inside count as within the project folder and secret as
    // outside it.
    f.tab->dbPath = project + QStringLiteral("/projet.kalvio.db");
    Node copied = f.tab->graph.nodes.value(QStringLiteral("A"));
    copied.mediaPath = secret;
    Media note;
    note.name = QStringLiteral("note");
    note.file = secret;
    Media picture;
    picture.name = QStringLiteral("photo");
    picture.file = inside;
    // The outside file is named both as the node's picture and as a media; the inside file only as
    // a media.
    copied.medias = {note, picture};

    // Pastes once and returns the one node whose id was not there before, or a default Node if
    // nothing was pasted.
    const auto pasteNew = [&f] {
        const QSet<QString> before(f.tab->graph.nodes.keyBegin(), f.tab->graph.nodes.keyEnd());
        f.w.pasteNodeFromClipboard();
        for (const Node &n : std::as_const(f.tab->graph.nodes)) {
            if (!before.contains(n.id))
                return n;
        }
        return Node();
    };

    // Copied by this program's own copy: all file paths are kept and no question is asked.
    copyNodeToClipboardData(copied);
    const Node own = pasteNew();
    QCOMPARE(own.label, copied.label);
    QCOMPARE(own.mediaPath, secret);
    QCOMPARE(own.medias.size(), 2);
    QCOMPARE(own.medias.at(0).file, secret);
    QVERIFY(f.answers.boxes.isEmpty());

    auto *mime = new QMimeData;
    // The same node written as raw JSON, so the paste treats it as coming from another program.
    mime->setData(QString::fromLatin1(kNodeMimeType), QJsonDocument(nodeToJson(copied)).toJson());
    QGuiApplication::clipboard()->setMimeData(mime);
    const int nodesBefore = f.tab->graph.nodes.size();
    int nodesWhileAsked = -1;
    // The previous hook is kept and called first, so the box is still recorded in boxes.
    const auto record = f.answers.onExec;
    f.answers.onExec = [&](QDialog *d) {
        record(d);
        // Counted while the question is open: the node must not be pasted before the answer.
        nodesWhileAsked = f.tab->graph.nodes.size();
        auto *box = qobject_cast<QMessageBox *>(d);
        // Clicks the button whose text matches the row's answer; any other dialog is rejected.
        for (QAbstractButton *b : box ? box->buttons() : QList<QAbstractButton *>()) {
            if (b->text() == answer)
                b->click();
        }
        return box ? box->result() : int(QDialog::Rejected);
    };
    const Node foreign = pasteNew();
    QCOMPARE(nodesWhileAsked, nodesBefore);
    QCOMPARE(foreign.label, copied.label);
    // Refusing clears only the outside paths. The inside media keeps its file either way.
    QCOMPARE(foreign.mediaPath, read ? secret : QString());
    QCOMPARE(foreign.medias.size(), 2);
    QCOMPARE(foreign.medias.at(0).file, read ? secret : QString());
    QCOMPARE(foreign.medias.at(1).file, inside);
    QCOMPARE(f.answers.boxes.size(), 1);
    QCOMPARE(f.answers.boxes.first().title, QStringLiteral("Coller"));
    QCOMPARE(f.answers.boxes.first().icon, QMessageBox::Question);
    const QString asked = f.answers.boxes.first().text;
    // The question lists the picture and the note by the outside path and leaves the inside file
    // out.
    QVERIFY2(asked.startsWith(QStringLiteral("Le nœud collé vient d'un autre programme et désigne des fichiers situés "
                                             "hors du dossier du projet de l'onglet :\n\n"))
                 && asked.contains(QStringLiteral("• Nœud « A » : image %1").arg(secret))
                 && asked.contains(QStringLiteral("• Nœud « A », média « note » : %1").arg(secret))
                 && !asked.contains(inside),
             qPrintable(asked));
}

void TestNodeCommands::positionOfAnUnknownIdChangesNothing()
{
    EditingWindow f(addChain);
    NodeItem *item = f.scene()->nodeItem(QStringLiteral("A"));
    // An id absent from the graph is ignored, even though the signal comes from A's item.
    GraphScene::passOn(item, &NodeItem::positionCommitted, &GraphScene::positionCommitted,
                       QStringLiteral("ghost"), QPointF(9, 9));
    QCOMPARE(f.tab->graph.nodes.size(), 3);
    GraphScene::passOn(item, &NodeItem::positionCommitted, &GraphScene::positionCommitted,
                       QStringLiteral("A"), QPointF(9, 9));
    QCOMPARE(f.tab->graph.nodes.value(QStringLiteral("A")).pos, QPointF(9, 9));
}

KALVIO_TEST(TestNodeCommands)
#include "tst_nodecommands.moc"
