/*
 * Drives NodeItem through mouse presses, drags, double clicks and context menus on a GraphScene,
 * and checks the signals, dialogs and graph changes that follow. Each test builds its own Tab, so
 * no test depends on another test's graph. DialogAnswers and MenuAnswers answer modal dialogs and
 * menus in place of a user, and record what was shown and chosen. SignalLog records every signal
 * NodeItem declares. initTestCase must install the dialog runners before any test opens an editor.
 * Tests that replace the static attributes runner restore it through RunnerGuard.
 */
#include "common/testregistry.h"
#include "canvas/canvasfixtures.h"
#include "common/dialoganswers.h"
#include "common/menuanswers.h"

#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"
#include "editing/installitemdialogs.h"
#include "editing/mediaeditdialog.h"
#include "editing/mediaviewdialog.h"
#include "editing/nodeeditdialog.h"
#include "editing/selectgroupdialog.h"
#include "model/nodeclipboard.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// A tab's graph and scene: plain nodes A, B, C in a row, a collapsed group G holding M,
// an expanded group H, investigation links I (with a path) and J (without).
struct Tab
{
    // Declared before scene: members are built in declaration order and destroyed in reverse. The
    // scene therefore goes away while the graph it points to still exists.
    Graph graph;
    GraphScene scene;

    // G keeps the default expanded flag and is collapsed, while H is marked expanded; the
    // group-entry tests rely on that difference. M sits at G's position and names G as its parent.
    Tab()
    {
        addNode(graph, makeNode(QStringLiteral("A")));
        addNode(graph, makeNode(QStringLiteral("B"), QPointF(200, 0)));
        addNode(graph, makeNode(QStringLiteral("C"), QPointF(400, 0)));
        Node g = makeNode(QStringLiteral("G"), QPointF(0, 300));
        g.isGroup = true;
        g.groupMembers = QStringList{QStringLiteral("M")};
        addNode(graph, g);
        Node m = makeNode(QStringLiteral("M"), QPointF(0, 300));
        m.parentGroup = QStringLiteral("G");
        addNode(graph, m);
        Node h = makeNode(QStringLiteral("H"), QPointF(300, 300));
        h.isGroup = true;
        h.expanded = true;
        addNode(graph, h);
        Node i = makeNode(QStringLiteral("I"), QPointF(0, -300));
        i.isInvestigationLink = true;
        i.investigationPath = QStringLiteral("/enquetes/autre.kalvio.db");
        addNode(graph, i);
        Node j = makeNode(QStringLiteral("J"), QPointF(300, -300));
        j.isInvestigationLink = true;
        addNode(graph, j);
        // The scene creates no NodeItem until rebuildItems runs, so item() returns null for every
        // id before this point.
        scene.setGraph(&graph);
        scene.rebuildItems();
    }

    // Looks the item up by id at each call. After a rebuild, pointers taken earlier are stale and
    // must be fetched again.
    NodeItem *item(const char *id) const { return scene.nodeItem(QString::fromLatin1(id)); }

    // Opens the item's context menu; the answers pick the entry.
    void menu(const char *id)
    {
        // If the id has no item, QVERIFY fails the test and returns from menu() before any event
        // is sent.
        NodeItem *it = item(id);
        QVERIFY(it);
        // The menu is opened at the item's scene position, with (20, 20) as the screen position.
        // Whatever MenuAnswers the caller has in scope decides which entry, if any, is taken.
        sendSceneContextMenu(scene, it->scenePos(), QPoint(20, 20));
    }
};

// Every signal that NodeItem declares, with what each emission carried.
class SignalLog
{
public:
    // Starting at methodOffset skips methods inherited from base classes, so only NodeItem's own
    // signals are watched. Each spy lives behind a shared_ptr because QSignalSpy is a QObject and
    // can't be copied when the vector grows. The log sees only emissions made after it is built,
    // so tests create it after any setup that would emit.
    explicit SignalLog(NodeItem *item)
    {
        const QMetaObject &mo = NodeItem::staticMetaObject;
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
            const QMetaMethod m = mo.method(i);
            if (m.methodType() == QMetaMethod::Signal)
                spies_.push_back({QString::fromLatin1(m.name()),
                                  std::make_shared<QSignalSpy>(item, m)});
        }
    }

    // Names of the signals that fired, one per emission, in declaration order.
    QStringList fired() const
    {
        // Names come grouped by signal in declaration order, not in the order they fired.
        // attributeDialogOutcome needs the real order of emission, so it connects its own lambdas
        // instead.
        QStringList names;
        for (const auto &s : spies_) {
            for (int i = 0; i < s.spy->count(); ++i)
                names.append(s.name);
        }
        return names;
    }

    // Gives the arguments of the given emission of the named signal. An unknown name or an
    // emission past the count yields an empty list, so callers index it only after checking that
    // the signal fired.
    QList<QVariant> args(const QString &name, int emission = 0) const
    {
        for (const auto &s : spies_) {
            if (s.name == name && emission < s.spy->count())
                return s.spy->at(emission);
        }
        return {};
    }

