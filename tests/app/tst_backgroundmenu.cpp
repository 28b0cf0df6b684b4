/*
 * Checks the background context menu of a tab's graph scene: which entries it offers, which ones
 * are enabled for a given selection and clipboard, and what each command does to the graph, the
 * scene items and the status bar. A BackgroundMenu hooks the shared menu answers, so that showing
 * the menu records its entries and triggers the entry picked by path. openMenu emits the scene's
 * request signal and returns the scene point under the click. ProjectAnswers answer the dialogs
 * that a command opens. Each test builds its own MainWindow, and init and cleanup bracket it with
 * a cleared clipboard and a scene check.
 */
#include "projectfixtures.h"

#include "common/menuanswers.h"

#include "common/testregistry.h"
#include "common/scenecheck.h"

#include "app/draweventfilter.h"
#include "canvas/edgeitem.h"
#include "canvas/groupshapeitem.h"
#include "canvas/mapitem.h"
#include "model/groupoperations.h"
#include "editing/nodeeditdialog.h"
#include "model/nodeclipboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QLineF>
#include <QTest>

namespace {

// The background menu answered through the shared menu answers (entries by "Submenu/Entry",
// the chosen one triggered as a real menu does); also notes the entries that wait for their
// command, which the window forgets once the menu is gone.
struct BackgroundMenu : MenuAnswers
{
    // Paths of the entries that the window reports as pending, rebuilt each time the menu shows,
    // so it only ever describes the most recent menu.
    QStringList pending;

    // The pick is stored as the chosen path, with triggerChosen set. The onShown lambda captures
    // this and w by reference, so a BackgroundMenu must stay where it was built and must not
    // outlive the window.
    explicit BackgroundMenu(MainWindow &w, const QString &pick = QString())
    {
        choice = pick;
        triggerChosen = true;
        onShown = [this, &w](QMenu &menu) {
            // Cleared first, because tests open the menu several times with the same object and
            // only the latest menu should count.
            pending.clear();
            collectPending(w, menu, QString());
        };
    }

    // An entry that is missing from the menu reads as off, just like a disabled one. Tests that
    // need to tell the two apart use offers().
    bool on(const QString &path) const
    {
        const Entry *e = entry(path);
        return e && e->enabled;
    }

private:
    // Walks the menu depth first, building paths such as "Réorganiser/Grille". Separators are
    // never recorded, and each submenu is entered with its path plus '/' as the new prefix.
    void collectPending(MainWindow &w, QMenu &menu, const QString &prefix)
    {
        for (QAction *a : menu.actions()) {
            const QString path = prefix + a->text();
            // A submenu is asked about through its QMenu and a plain entry through its QAction.
            // The cast gives the two branches of the conditional a common type.
            QObject *held = a->menu() ? static_cast<QObject *>(a->menu()) : a;
            if (!a->isSeparator() && w.isPendingEntry(held))
                pending.append(path);
            if (a->menu())
                collectPending(w, *a->menu(), path + QLatin1Char('/'));
        }
    }
};

// Opens the background menu of the record's scene at a view point; the scene point there.
QPointF openMenu(TabContext *tab, const QPoint &viewPoint = QPoint(60, 40))
{
    // The signal is emitted directly with a global position, so no mouse event or visible window
    // is needed. The returned point is where "here" commands place things; for example, the
    // default view point (60, 40) maps to whatever scene point the view shows there.
    emit tab->scene->backgroundContextMenuRequested(tab->view->mapToGlobal(viewPoint));
    return tab->view->mapToScene(viewPoint);
}

// Each id is tried as a node first, then as a relation. Ids that match neither are skipped, and
// earlier selections are kept, not cleared.
void select(TabContext *tab, const QStringList &ids)
{
    for (const QString &id : ids) {
        if (NodeItem *n = tab->scene->nodeItem(id))
            n->setSelected(true);
        else if (EdgeItem *e = tab->scene->edgeItem(id))
            e->setSelected(true);
    }
}

// Three nodes A, B, C and the relations A → B and C → A.
void triangle(MainWindow &w, TabContext *tab)
{
    // The positions feed the worked numbers of the grouping tests: the mean of (0,0), (100,0) and
    // (50,90) is (50,30).
    fillGraph(tab->graph, {{QStringLiteral("A"), QPointF(0, 0)},
                           {QStringLiteral("B"), QPointF(100, 0)},
                           {QStringLiteral("C"), QPointF(50, 90)}});
    addEdge(tab->graph, makeEdge(QStringLiteral("ab"), QStringLiteral("A"), QStringLiteral("B")));
    addEdge(tab->graph, makeEdge(QStringLiteral("ca"), QStringLiteral("C"), QStringLiteral("A")));
    // Called after the graph is filled, so that the scene gets items for the new nodes and
    // relations.
    w.connectSceneItems(tab);
}

} // namespace