private:
    struct Named
    {
        QString name;
        std::shared_ptr<QSignalSpy> spy;
    };
    std::vector<Named> spies_;
};

// Only the name and the file are set; every other Media field keeps its default.
Media itemMedia(const QString &name, const QString &file)
{
    Media m;
    m.name = name;
    m.file = file;
    return m;
}

// Creates or truncates an empty file. It returns the path on success and an empty string on
// failure, so callers can QVERIFY the result. The file is closed when the QFile goes out of scope.
QString touchFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) ? path : QString();
}

// Clears the static attributes runner on scope exit, including when a failing QCOMPARE returns
// early. Without it, a runner whose lambda captures a finished test's locals by reference would
// stay installed for later tests.
struct RunnerGuard
{
    ~RunnerGuard() { NodeItem::setAttributesRunner({}); }
};

// Takes the list by value and sorts the copy. addingToAGroup uses it because the order of the node
// ids it receives is not part of what it checks.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// QtTest runs the private slots in declaration order. Each slot with a _data twin runs once per
// row of that twin.
class TestNodeInteraction : public QObject
{
    Q_OBJECT

private slots:
    // The items reach the editing dialogs through the runners the window installs.
    void initTestCase() { installItemDialogs(); }

    // Dragging A from (0,0) to (50,30) moves it by the same offset. positionCommitted carries the
    // id and the new position, and the graph record follows. The anchored case then shows that B
    // resists both a drag and a direct setPos, emits neither position signal, and leaves its graph
    // record at (200,0).
    void dragMovesUnlessAnchored()
    {
        Tab tab;
        NodeItem *a = tab.item("A");
        QSignalSpy committed(a, &NodeItem::positionCommitted);
        dragScene(tab.scene, QPointF(0, 0), QPointF(50, 30));
        QCOMPARE(a->pos(), QPointF(50, 30));
        QVERIFY(!committed.isEmpty());
        QCOMPARE(committed.last().at(0).toString(), QStringLiteral("A"));
        QCOMPARE(committed.last().at(1).toPointF(), QPointF(50, 30));
        QCOMPARE(tab.graph.nodes.value(QStringLiteral("A")).pos, QPointF(50, 30));

        NodeItem *b = tab.item("B");
        b->setAnchored(true);
        // Built after setAnchored so that any signal from anchoring itself is not counted against
        // the drag.
        SignalLog log(b);
        dragScene(tab.scene, QPointF(200, 0), QPointF(260, 60));
        QCOMPARE(b->pos(), QPointF(200, 0));
        b->setPos(500, 500);
        QCOMPARE(b->pos(), QPointF(200, 0));
        QVERIFY2(!log.fired().contains(QStringLiteral("positionCommitted")),
                 qPrintable(log.fired().join(QLatin1Char(','))));
        QVERIFY(!log.fired().contains(QStringLiteral("anchoredPositionFixed")));
        QCOMPARE(tab.graph.nodes.value(QStringLiteral("B")).pos, QPointF(200, 0));
    }

    void selectionRaisesTheItem()
    {
        Tab tab;
        NodeItem *a = tab.item("A");
        NodeItem *b = tab.item("B");
        // A plain click on B replaces the selection, so A loses its selection and its raised z
        // value of 1000 drops back to 0.
        clickScene(tab.scene, a->pos());
        QVERIFY(a->isSelected());
        QCOMPARE(a->zValue(), 1000.0);
        clickScene(tab.scene, b->pos());
        QVERIFY(!a->isSelected());
        QCOMPARE(a->zValue(), 0.0);
        QCOMPARE(b->zValue(), 1000.0);
    }

    // Each item starts with pickOrder 0. Every left press hands out a larger value from one
    // counter, and the picked signal comes only from the item that was pressed. Ctrl-clicks extend
    // the selection, so B, A and C end up selected with increasing values.
    void pickOrderFollowsLeftPresses()
    {
        Tab tab;
        NodeItem *a = tab.item("A");
        NodeItem *b = tab.item("B");
        NodeItem *c = tab.item("C");
        QCOMPARE(a->pickOrder(), quint64(0));

        QSignalSpy picked(b, &NodeItem::picked);
        clickScene(tab.scene, b->pos());
        clickScene(tab.scene, a->pos(), Qt::ControlModifier);
        clickScene(tab.scene, c->pos(), Qt::ControlModifier);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toString(), QStringLiteral("B"));
        QVERIFY(b->pickOrder() > 0);
        QVERIFY(b->pickOrder() < a->pickOrder());
        QVERIFY(a->pickOrder() < c->pickOrder());