// One private slot per behaviour of the menu. Every slot creates a fresh MainWindow, so no state
// passes between them except what is static, such as the relation curvature factor.
class TestBackgroundMenu : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    // Runs after each test function and after each data row, closing the scene check that init
    // opened.
    void cleanup() { sceneCheck_.end(); }

    void init()
    {
        // The clipboard is emptied so that "Coller (CTRL+V)" is off unless a test copies a node
        // itself, as entriesOnAnEmptyScene expects.
        QApplication::clipboard()->clear();
        sceneCheck_.begin();
    }
    void entriesOnAnEmptyScene();
    void statesFollowTheSelection_data();
    void statesFollowTheSelection();
    void theScenesTabComesInFront();
    void menuOfTheCurrentScene();
    void addNodeHere();
    void groupTheSelection();
    void rightClickKeepsTheSelection();
    void groupingRecordsBridgesOnce();
    void addSelectionToAGroup();
    void pasteAtThePoint();
    void imageAtThePoint();
    void gridDialog();
    void centerDialog();
    void submenusRunTheirCommands();
    void drawingAndOtherCommands();
};

void TestBackgroundMenu::entriesOnAnEmptyScene()
{
    MainWindow w;
    BackgroundMenu menu(w);
    // An empty scene: no nodes, no relations and no selection.
    openMenu(w.currentTab());
    const QString sep = QStringLiteral("-");
    // The order of the top-level list is compared exactly, with "-" standing for each separator.
    QCOMPARE(menu.topLevel,
             (QStringList{QStringLiteral("Ajouter un nœud ici…"), sep, QStringLiteral("Grouper la sélection"),
                          QStringLiteral("Ajouter la sélection à un groupe…"), sep,
                          QStringLiteral("Lister les nœuds…"), QStringLiteral("Lister les relations…"),
                          QStringLiteral("Lister les médias…"), sep,
                          QStringLiteral("Filtrer par types de nœuds"),
                          QStringLiteral("Filtrer par types de relations"), sep,
                          QStringLiteral("Importer une image d'arrière-plan"), sep,
                          QStringLiteral("Grille d'arrière-plan"), QStringLiteral("Visualiser le centre"), sep,
                          QStringLiteral("Coller (CTRL+V)"), sep, QStringLiteral("Dessiner une forme"), sep,
                          QStringLiteral("Réorganiser"), QStringLiteral("Timeline"), sep,
                          QStringLiteral("Créer relation(s) du premier cliqué vers les autres…"),
                          QStringLiteral("Créer relation(s) du dernier cliqué → autres…"),
                          QStringLiteral("Supprimer les nœuds sélectionnés"),
                          QStringLiteral("Supprimer les relations sélectionnées"), sep,
                          QStringLiteral("Ajuster la vue (Fit)"), QStringLiteral("Séparation multi-liens")}));
    QStringList reorganise;
    // mid(12) drops the prefix "Réorganiser/": eleven characters plus the slash, since é is a
    // single QChar here.
    for (const MenuAnswers::Entry &e : std::as_const(menu.entries)) {
        if (e.path.startsWith(QStringLiteral("Réorganiser/")))
            reorganise.append(e.path.mid(12));
    }
    QCOMPARE(reorganise,
             (QStringList{QStringLiteral("Grille"), QStringLiteral("Zigzag"), QStringLiteral("Cercle"),
                          QStringLiteral("Aléatoire"), QStringLiteral("Radial (par niveaux)"),
                          QStringLiteral("Composantes connectées"), QStringLiteral("Force-directed (rapide)"),
                          QStringLiteral("Force dirigée (compacte)"), QStringLiteral("Force dirigée (aérée)"),
                          QStringLiteral("Clusters par type (+relax)")}));
    for (const char *entry : {"Timeline/Afficher", "Timeline/Masquer", "Timeline/Editer",
                              "Dessiner une forme/Rectangle", "Dessiner une forme/Ellipse",
                              "Séparation multi-liens/×0.1", "Séparation multi-liens/×1.0",
                              "Séparation multi-liens/×2", "Séparation multi-liens/×3"})
        QVERIFY2(menu.offers(QString::fromUtf8(entry)), entry);

    // What an empty scene allows.
    QStringList on;
    for (const MenuAnswers::Entry &e : std::as_const(menu.entries)) {
        // Only top-level entries are kept; any path with a slash belongs to a submenu.
        if (e.enabled && !e.path.contains(QLatin1Char('/')))
            on.append(e.path);
    }
    on.sort();
    QStringList expected{QStringLiteral("Ajouter un nœud ici…"), QStringLiteral("Importer une image d'arrière-plan"),
                         QStringLiteral("Grille d'arrière-plan"), QStringLiteral("Visualiser le centre"),
                         QStringLiteral("Dessiner une forme")};
    expected.sort();
    QCOMPARE(on, expected);
    QVERIFY(menu.on(QStringLiteral("Dessiner une forme/Rectangle")));
    QVERIFY(menu.on(QStringLiteral("Dessiner une forme/Ellipse")));

    // Every entry has its command.
    QVERIFY(menu.pending.isEmpty());

    // A node on the clipboard enables pasting.
    copyNodeToClipboardData(makeNode(QStringLiteral("x")));
    // Reopened, because the enabled states are read when the menu is shown, not when the clipboard
    // changes.
    openMenu(w.currentTab());
    QVERIFY(menu.on(QStringLiteral("Coller (CTRL+V)")));
}

void TestBackgroundMenu::statesFollowTheSelection_data()
{
    QTest::addColumn<QStringList>("selected");
    // "Grouper la sélection", "Ajouter la sélection à un groupe…", both relation-creating
    // entries, "Supprimer les nœuds sélectionnés", "Supprimer les relations sélectionnées".
    QTest::addColumn<QList<bool>>("states");
    // With nothing selected, every selection-based entry is off.
    QTest::newRow("nothing") << QStringList() << QList<bool>{false, false, false, false, false};
    // A single node can be added to a group but cannot be grouped, cannot source relations and
    // leaves relation deletion off.
    QTest::newRow("one node") << QStringList{QStringLiteral("A")} << QList<bool>{false, true, false, true, false};
    // Two nodes plus a relation turn on all five entries.
    QTest::newRow("two nodes and a relation")
        << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("ab")}
        << QList<bool>{true, true, true, true, true};
    // A relation alone turns on only the deletion of relations.
    QTest::newRow("a relation") << QStringList{QStringLiteral("ab")} << QList<bool>{false, false, false, false, true};
}

void TestBackgroundMenu::statesFollowTheSelection()
{
    QFETCH(QStringList, selected);
    QFETCH(QList<bool>, states);
    MainWindow w;
    TabContext *tab = w.currentTab();
    // The triangle is built before the selection, since select looks up items that only exist once
    // the scene is connected.
    triangle(w, tab);
    select(tab, selected);
    BackgroundMenu menu(w);
    openMenu(tab);
    const QList<bool> actual{menu.on(QStringLiteral("Grouper la sélection")),
                             menu.on(QStringLiteral("Ajouter la sélection à un groupe…")),
                             menu.on(QStringLiteral("Créer relation(s) du premier cliqué vers les autres…")),
                             menu.on(QStringLiteral("Supprimer les nœuds sélectionnés")),
                             menu.on(QStringLiteral("Supprimer les relations sélectionnées"))};
    QCOMPARE(actual, states);
    // The "last clicked" entry follows the same expected state as the "first clicked" one, which
    // is column 2 of the states.
    QCOMPARE(menu.on(QStringLiteral("Créer relation(s) du dernier cliqué → autres…")), states.at(2));
    // A scene with nodes and relations enables the entries about its content.
    for (const char *entry : {"Réorganiser", "Réorganiser/Grille", "Timeline", "Timeline/Editer",
                              "Ajuster la vue (Fit)", "Séparation multi-liens", "Séparation multi-liens/×3",
                              "Filtrer par types de nœuds", "Filtrer par types de relations",
                              "Lister les nœuds…", "Lister les relations…"})
        QVERIFY2(menu.on(QString::fromUtf8(entry)), entry);
    // Media listing stays off here, although this graph enables the other listing entries.
    QVERIFY(!menu.on(QStringLiteral("Lister les médias…")));
    // Entries of commands not built yet stay off whatever the selection.
    for (const QString &entry : std::as_const(menu.pending))
        QVERIFY2(!menu.on(entry), qPrintable(entry));
}

void TestBackgroundMenu::theScenesTabComesInFront()
{
    MainWindow w;
    TabContext *first = w.currentTab();
    // The new tab becomes current, so the menu below is opened on a scene whose tab is in the
    // background.
    w.addNewTab();
    QVERIFY(w.currentTab() != first);
    BackgroundMenu menu(w);
    openMenu(first);
    QCOMPARE(w.currentTab(), first);
    // Exactly one menu is shown, even though the tab had to switch first.
    QCOMPARE(menu.shown, 1);
}