        // The selected nodes ordered as the window orders them: B first, C last.
        QList<NodeItem *> selected;
        for (QGraphicsItem *it : tab.scene.selectedItems()) {
            if (it->type() == NodeItem::Type)
                selected.append(static_cast<NodeItem *>(it));
        }
        QCOMPARE(selected.size(), 3);
        std::sort(selected.begin(), selected.end(),
                  [](NodeItem *x, NodeItem *y) { return x->pickOrder() < y->pickOrder(); });
        QCOMPARE(selected.first()->id(), QStringLiteral("B"));
        QCOMPARE(selected.last()->id(), QStringLiteral("C"));

        // Only left presses pick.
        const quint64 before = c->pickOrder();
        sendSceneMouse(tab.scene, QEvent::GraphicsSceneMousePress, c->pos(), Qt::RightButton);
        sendSceneMouse(tab.scene, QEvent::GraphicsSceneMouseRelease, c->pos(), Qt::RightButton);
        QCOMPARE(c->pickOrder(), before);

        // One counter for every tab; a rebuild starts the tab's items at 0 again.
        Tab other;
        clickScene(other.scene, other.item("A")->pos());
        QVERIFY(other.item("A")->pickOrder() > c->pickOrder());
        tab.scene.rebuildItems();
        QCOMPARE(tab.item("B")->pickOrder(), quint64(0));
    }

    void doubleClickEditsTheNode()
    {
        Tab tab;
        // Only the graph record gets the FQDN type, not B's item. If the editor's type combo lists
        // FQDN, it must have read the types from the graph.
        tab.graph.nodes[QStringLiteral("B")].type = QStringLiteral("FQDN");
        DialogAnswers answers;
        QStringList types;
        // Only a NodeEditDialog is answered; any other dialog is rejected, so an unexpected dialog
        // shows up as a wrong title in execTitles. The combo's entries are read after its popup is
        // opened and closed.
        answers.onExec = [&](QDialog *d) {
            if (!qobject_cast<NodeEditDialog *>(d))
                return int(QDialog::Rejected);
            auto *combo = namedChild<QComboBox>(d, "typeCombo");
            combo->showPopup();
            combo->hidePopup();
            for (int i = 0; i < combo->count(); ++i)
                types << combo->itemText(i);
            namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("Alpha"));
            pressButton(d, QDialogButtonBox::Ok);
            return d->result();
        };
        NodeItem *a = tab.item("A");
        SignalLog log(a);
        doubleClickScene(tab.scene, a->pos());
        // Exactly one dialog ran. Its title is built from the node id.
        QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Éditer le nœud — A")});
        QVERIFY(types.contains(QStringLiteral("FQDN"))); // the graph reached the editor
        QCOMPARE(log.fired().count(QStringLiteral("nodeEdited")), 1);
        const Node edited = log.args(QStringLiteral("nodeEdited")).at(0).value<Node>();
        QCOMPARE(edited.id, QStringLiteral("A"));
        QCOMPARE(edited.label, QStringLiteral("Alpha"));
        // A successful edit updates the item's own Node and the graph record, and nodeEdited
        // carries the edited node.
        QCOMPARE(a->node().label, QStringLiteral("Alpha"));
        QCOMPARE(tab.graph.nodes.value(QStringLiteral("A")).label, QStringLiteral("Alpha"));

        // Cancelled: nothing changes, nothing is reported.
        answers.onExec = [](QDialog *) { return int(QDialog::Rejected); };
        SignalLog cancelled(a);
        doubleClickScene(tab.scene, a->pos());
        // The dialog still opened, which makes the count 2. A rejection emits no nodeEdited and
        // leaves the label set by the first edit.
        QCOMPARE(answers.execTitles.size(), 2);
        QVERIFY(!cancelled.fired().contains(QStringLiteral("nodeEdited")));
        QCOMPARE(tab.graph.nodes.value(QStringLiteral("A")).label, QStringLiteral("Alpha"));

        // Another button opens nothing.
        doubleClickScene(tab.scene, a->pos(), Qt::RightButton);
        // A right-button double click opens no dialog, so the count stays at 2.
        QCOMPARE(answers.execTitles.size(), 2);
    }

    void editorWithoutGraphSceneStillReports()
    {
        // A plain QGraphicsScene gives the item no graph. addItem hands ownership of the item to
        // the scene, which deletes it at the end of the test.
        QGraphicsScene scene;
        auto *item = new NodeItem(makeNode(QStringLiteral("solo")));
        scene.addItem(item);
        DialogAnswers answers;
        // No check on the dialog type here: the node editor is the only dialog this test expects.
        answers.onExec = [](QDialog *d) {
            namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("seul"));
            pressButton(d, QDialogButtonBox::Ok);
            return d->result();
        };
        QSignalSpy edited(item, &NodeItem::nodeEdited);
        doubleClickScene(scene, QPointF(0, 0));
        // Even with no graph to update, the edit reaches the item's own node and nodeEdited fires
        // once.
        QCOMPARE(edited.count(), 1);
        QCOMPARE(item->node().label, QStringLiteral("seul"));
    }

    // Every node gets the common entries. Group nodes add their own block, and an investigation
    // link with a path adds one entry to open it. J has no path, so it is expected to show only
    // the common entries. The "-" rows are expected between the common part and each kind's own
    // entries.
    void menuEntries_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QStringList>("offered");

        const QStringList common{QStringLiteral("Ouvrir la fiche…"),
                                 QStringLiteral("Lister les attributs…"),
                                 QStringLiteral("Ajouter au groupe…"), QStringLiteral("Médias"),
                                 QStringLiteral("Ancrer le nœud"), QStringLiteral("Supprimer…"),
                                 QStringLiteral("Copier…")};
        const QStringList group{QStringLiteral("-"),
                                QStringLiteral("Lister les nœuds du groupe"),
                                QStringLiteral("Lister les relations du groupe"),
                                QStringLiteral("-"),
                                QStringLiteral("Étendre le groupe"),
                                QStringLiteral("Réduire le groupe"),
                                QStringLiteral("Dégrouper"),
                                QStringLiteral("Ouvrir le groupe dans un nouvel onglet")};
        QTest::newRow("plain") << "A" << common;
        QTest::newRow("group") << "G" << common + group;
        QTest::newRow("investigation")
            << "I"
            << common + QStringList{QStringLiteral("-"),
                                    QStringLiteral("Ouvrir l'investigation dans un nouvel onglet")};
        QTest::newRow("investigation without path") << "J" << common;
    }

    void menuEntries()
    {
        QFETCH(QString, node);
        QFETCH(QStringList, offered);
        Tab tab;
        MenuAnswers menu;
        tab.menu(node.toLatin1().constData());
        // The menu must be shown exactly once per context-menu event. The top-level entries are
        // compared in order.
        QCOMPARE(menu.shown, 1);
        QCOMPARE(menu.topLevel, offered);
        // None of the Tab's nodes has media, so the Médias submenu is present but disabled. The
        // anchor entry is checkable and unchecked because no node starts anchored.
        QVERIFY(!menu.entry(QStringLiteral("Médias"))->enabled); // no medias
        QVERIFY(menu.entry(QStringLiteral("Ancrer le nœud"))->checkable);
        QVERIFY(!menu.entry(QStringLiteral("Ancrer le nœud"))->checked);
    }

    void groupEntriesFollowTheExpandedFlag()
    {
        Tab tab;
        MenuAnswers menu;
        // G is collapsed, so only expanding is enabled; H is expanded, so only collapsing is. The
        // same MenuAnswers serves both menus, and entry() reads from the menu shown last.
        tab.menu("G");
        QVERIFY(menu.entry(QStringLiteral("Étendre le groupe"))->enabled);
        QVERIFY(!menu.entry(QStringLiteral("Réduire le groupe"))->enabled);
        tab.menu("H");
        QVERIFY(!menu.entry(QStringLiteral("Étendre le groupe"))->enabled);
        QVERIFY(menu.entry(QStringLiteral("Réduire le groupe"))->enabled);
    }

    void entriesEmitTheirSignal_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QVariantList>("args");

        // Each row names the node, the entry to choose, the one signal expected and its arguments.
        // Every row expects the node id, except the investigation row, which expects the link's
        // path first and the id second.
        QTest::newRow("delete") << "A" << "Supprimer…" << "deleteRequested"
                                << QVariantList{QStringLiteral("A")};
        QTest::newRow("list members") << "G" << "Lister les nœuds du groupe"
                                      << "requestListGroupNodes" << QVariantList{QStringLiteral("G")};
        QTest::newRow("list relations") << "G" << "Lister les relations du groupe"
                                        << "requestListGroupEdges" << QVariantList{QStringLiteral("G")};
        QTest::newRow("expand") << "G" << "Étendre le groupe" << "requestExpandGroup"
                                << QVariantList{QStringLiteral("G")};
        QTest::newRow("collapse") << "H" << "Réduire le groupe" << "requestCollapseGroup"
                                  << QVariantList{QStringLiteral("H")};
        QTest::newRow("ungroup") << "G" << "Dégrouper" << "requestUngroup"
                                 << QVariantList{QStringLiteral("G")};
        QTest::newRow("group tab") << "H" << "Ouvrir le groupe dans un nouvel onglet"
                                   << "requestOpenGroupInNewTab" << QVariantList{QStringLiteral("H")};
        QTest::newRow("investigation")
            << "I" << "Ouvrir l'investigation dans un nouvel onglet"
            << "openInvestigationInNewTabRequested"
            << QVariantList{QStringLiteral("/enquetes/autre.kalvio.db"), QStringLiteral("I")};
    }

    void entriesEmitTheirSignal()
    {
        QFETCH(QString, node);
        QFETCH(QString, entry);
        QFETCH(QString, signal);
        QFETCH(QVariantList, args);
        Tab tab;
        DialogAnswers answers;
        // The DialogAnswers is in scope only to record dialogs: none of these entries may open
        // one, which execTitles being empty confirms at the end.
        MenuAnswers menu;
        menu.choice = entry;
        NodeItem *item = tab.item(node.toLatin1().constData());
        SignalLog log(item);
        tab.menu(node.toLatin1().constData());
        // choiceUnavailable false means the chosen entry existed and could be taken.
        QVERIFY(!menu.choiceUnavailable);
        // The list must hold that one name exactly once, so no other NodeItem signal may fire
        // alongside it.
        QCOMPARE(log.fired(), QStringList{signal});
        QCOMPARE(log.args(signal), args);
        QVERIFY(answers.execTitles.isEmpty());
    }

    void closingTheMenuDoesNothing()
    {
        Tab tab;
        DialogAnswers answers;
        // With no choice set, the menu is dismissed. That must emit nothing and open no dialog.
        MenuAnswers menu; // no choice
        SignalLog log(tab.item("G"));
        tab.menu("G");
        QCOMPARE(menu.shown, 1);
        QVERIFY(log.fired().isEmpty());
        QVERIFY(answers.execTitles.isEmpty());
    }

    void copyPutsTheNodeOnTheClipboard()
    {
        Tab tab;
        // Only the graph record's label is changed; the item was built before, with label "B". The
        // clipboard receiving "B" shows that copying uses the item's own Node and ignores the
        // graph.
        tab.graph.nodes[QStringLiteral("B")].label = QStringLiteral("pas lu"); // the item's copy counts
        MenuAnswers menu;
        menu.choice = QStringLiteral("Copier…");
        tab.menu("B");
        Node read;
        // readNodeFromClipboard reports by its return value whether the clipboard held a node it
        // could read.
        QVERIFY(readNodeFromClipboard(&read));
        QCOMPARE(read.id, QStringLiteral("B"));
        QCOMPARE(read.label, QStringLiteral("B"));
        QCOMPARE(read.pos, QPointF(200, 0));
    }

    void anchoringFromTheMenu()
    {
        Tab tab;
        NodeItem *b = tab.item("B");
        MenuAnswers menu;
        menu.choice = QStringLiteral("Ancrer le nœud");

        // The first choice anchors B and clears ItemIsMovable. It emits nodeEdited with anchored
        // set and the position (200,0), then anchoredPositionFixed with that position as its
        // second argument.
        SignalLog anchoring(b);
        tab.menu("B");
        QVERIFY(b->isAnchored());
        QVERIFY(!(b->flags() & QGraphicsItem::ItemIsMovable));
        QCOMPARE(anchoring.fired(),
                 (QStringList{QStringLiteral("nodeEdited"), QStringLiteral("anchoredPositionFixed")}));
        QCOMPARE(anchoring.args(QStringLiteral("anchoredPositionFixed")).at(1).toPointF(),
                 QPointF(200, 0));
        const Node anchored = anchoring.args(QStringLiteral("nodeEdited")).at(0).value<Node>();
        QVERIFY(anchored.anchored);
        QCOMPARE(anchored.pos, QPointF(200, 0));

        // The second choice shows the entry already checked, unanchors B and restores
        // ItemIsMovable. It adds a second nodeEdited with anchored cleared, but no further
        // anchoredPositionFixed, so that count stays at 1.
        tab.menu("B");
        QVERIFY(menu.entry(QStringLiteral("Ancrer le nœud"))->checked);
        QVERIFY(!b->isAnchored());
        QVERIFY(b->flags() & QGraphicsItem::ItemIsMovable);
        QCOMPARE(anchoring.fired().count(QStringLiteral("anchoredPositionFixed")), 1);
        QCOMPARE(anchoring.fired().count(QStringLiteral("nodeEdited")), 2);
        QVERIFY(!anchoring.args(QStringLiteral("nodeEdited"), 1).at(0).value<Node>().anchored);
    }

    void addingToAGroup()
    {
        Tab tab;
        DialogAnswers answers;
        // The chooser's first group is pre-checked, so Ok picks it. Any other dialog is rejected.
        answers.onExec = [](QDialog *d) {
            if (!qobject_cast<SelectGroupDialog *>(d))
                return int(QDialog::Rejected);
            pressButton(d, QDialogButtonBox::Ok); // the first group is checked
            return d->result();
        };
        MenuAnswers menu;
        menu.choice = QStringLiteral("Ajouter au groupe…");
        NodeItem *a = tab.item("A");
        QSignalSpy added(a, &NodeItem::addNodesToGroupRequested);

        // Not selected: only this node, whatever else is selected.
        tab.item("B")->setSelected(true);
        tab.item("C")->setSelected(true);
        tab.menu("A");
        QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Choisir un groupe")});
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toStringList(), QStringList{QStringLiteral("A")});
        const QString group = added.at(0).at(1).toString();
        // The test does not fix which of the two groups comes first, so either G or H is accepted.
        QVERIFY(group == QLatin1String("G") || group == QLatin1String("H"));

        // Selected: every selected node.
        a->setSelected(true);
        tab.menu("A");
        QCOMPARE(added.count(), 2);
        QCOMPARE(sorted(added.at(1).at(0).toStringList()),
                 (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

        // Cancelled chooser: nothing.
        answers.onExec = [](QDialog *) { return int(QDialog::Rejected); };
        tab.menu("A");
        QCOMPARE(added.count(), 2);
    }

    void addingToAGroupNeedsAGraph()
    {
        // With no GraphScene there is no group list. The entry can be chosen but must open no
        // chooser and emit no request.
        QGraphicsScene scene;
        auto *item = new NodeItem(makeNode(QStringLiteral("solo")));
        scene.addItem(item);
        DialogAnswers answers;
        MenuAnswers menu;
        menu.choice = QStringLiteral("Ajouter au groupe…");
        QSignalSpy added(item, &NodeItem::addNodesToGroupRequested);
        sendSceneContextMenu(scene, QPointF(0, 0), QPoint(5, 5));
        QCOMPARE(menu.shown, 1);
        QVERIFY(answers.execTitles.isEmpty());
        QVERIFY(added.isEmpty());
    }

    void attributeEntryWaitsForItsDialog()
    {
        // Other tests of the folder may have installed the attribute dialog.
        RunnerGuard guard;
        // Clears the runner here because an earlier test in the same process may have left one
        // installed. With no runner, the attributes entry can't be taken.
        NodeItem::setAttributesRunner({});
        Tab tab;
        MenuAnswers menu;
        menu.choice = QStringLiteral("Lister les attributs…");
        tab.menu("A");
        QVERIFY(menu.choiceUnavailable);
    }

    void attributeDialogOutcome_data()
    {
        // A cancelled dialog emits nothing, even when the runner says the graph changed. An
        // accepted dialog adds itemsRebuildRequested only when it did.
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("graphChanged");
        QTest::addColumn<QStringList>("fired");
        QTest::newRow("accepted") << true << false << QStringList{QStringLiteral("nodeEdited")};
        QTest::newRow("accepted, graph changed")
            << true << true
            << QStringList{QStringLiteral("nodeEdited"), QStringLiteral("itemsRebuildRequested")};
        QTest::newRow("cancelled") << false << true << QStringList{};
    }

    void attributeDialogOutcome()
    {
        QFETCH(bool, accepted);
        QFETCH(bool, graphChanged);
        QFETCH(QStringList, fired);
        Tab tab;
        Attribute stored;
        stored.key = QStringLiteral("asn");
        stored.value = QStringLiteral("AS1");
        // The attribute is stored in the graph after the items were built, so A's item holds no
        // attributes. given holding one attribute proves the runner got the graph's record and not
        // the item's copy; otherwise attrs[0] below would be out of range.
        tab.graph.nodes[QStringLiteral("A")].attrs = {stored};

        RunnerGuard guard;
        Node given;
        Graph *givenGraph = nullptr;
        // The runner records what it was given and returns that node with the first attribute set
        // to AS2. The outcome flags come from the data row.
        NodeItem::setAttributesRunner([&](const Node &n, Graph *g) {
            given = n;
            givenGraph = g;
            NodeItem::AttributesOutcome out;
            out.accepted = accepted;
            out.graphChanged = graphChanged;
            out.node = n;
            out.node.attrs[0].value = QStringLiteral("AS2");
            return out;
        });
        MenuAnswers menu;
        menu.choice = QStringLiteral("Lister les attributs…");
        NodeItem *a = tab.item("A");
        // The order of the emissions matters: the rebuild comes after the edit is stored.
        QStringList order;
        connect(a, &NodeItem::nodeEdited, this, [&] { order << QStringLiteral("nodeEdited"); });
        connect(a, &NodeItem::itemsRebuildRequested, this,
                [&] { order << QStringLiteral("itemsRebuildRequested"); });
        tab.menu("A");

        // The dialog works on the graph's record, not the item's copy.
        QCOMPARE(givenGraph, &tab.graph);
        QCOMPARE(given.attrs.size(), 1);
        QCOMPARE(order, fired);
        // On acceptance the graph ends at AS2, and the item's copy does too. On cancel the graph
        // keeps AS1.
        const QString expected = accepted ? QStringLiteral("AS2") : QStringLiteral("AS1");
        QCOMPARE(tab.graph.nodes.value(QStringLiteral("A")).attrs.at(0).value, expected);
        if (accepted)
            QCOMPARE(a->node().attrs.at(0).value, expected);
    }

    void rebuildInTheEditHandlerIsSafe()
    {
        Tab tab;
        RunnerGuard guard;
        // The runner accepts with graphChanged set and returns the node unchanged.
        NodeItem::setAttributesRunner([](const Node &n, Graph *) {
            NodeItem::AttributesOutcome out;
            out.accepted = true;
            out.graphChanged = true;
            out.node = n;
            return out;
        });
        MenuAnswers menu;
        menu.choice = QStringLiteral("Lister les attributs…");
        // A receiver that rebuilds at once deletes the emitting item.
        connect(tab.item("A"), &NodeItem::nodeEdited, &tab.scene, [&] { tab.scene.rebuildItems(); });
        tab.menu("A");
        QVERIFY(tab.item("A"));
    }

    void mediaEntries()
    {
        QTemporaryDir dir;
        Tab tab;
        Node &a = tab.graph.nodes[QStringLiteral("A")];
        // The first media name has spaces around it and its file is created. The second has no
        // name and a file that is never created. The items are rebuilt afterwards, so A's item
        // picks up the media.
        a.medias = {itemMedia(QStringLiteral(" photo "), touchFile(dir.filePath(QStringLiteral("photo.png")))),
                    itemMedia(QString(), dir.filePath(QStringLiteral("outil.sh")))};
        tab.scene.rebuildItems();
        MenuAnswers menu;
        tab.menu("A");
        QVERIFY(menu.entry(QStringLiteral("Médias"))->enabled);
        // The first submenu is titled with the trimmed name "photo". The nameless media is titled
        // with its file name. Each submenu offers the same four entries.
        for (const QString &title : {QStringLiteral("photo"), QStringLiteral("outil.sh")}) {
            for (const QString &e : {QStringLiteral("Ouvrir le média"), QStringLiteral("Ouvrir le dossier"),
                                     QStringLiteral("Afficher la fiche"), QStringLiteral("Éditer la fiche")})
                QVERIFY2(menu.offers(QStringLiteral("Médias/%1/%2").arg(title, e)), qPrintable(e));
        }
        // Opening a media shows its file path as the tooltip. The two sheet entries have fixed
        // tooltips, and the folder entry has none.
        QCOMPARE(menu.entry(QStringLiteral("Médias/photo/Ouvrir le média"))->toolTip,
                 dir.filePath(QStringLiteral("photo.png")));
        QCOMPARE(menu.entry(QStringLiteral("Médias/photo/Afficher la fiche"))->toolTip,
                 QStringLiteral("Afficher la description du média"));
        QCOMPARE(menu.entry(QStringLiteral("Médias/photo/Éditer la fiche"))->toolTip,
                 QStringLiteral("Modifier nom, chemin, description, tags"));
        QVERIFY(menu.entry(QStringLiteral("Médias/photo/Ouvrir le dossier"))->toolTip.isEmpty());
    }

    void openingMedias_data()
    {
        // The "%1" in a file or an opened path is replaced with the temporary folder at run time.
        // Rows with no "%1" pass through unchanged.
        QTest::addColumn<QString>("file"); // "%1" stands for the temporary folder
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("answer");    // to any message box
        QTest::addColumn<QString>("asked"); // title of the box shown, if any
        QTest::addColumn<QString>("opened"); // "%1" as above; empty: nothing opened

        const QString media = QStringLiteral("Ouvrir le média");
        const QString folder = QStringLiteral("Ouvrir le dossier");
        const QString confirm = QStringLiteral("Confirmer l’ouverture");
        // An existing document opens at once. A missing one is still handed to the desktop without
        // a box.
        QTest::newRow("document") << "%1/rapport.pdf" << true << media << 0 << QString()
                                  << "%1/rapport.pdf";
        QTest::newRow("missing document goes to the desktop")
            << "%1/parti.pdf" << false << media << 0 << QString() << "%1/parti.pdf";
        // Scripts and programs, including the upper-case SETUP.EXE, first ask for confirmation and
        // open only on Yes.
        QTest::newRow("script refused") << "%1/outil.sh" << true << media << int(QMessageBox::No)
                                        << confirm << QString();
        QTest::newRow("script confirmed") << "%1/outil.sh" << true << media
                                          << int(QMessageBox::Yes) << confirm << "%1/outil.sh";
        QTest::newRow("program refused") << "%1/SETUP.EXE" << true << media << int(QMessageBox::No)
                                         << confirm << QString();
        // Embedded resources, whether written "qrc:" or ":/", show a box and open nothing, for the
        // media and for its folder alike.
        QTest::newRow("embedded") << "qrc:/icons/a.png" << false << media << 0
                                  << "Ressource intégrée" << QString();
        QTest::newRow("embedded, colon") << ":/icons/a.png" << false << media << 0
                                         << "Ressource intégrée" << QString();
        // The folder entry opens the folder that holds the file, a script's folder too, without
        // asking. When the file is missing it shows "Fichier introuvable" instead.
        QTest::newRow("folder") << "%1/rapport.pdf" << true << folder << 0 << QString() << "%1";
        QTest::newRow("folder of a script") << "%1/outil.sh" << true << folder << 0 << QString()
                                            << "%1";
        QTest::newRow("folder of a missing file") << "%1/parti.pdf" << false << folder << 0
                                                  << "Fichier introuvable" << QString();
        QTest::newRow("folder of an embedded media") << "qrc:/icons/a.png" << false << folder << 0
                                                     << "Ressource intégrée" << QString();
    }

    void openingMedias()
    {
        QFETCH(QString, file);
        QFETCH(bool, exists);
        QFETCH(QString, entry);
        QFETCH(int, answer);
        QFETCH(QString, asked);
        QFETCH(QString, opened);
        QTemporaryDir dir;
        // Works on the fetched copy. For the "folder" row, "%1/rapport.pdf" becomes the file
        // inside the temporary folder, and the expected URL becomes QUrl::fromLocalFile of the
        // folder itself.
        file.replace(QStringLiteral("%1"), dir.path());
        if (exists)
            QVERIFY(!touchFile(file).isEmpty());

        Tab tab;
        tab.graph.nodes[QStringLiteral("A")].medias = {itemMedia(QStringLiteral("m"), file)};
        tab.scene.rebuildItems();
        DialogAnswers answers;
        // Every message box gets the row's answer. Rows that expect no box use 0.
        answers.onExec = [&](QDialog *) { return answer; };
        MenuAnswers menu;
        menu.choice = QStringLiteral("Médias/m/") + entry;
        // Fetched after rebuildItems, because the rebuild replaced the item that had no media.
        SignalLog log(tab.item("A"));
        tab.menu("A");
        QVERIFY(!menu.choiceUnavailable);
        // At most one box may appear, and its title must match. Opening or refusing a media never
        // emits a NodeItem signal.
        QCOMPARE(answers.execTitles, asked.isEmpty() ? QStringList() : QStringList{asked});
        const QList<QUrl> expected =
            opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(opened.replace(QStringLiteral("%1"), dir.path()))};
        QCOMPARE(answers.openedUrls, expected);
        QVERIFY(log.fired().isEmpty());
    }

    void viewingAndEditingAMedia()
    {
        Tab tab;
        // Two media, so the test can check that editing the second leaves the first untouched.
        tab.graph.nodes[QStringLiteral("A")].medias = {itemMedia(QStringLiteral("un"), QStringLiteral("/x/1.pdf")),
                                                       itemMedia(QStringLiteral("deux"), QStringLiteral("/x/2.pdf"))};
        tab.scene.rebuildItems();
        NodeItem *a = tab.item("A");
        DialogAnswers answers;
        MenuAnswers menu;
        SignalLog log(a);

        menu.choice = QStringLiteral("Médias/deux/Afficher la fiche");
        // The view dialog is accepted. Its title includes the media name, and viewing must emit
        // nothing.
        answers.onExec = [](QDialog *d) {
            return qobject_cast<MediaViewDialog *>(d) ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        tab.menu("A");
        QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Description — deux")});
        QVERIFY(log.fired().isEmpty());

        menu.choice = QStringLiteral("Médias/deux/Éditer la fiche");
        // A rejected media editor leaves the node as it was and emits nothing.
        answers.onExec = [](QDialog *) { return int(QDialog::Rejected); };
        tab.menu("A");
        QVERIFY(log.fired().isEmpty());

        // The editor is accepted through accept() after its name field is set to "second".
        answers.onExec = [](QDialog *d) {
            auto *editor = qobject_cast<MediaEditDialog *>(d);
            if (!editor)
                return int(QDialog::Rejected);
            namedChild<QLineEdit>(editor, "nameEdit")->setText(QStringLiteral("second"));
            editor->accept();
            return editor->result();
        };
        tab.menu("A");
        // Exactly one nodeEdited. It carries both media, with only the second renamed and its file
        // path kept, and the item's copy matches.
        QCOMPARE(log.fired(), QStringList{QStringLiteral("nodeEdited")});
        const Node edited = log.args(QStringLiteral("nodeEdited")).at(0).value<Node>();
        QCOMPARE(edited.medias.size(), 2);
        QCOMPARE(edited.medias.at(0).name, QStringLiteral("un"));
        QCOMPARE(edited.medias.at(1).name, QStringLiteral("second"));
        QCOMPARE(edited.medias.at(1).file, QStringLiteral("/x/2.pdf"));
        QCOMPARE(a->node().medias.at(1).name, QStringLiteral("second"));
    }

    void openSheetEntryRunsTheEditor()
    {
        Tab tab;
        DialogAnswers answers;
        // The sheet entry opens the node editor used by the double click. The same edit, setting
        // the label and pressing Ok, must update the graph and emit nodeEdited once.
        answers.onExec = [](QDialog *d) {
            namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("Bravo"));
            pressButton(d, QDialogButtonBox::Ok);
            return d->result();
        };
        MenuAnswers menu;
        menu.choice = QStringLiteral("Ouvrir la fiche…");
        SignalLog log(tab.item("B"));
        tab.menu("B");
        QCOMPARE(log.fired(), QStringList{QStringLiteral("nodeEdited")});
        QCOMPARE(tab.graph.nodes.value(QStringLiteral("B")).label, QStringLiteral("Bravo"));
    }
};

// TestNodeInteraction declares Q_OBJECT inside a .cpp file, so the moc file generated for this
// source is included after the class it defines.
KALVIO_TEST(TestNodeInteraction)
#include "tst_nodeinteraction.moc"