// The slot without a scene opens the menu of the current tab's scene: its entries follow
// that scene's content.
void TestBackgroundMenu::menuOfTheCurrentScene()
{
    MainWindow w;
    TabContext *first = w.currentTab();
    triangle(w, first);
    w.addNewTab();
    BackgroundMenu menu(w);
    // The second, empty tab is current, so the node listing is off.
    w.onSceneBackgroundMenu(QPoint(10, 10));
    QCOMPARE(menu.shown, 1);
    QVERIFY(!menu.on(QStringLiteral("Lister les nœuds…")));
    // Making the first tab current switches the slot to the triangle's scene, so the same call now
    // enables the node listing.
    w.tabWidget()->setCurrentWidget(first->view);
    w.onSceneBackgroundMenu(QPoint(10, 10));
    QCOMPARE(menu.shown, 2);
    QVERIFY(menu.on(QStringLiteral("Lister les nœuds…")));
    QCOMPARE(w.currentTab(), first);
}

void TestBackgroundMenu::addNodeHere()
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("plan.png"));
    // A real PNG is written so that addBackgroundImage returns an item to select.
    QVERIFY(writePng(picture));
    MainWindow w;
    TabContext *tab = w.currentTab();
    triangle(w, tab);
    MapItem *image = tab->scene->addBackgroundImage(picture, QPointF(-300, -300));
    QVERIFY(image);
    image->setSelected(true);
    auto *shape = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 40, 30));
    tab->scene->addItem(shape);
    shape->setPos(-300, 200);
    shape->setSelected(true);
    select(tab, {QStringLiteral("A"), QStringLiteral("ab")});
    // Four selected items: the image, the shape, node A and relation ab.
    QCOMPARE(tab->scene->selectedItems().size(), 4);
    ProjectAnswers answers;
    QString title;
    // Only the node editor is answered. It is accepted with the type set to IP, so the test can
    // see the editor's changes carried into the created node.
    answers.next = [&title](QDialog *d) {
        auto *editor = qobject_cast<NodeEditDialog *>(d);
        if (!editor)
            return int(QDialog::Rejected);
        title = d->windowTitle();
        editor->node.type = QStringLiteral("IP");
        return int(QDialog::Accepted);
    };
    BackgroundMenu menu(w, QStringLiteral("Ajouter un nœud ici…"));
    const QPointF point = openMenu(tab);
    // Four nodes: the triangle's three plus the new one.
    QCOMPARE(tab->graph.nodes.size(), 4);
    QString id;
    for (const Node &n : std::as_const(tab->graph.nodes)) {
        if (n.label == QLatin1String("Nouveau"))
            id = n.id;
    }
    QVERIFY(!id.isEmpty());
    // The test requires that the new id does not begin with '{'.
    QVERIFY(!id.startsWith(QLatin1Char('{')));
    const Node created = tab->graph.nodes.value(id);
    // At the point, even on A.
    QCOMPARE(created.pos, point);
    QCOMPARE(created.type, QStringLiteral("IP"));
    QCOMPARE(title, QStringLiteral("Éditer le nœud — %1").arg(id));
    // The new node joins the images and shapes selected before; the nodes and relations
    // selected before are no longer selected, as after a rebuild of the items.
    QVERIFY(tab->scene->nodeItem(id)->isSelected());
    QVERIFY(image->isSelected());
    QVERIFY(shape->isSelected());
    QVERIFY(!tab->scene->nodeItem(QStringLiteral("A"))->isSelected());
    QVERIFY(!tab->scene->edgeItem(QStringLiteral("ab"))->isSelected());
    QCOMPARE(tab->scene->selectedItems().size(), 3);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Nœud %1 créé").arg(id));

    // Cancelled: nothing.
    answers.next = {};
    openMenu(tab);
    QCOMPARE(tab->graph.nodes.size(), 4);
}

void TestBackgroundMenu::groupTheSelection()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    triangle(w, tab);
    // A copy of the graph, to compare the relation count after the cancelled run.
    const Graph before = tab->graph;
    select(tab, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    BackgroundMenu menu(w, QStringLiteral("Grouper la sélection"));
    {
        // A ProjectAnswers with no next function, scoped to this block so it ends before the
        // accepting one is made. The graph must come out unchanged: no group and no offsets.
        ProjectAnswers cancelled;
        openMenu(tab);
        QCOMPARE(tab->graph.nodes.size(), 3);
        for (const Node &n : std::as_const(tab->graph.nodes)) {
            QVERIFY(n.parentGroup.isEmpty());
            QCOMPARE(n.groupOffset, QPointF(0, 0));
        }
        QCOMPARE(tab->graph.edges.size(), before.edges.size());
    }
    ProjectAnswers answers;
    // Dialogs other than the node editor are rejected. The editor gets the label that the test
    // checks on the group.
    answers.next = [](QDialog *d) {
        auto *editor = qobject_cast<NodeEditDialog *>(d);
        if (editor)
            editor->node.label = QStringLiteral("Cluster");
        return int(editor ? QDialog::Accepted : QDialog::Rejected);
    };
    openMenu(tab);
    QCOMPARE(tab->graph.nodes.size(), 4);
    Node group;
    for (const Node &n : std::as_const(tab->graph.nodes)) {
        if (n.isGroup)
            group = n;
    }
    QCOMPARE(group.label, QStringLiteral("Cluster"));
    QCOMPARE(group.type, QStringLiteral("groupe"));
    // The group sits at the mean of its members, and each member's offset is its position minus
    // the group's. For example, A (0,0) gives (-50,-30), and C (50,90) gives (0,60).
    QCOMPARE(group.pos, QPointF(50, 30));
    QStringList members = group.groupMembers;
    members.sort();
    QCOMPARE(members, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("A")).groupOffset, QPointF(-50, -30));
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("B")).groupOffset, QPointF(50, -30));
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("C")).groupOffset, QPointF(0, 60));
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("C")).parentGroup, group.id);
    // Collapsed: only the group shows, and it is selected.
    QCOMPARE(tab->scene->nodeIds(), QStringList{group.id});
    QCOMPARE(tab->scene->selectedItems(), QList<QGraphicsItem *>{tab->scene->nodeItem(group.id)});
    // No bridges are made, because both of the triangle's relations join two members.
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Groupe créé (3 membres, 0 relations pont)"));
}

// The mouse as a person uses it: a right press on empty ground, then the context menu the
// platform sends, through the view and the scene.
void TestBackgroundMenu::rightClickKeepsTheSelection()
{
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TabContext *tab = w.currentTab();
    triangle(w, tab);
    select(tab, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QWidget *viewport = tab->view->viewport();
    // (250,250) is away from the triangle's nodes, and the check below confirms that nothing is
    // there.
    const QPoint empty = tab->view->mapFromScene(QPointF(250, 250));
    QVERIFY(!tab->scene->itemAt(tab->view->mapToScene(empty), QTransform()));

    BackgroundMenu menu(w);
    QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, empty);
    QCOMPARE(tab->scene->selectedItems().size(), 3);
    // If the platform sent no context menu event on the press, the test sends one itself, so the
    // menu is shown exactly once either way.
    if (menu.shown == 0) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, empty, viewport->mapToGlobal(empty));
        QApplication::sendEvent(viewport, &event);
    }
    QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, empty);
    QCOMPARE(menu.shown, 1);
    for (const char *entry : {"Grouper la sélection", "Ajouter la sélection à un groupe…",
                              "Créer relation(s) du premier cliqué vers les autres…",
                              "Créer relation(s) du dernier cliqué → autres…",
                              "Supprimer les nœuds sélectionnés"})
        QVERIFY2(menu.on(QString::fromUtf8(entry)), entry);
    // The selection is still all three nodes after the release.
    QCOMPARE(tab->scene->selectedItems().size(), 3);

    // A left press on empty ground still clears it.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, empty);
    QVERIFY(tab->scene->selectedItems().isEmpty());
}

void TestBackgroundMenu::groupingRecordsBridgesOnce()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    fillGraph(tab->graph, {{QStringLiteral("A"), QPointF(0, 0)},
                           {QStringLiteral("B"), QPointF(100, 0)},
                           {QStringLiteral("C"), QPointF(50, 200)}});
    // With A and B grouped, ac and cb each cross the group's boundary and ab lies inside it, so
    // there are two bridges and ab gets none.
    addEdge(tab->graph, makeEdge(QStringLiteral("ac"), QStringLiteral("A"), QStringLiteral("C")));
    addEdge(tab->graph, makeEdge(QStringLiteral("cb"), QStringLiteral("C"), QStringLiteral("B")));
    addEdge(tab->graph, makeEdge(QStringLiteral("ab"), QStringLiteral("A"), QStringLiteral("B")));
    w.connectSceneItems(tab);
    select(tab, {QStringLiteral("A"), QStringLiteral("B")});
    ProjectAnswers answers;
    answers.next = [](QDialog *) { return int(QDialog::Accepted); };
    BackgroundMenu menu(w, QStringLiteral("Grouper la sélection"));
    openMenu(tab);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Groupe créé (2 membres, 2 relations pont)"));

    QString groupId;
    for (const Node &n : std::as_const(tab->graph.nodes)) {
        if (n.isGroup)
            groupId = n.id;
    }
    QStringList ends;
    QStringList bridges;
    for (const Edge &e : std::as_const(tab->graph.edges)) {
        if (e.src == groupId || e.dst == groupId) {
            // Ends are written relative to the group: ac becomes G>C and cb becomes C>G.
            ends.append(e.src == groupId ? QStringLiteral("G>") + e.dst : e.src + QStringLiteral(">G"));
            bridges.append(e.id);
        }
    }
    ends.sort();
    QCOMPARE(ends, (QStringList{QStringLiteral("C>G"), QStringLiteral("G>C")}));
    // The originals stay, and the bridges are listed on the group so an open group hides them.
    QCOMPARE(tab->graph.edges.size(), 5);
    QStringList recorded;
    // The bridge ids are read from the group's "bridge_edges" attribute as a comma-separated list.
    for (const Attribute &a : tab->graph.nodes.value(groupId).attrs) {
        if (a.key == QLatin1String("bridge_edges"))
            recorded = a.value.split(QLatin1Char(','));
    }
    recorded.sort();
    bridges.sort();
    QCOMPARE(recorded, bridges);
    // The group chooser's way of adding gives the same graph: no second bridge for a relation.
    addNodesToGroup(tab->graph, {QStringLiteral("A")}, groupId);
    QCOMPARE(tab->graph.edges.size(), 5);
}

void TestBackgroundMenu::addSelectionToAGroup()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    triangle(w, tab);
    Node group = makeNode(QStringLiteral("G"), QPointF(300, 300));
    group.isGroup = true;
    // The group is created expanded at (300,300) and exists before the scene is connected, so the
    // chooser can offer it.
    group.expanded = true;
    addNode(tab->graph, group);
    w.connectSceneItems(tab);
    select(tab, {QStringLiteral("A"), QStringLiteral("C")});

    ProjectAnswers answers;
    answers.next = [](QDialog *d) {
        // The first radio button in the chooser is checked and the dialog is confirmed through OK.
        // A dialog without radio buttons is rejected.
        const QList<QRadioButton *> radios = d->findChildren<QRadioButton *>();
        if (radios.isEmpty())
            return int(QDialog::Rejected);
        radios.first()->setChecked(true);
        pressButton(d, QDialogButtonBox::Ok);
        return d->result();
    };
    BackgroundMenu menu(w, QStringLiteral("Ajouter la sélection à un groupe…"));
    openMenu(tab);
    QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Choisir un groupe")});
    const Node g = tab->graph.nodes.value(QStringLiteral("G"));
    QStringList members = g.groupMembers;
    members.sort();
    QCOMPARE(members, (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    // The offset is member minus group: (0,0) - (300,300) = (-300,-300).
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("A")).groupOffset, QPointF(-300, -300));
    // A → B is bridged once; C → A joins two members and is not.
    QCOMPARE(tab->graph.edges.size(), 3);
    // After adding, only the group is selected.
    QCOMPARE(tab->scene->selectedItems(), QList<QGraphicsItem *>{tab->scene->nodeItem(QStringLiteral("G"))});
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("2 nœud(s) ajouté(s) au groupe"));
}

void TestBackgroundMenu::pasteAtThePoint()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    addNode(tab->graph, makeNode(QStringLiteral("keep"), QPointF(-200, -200)));
    w.connectSceneItems(tab);
    // The copied node has the same id as the node already on the scene, and it is anchored. The
    // pastes must get fresh ids and lose the anchor.
    Node copied = makeNode(QStringLiteral("keep"), QPointF(5, 5));
    copied.anchored = true;
    copied.label = QStringLiteral("Copie");
    copyNodeToClipboardData(copied);

    BackgroundMenu menu(w, QStringLiteral("Coller (CTRL+V)"));
    // Two pastes at the same default view point. Each one lands at the point plus (12,12) and gets
    // its own id.
    const QPointF point = openMenu(tab);
    openMenu(tab);
    QCOMPARE(tab->graph.nodes.size(), 3);
    QStringList pasted;
    QList<QPointF> spots;
    for (const Node &n : std::as_const(tab->graph.nodes)) {
        if (n.id == QLatin1String("keep"))
            continue;
        pasted.append(n.id);
        spots.append(n.pos);
        QCOMPARE(n.label, QStringLiteral("Copie"));
        QVERIFY(!n.anchored);
    }
    // Both at the point, 12 right and 12 down, whatever stands there.
    for (const QPointF &spot : {spots.value(0), spots.value(1)})
        QCOMPARE(spot, point + QPointF(12, 12));
    QCOMPARE(pasted.size(), 2);
    QVERIFY(pasted.at(0) != pasted.at(1));
    // Only one item is selected after the second paste.
    QCOMPARE(tab->scene->selectedItems().size(), 1);
    QVERIFY(w.statusBar()->currentMessage().startsWith(QStringLiteral("Nœud collé: ")));
}

void TestBackgroundMenu::imageAtThePoint()
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("plan.png"));
    QVERIFY(writePng(image));
    MainWindow w;
    TabContext *tab = w.currentTab();
    ProjectAnswers answers;
    // The file dialog is answered with the PNG's path. The caption and filter it was asked with
    // are recorded for the checks below.
    answers.fileAnswer = image;
    BackgroundMenu menu(w, QStringLiteral("Importer une image d'arrière-plan"));
    const QPointF point = openMenu(tab);
    QCOMPARE(answers.fileCaptions, QStringList{QStringLiteral("Choisir une image")});
    QCOMPARE(answers.fileFilters, QStringList{QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif)")});
    QCOMPARE(countItems(tab->scene, MapItem::Type), 1);
    QGraphicsItem *item = tab->scene->selectedItems().value(0);
    QVERIFY(item && item->type() == MapItem::Type);
    QCOMPARE(item->pos(), point);
    // Not a picture: nothing.
    answers.fileAnswer = dir.filePath(QStringLiteral("nothing.png"));
    openMenu(tab);
    QCOMPARE(countItems(tab->scene, MapItem::Type), 1);
}

void TestBackgroundMenu::gridDialog()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    GraphScene *scene = tab->scene;
    // The grid is hidden first, yet the dialog's visibility box opens checked, which is what
    // checkedAtOpen records.
    scene->setGridVisible(false);
    const QColor colour = scene->gridColor();
    BackgroundMenu menu(w, QStringLiteral("Grille d'arrière-plan"));

    // A colour chosen and the dialog cancelled: nothing changes.
    {
        ProjectAnswers answers;
        // A colour is offered to the colour picker, but the grid dialog is then rejected, so the
        // scene's colour must stay the same.
        answers.colorAnswer = QColor(10, 20, 30, 40);
        bool checkedAtOpen = false;
        answers.next = [&checkedAtOpen](QDialog *d) {
            checkedAtOpen = namedChild<QCheckBox>(d, "visibleCheck")->isChecked();
            namedChild<QPushButton>(d, "colorButton")->click();
            return int(QDialog::Rejected);
        };
        openMenu(tab);
        QVERIFY(checkedAtOpen);
        QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Grille d'arrière-plan")});
        QCOMPARE(answers.colorTitle, QStringLiteral("Couleur de la grille"));
        QCOMPARE(scene->gridColor(), colour);
        QVERIFY(!scene->gridVisible());
    }
    // Accepted as it opens: the grid shows with its current settings.
    const int size = scene->gridSize();
    const double width = scene->gridWidth();
    {
        ProjectAnswers answers;
        answers.next = [](QDialog *) { return int(QDialog::Accepted); };
        openMenu(tab);
        QVERIFY(scene->gridVisible());
        QCOMPARE(scene->gridSize(), size);
        QCOMPARE(scene->gridColor(), colour);
        QCOMPARE(scene->gridWidth(), width);
    }
    ProjectAnswers answers;
    answers.colorAnswer = QColor(10, 20, 30, 40);
    QString swatch;
    answers.next = [&swatch](QDialog *d) {
        namedChild<QSpinBox>(d, "sizeSpin")->setValue(64);
        namedChild<QDoubleSpinBox>(d, "widthSpin")->setValue(2.4);
        namedChild<QPushButton>(d, "colorButton")->click();
        swatch = namedChild<QFrame>(d, "colorSwatch")->styleSheet();
        return int(QDialog::Accepted);
    };
    openMenu(tab);
    // The swatch shows the colour as ARGB hex: alpha 40 is 28, and 10, 20 and 30 are 0a, 14 and
    // 1e.
    QCOMPARE(swatch, QStringLiteral("background:#280a141e;"));
    QCOMPARE(scene->gridSize(), 64);
    QCOMPARE(scene->gridWidth(), 2.4);
    QCOMPARE(scene->gridColor(), QColor(10, 20, 30, 40));
}

void TestBackgroundMenu::centerDialog()
{
    MainWindow w;
    GraphScene *scene = w.currentScene();
    ProjectAnswers answers;
    // Blue is the answer to the cross's colour picker, which the colour button opens.
    answers.colorAnswer = QColor(Qt::blue);
    bool checkedAtOpen = true;
    answers.next = [&checkedAtOpen](QDialog *d) {
        auto *check = namedChild<QCheckBox>(d, "visibleCheck");
        checkedAtOpen = check->isChecked();
        check->setChecked(true);
        namedChild<QDoubleSpinBox>(d, "widthSpin")->setValue(3.0);
        namedChild<QPushButton>(d, "colorButton")->click();
        return int(QDialog::Accepted);
    };
    BackgroundMenu menu(w, QStringLiteral("Visualiser le centre"));
    openMenu(w.currentTab());
    QVERIFY(!checkedAtOpen); // the cross is hidden at first
    QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Visualise le centre")});
    QCOMPARE(answers.colorTitle, QStringLiteral("Couleur de la croix"));
    QVERIFY(scene->isCenterCrossVisible());
    QCOMPARE(scene->centerCrossWidth(), 3.0);
    QCOMPARE(scene->centerCrossColor(), QColor(Qt::blue));
}

void TestBackgroundMenu::submenusRunTheirCommands()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    triangle(w, tab);
    Node dated = tab->graph.nodes.value(QStringLiteral("A"));
    // A's validity start is set and A is put back under the same id, replacing the node the
    // triangle made.
    dated.validity.start = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    tab->graph.nodes.insert(dated.id, dated);
    {
        BackgroundMenu menu(w, QStringLiteral("Timeline/Afficher"));
        openMenu(tab);
        QVERIFY(tab->scene->timelineVisible());
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Timeline affichée"));
    }
    {
        BackgroundMenu menu(w, QStringLiteral("Réorganiser/Grille"));
        openMenu(tab);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Layout grille appliqué"));
    }
    {
        BackgroundMenu menu(w, QStringLiteral("Séparation multi-liens/×3"));
        openMenu(tab);
        // The factor is class-wide, so it is set back to 0.25 (of which 0.75 is three times)
        // before later tests read it.
        QCOMPARE(EdgeItem::curvatureFactor(), 0.75);
        EdgeItem::setCurvatureFactor(0.25);
    }
}

void TestBackgroundMenu::drawingAndOtherCommands()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    triangle(w, tab);
    {
        BackgroundMenu menu(w, QStringLiteral("Dessiner une forme/Ellipse"));
        openMenu(tab);
        // The draw filter of this view is fetched to check its mode. It is set back to Off so the
        // view is left out of drawing mode.
        DrawEventFilter *filter = DrawEventFilter::forView(tab->view, tab->scene);
        QCOMPARE(filter->mode(), int(DrawEventFilter::EllipseMode));
        QCOMPARE(tab->view->dragMode(), QGraphicsView::NoDrag);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Mode dessin: Ellipse (clic-gauche + glisser)"));
        filter->setMode(DrawEventFilter::Off);
    }
    {
        BackgroundMenu menu(w, QStringLiteral("Filtrer par types de nœuds"));
        openMenu(tab);
        // The type filter opens as a visible dialog that the tab keeps in its list of dialogs.
        QCOMPARE(tab->dialogs.size(), 1);
        QVERIFY(tab->dialogs.first() && tab->dialogs.first()->isVisible());
    }
    // The editing commands run on the scene's tab.
    select(tab, {QStringLiteral("C")});
    ProjectAnswers answers;
    // Message boxes are answered Yes, which confirms the deletion; any other dialog is rejected.
    answers.onExec = [](QDialog *d) {
        auto *box = qobject_cast<QMessageBox *>(d);
        return box ? int(QMessageBox::Yes) : int(QDialog::Rejected);
    };
    BackgroundMenu menu(w, QStringLiteral("Supprimer les nœuds sélectionnés"));
    openMenu(tab);
    QVERIFY(!tab->graph.nodes.contains(QStringLiteral("C")));
    // Deleting C also removes relation ca, which ends at C.
    QVERIFY(!tab->graph.edges.contains(QStringLiteral("ca")));
}

KALVIO_TEST(TestBackgroundMenu)
#include "tst_backgroundmenu.moc"
