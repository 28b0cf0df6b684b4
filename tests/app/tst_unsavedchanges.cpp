/*
 * Checks that the commands able to drop a tab's content ask about unsaved changes first, and that
 * the answer decides what is lost or written. The tests build windows through the shared fixtures
 * and make changes through the commands, canvas items and dialogs a user would reach. Every dialog
 * is scripted through ProjectAnswers or DialogAnswers, which record each box shown. storedNodeIds
 * reads a database back apart from the window, so a save is judged by what is on disk.
 * ChangedProject, runPath and changedContentGone let one data-driven test run each discarding path
 * against each answer.
 */
#include "projectfixtures.h"

#include "common/graphcompare.h"
#include "common/projectstorefixture.h"
#include "common/testfiles.h"
#include "common/testregistry.h"

#include "canvas/edgeitem.h"
#include "canvas/groupshapeitem.h"
#include "canvas/mapitem.h"
#include "editing/nodeeditdialog.h"
#include "editing/nodeslistdialog.h"
#include "model/sqlprojectstore.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The node ids stored in a project database.
QStringList storedNodeIds(const QString &dbPath)
{
    // Reads the database back apart from any window, so tests see what a save wrote rather than
    // what a window holds.
    auto store = openProjectStore<SqlProjectStore>(dbPath);
    Graph g;
    store->loadGraph(g, QFileInfo(dbPath).absolutePath());
    QStringList ids = g.nodes.keys();
    // Sorted so that comparisons with a literal list such as {A, B, C} do not depend on the order
    // of the graph's keys.
    ids.sort();
    return ids;
}

// A window whose first tab holds the case graph saved as "Case1", then a node "C" added
// through a command: the tab has unsaved changes. A second tab is open (a tab may close).
struct ChangedProject
{
    // Declared before w: members are destroyed in reverse order, so the window goes before the
    // temporary folder holding its database.
    QTemporaryDir dir;
    MainWindow w;
    TabContext *tab = nullptr;
    QString db;
    ChangedProject()
    {
        tab = w.currentTab();
        tab->graph = twoNodeCaseGraph();
        w.connectSceneItems(tab);
        saveAs(w, dir.filePath(QStringLiteral("Case1.db")));
        // Read back from the tab rather than built from the chosen name, since the stored path can
        // differ from it (savingATabWithoutProject finds Case1.db written as
        // Case1/Case1.kalvio.db).
        db = tab->dbPath;
        w.addNewTab();
        // addNewTab makes the new tab current, so the project's view is put back in front before
        // the change and the later commands act on it.
        w.tabWidget()->setCurrentWidget(tab->view);
        // The node goes in through the window's command, as a user would add it, so the tab counts
        // as changed while the file still holds only A and B.
        w.cloneNode(tab, makeNode(QStringLiteral("C"), QPointF(60, 60)));
    }
};

// Stored as int in the test data; runPath's default branch is NewWorkspace, changedContentGone's
// is OpenHere.
enum Path { CloseTab, CloseWindow, OpenHere, NewWorkspace };

// Runs the command of `path` on the project's tab (opening asks for the file and how to open
// it); true when the window accepted to close.
bool runPath(ChangedProject &p, int path)
{
    // Only closing the window reports an outcome here; for the other commands the result is read
    // from the window afterwards by changedContentGone.
    switch (path) {
    case CloseTab:
        p.w.closeTab(p.w.tabIndexOf(p.tab));
        return false;
    case CloseWindow:
        return p.w.close();
    case OpenHere:
        // openProject consumes the answers the caller prepared: the file to open and the way to
        // open it, here in the current tab.
        p.w.openProject();
        return false;
    default:
        p.w.newProject();
        return false;
    }
}

// Whether the tab's content as it was before the command is gone from the window.
bool changedContentGone(ChangedProject &p, int path, bool closed)
{
    switch (path) {
    case CloseTab:
        return !p.w.tabs().contains(p.tab);
    case CloseWindow:
        return closed;
    case NewWorkspace:
        // The test requires a new workspace to leave a single tab with an empty graph, which is
        // how the changed content counts as gone.
        return p.w.tabs().size() == 1 && p.w.currentTab()->graph.nodes.isEmpty();
    default: // another project opened here
        // Opening here keeps the same TabContext but replaces its graph; Other.db has no C, so its
        // absence shows the unsaved node was dropped.
        return p.w.tabs().contains(p.tab) && !p.tab->graph.nodes.contains(QStringLiteral("C"));
    }
}

} // namespace

class TestUnsavedChanges : public QObject
{
    Q_OBJECT

private slots:
    void everyDiscardingPathAsks_data();
    void everyDiscardingPathAsks();
    void theQuestion();
    void changesThatCount_data();
    void changesThatCount();
    void unchangedTabsCloseWithoutQuestion_data();
    void unchangedTabsCloseWithoutQuestion();
    void confirmingAnUnchangedEditorGoesThrough_data();
    void confirmingAnUnchangedEditorGoesThrough();
    void savingATabWithoutProject();
    void quittingAsksForEachChangedTab();
};

void TestUnsavedChanges::everyDiscardingPathAsks_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<QString>("answer");
    const QList<QPair<const char *, int>> paths{{"close tab", CloseTab},
                                                {"close window", CloseWindow},
                                                {"open here", OpenHere},
                                                {"new workspace", NewWorkspace}};
    // Four paths times three answers give twelve rows, named like "close tab, <answer>".
    for (const auto &[name, path] : paths) {
        for (const QString &answer : {kCancelAnswer, kDiscardAnswer, kSaveAnswer})
            QTest::addRow("%s, %s", name, qPrintable(answer)) << path << answer;
    }
}

void TestUnsavedChanges::everyDiscardingPathAsks()
{
    QFETCH(int, path);
    QFETCH(QString, answer);
    ChangedProject p;
    // Precondition: without unsaved changes no question would be asked and the count below would
    // be 0.
    QVERIFY(MainWindow::hasUnsavedChanges(p.tab));
    // Another project to open in place of this one.
    MainWindow source;
    // Built in a separate window and saved next to Case1.db; with B removed it differs from both
    // the saved and the changed Case1, so opening it in place is visible.
    source.currentTab()->graph = twoNodeCaseGraph();
    source.connectSceneItems(source.currentTab());
    source.currentTab()->graph.nodes.remove(QStringLiteral("B"));
    saveAs(source, p.dir.filePath(QStringLiteral("Other.db")));

    ProjectAnswers answers;
    answers.fileAnswer = source.currentTab()->dbPath;
    // The first choice is the way to open, needed by the OpenHere path; the second is the reply to
    // the unsaved-changes box.
    answers.choices = QStringList{QStringLiteral("Ouvrir ici"), answer};
    const bool closed = runPath(p, path);

    // Exactly one unsaved question per command, whatever the path: asking twice or not at all
    // fails here.
    QCOMPARE(answers.boxTitles.count(kUnsavedTitle), 1);
    QVERIFY(answers.boxTexts.contains(
        QStringLiteral("L’onglet « Case1 » contient des modifications non enregistrées.\n"
                       "Voulez-vous les enregistrer ?")));
    // Read once for all branches: after Save the file must hold A, B and C, after Discard or
    // Cancel it must be as the fixture saved it.
    const QStringList onDisk = storedNodeIds(p.db);
    // Cancel must keep everything: window open, tab present with C and still changed, file
    // untouched.
    if (answer == kCancelAnswer) {
        QVERIFY(!closed);
        QVERIFY(p.w.tabs().contains(p.tab));
        QVERIFY(p.tab->graph.nodes.contains(QStringLiteral("C")));
        QVERIFY(MainWindow::hasUnsavedChanges(p.tab));
        QCOMPARE(onDisk, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        return;
    }
    QVERIFY(changedContentGone(p, path, closed));
    if (answer == kSaveAnswer)
        QCOMPARE(onDisk, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    else
        QCOMPARE(onDisk, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

void TestUnsavedChanges::theQuestion()
{
    ChangedProject p;
    QStringList buttons;
    QString defaultButton;
    bool escapeIsDefault = false;
    DialogAnswers answers;
    // Reads the box instead of clicking it: records the button texts, the default button and
    // whether Escape maps to the default.
    answers.onExec = [&](QDialog *d) {
        auto *box = qobject_cast<QMessageBox *>(d);
        for (QAbstractButton *b : box->buttons())
            buttons.append(b->text());
        defaultButton = box->defaultButton()->text();
        escapeIsDefault = box->escapeButton() == box->defaultButton();
        return int(QMessageBox::Cancel); // nothing clicked: as if the box were closed
    };
    p.w.closeTab(p.w.tabIndexOf(p.tab));
    // Sorted so the check ignores the order the box lays its buttons out in.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{kCancelAnswer, kSaveAnswer, kDiscardAnswer}));
    // Cancel is both the default and the Escape button, so Enter or Escape alone never drops the
    // changes.
    QCOMPARE(defaultButton, kCancelAnswer);
    QVERIFY(escapeIsDefault);
    // Closed without an answer: nothing lost.
    QVERIFY(p.w.tabs().contains(p.tab));
}

void TestUnsavedChanges::changesThatCount_data()
{
    QTest::addColumn<QString>("change");
    // Ten kinds of change, spread over nodes, relations, the background image and drawn shapes.
    for (const char *change : {"node moved", "node edited on the canvas", "relation edited on the canvas",
                               "node edited in its list", "nodes deleted", "image added", "image moved",
                               "image deleted", "shape drawn", "shape edited"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// Each change, made as the canvas, a list or a command makes it, leaves the saved project
// behind; saving catches up with it.
void TestUnsavedChanges::changesThatCount()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    MainWindow w;
    TabContext *tab = w.currentTab();
    tab->graph = twoNodeCaseGraph();
    w.connectSceneItems(tab);
    const QString image = dir.filePath(QStringLiteral("plan.png"));
    QVERIFY(writePng(image));
    // The baseline holds an image and a rectangle so the image and shape cases have something to
    // move, edit or delete.
    QVERIFY(tab->scene->addBackgroundImage(image, QPointF(10, 10)));
    // Added to the scene, which takes ownership; the pointer is kept for the "shape edited" case.
    auto *shape = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 50, 30));
    tab->scene->addItem(shape);
    saveAs(w, dir.filePath(QStringLiteral("Case1.db")));
    QVERIFY(!MainWindow::hasUnsavedChanges(tab));
    MapItem *map = nullptr;
    // The background image is found by item type; if several matched, the last one listed would be
    // kept.
    for (QGraphicsItem *item : tab->scene->items()) {
        if (item->type() == MapItem::Type)
            map = static_cast<MapItem *>(item);
    }
    QVERIFY(map);

    ProjectAnswers answers;
    if (change == QLatin1String("node moved")) {
        tab->scene->nodeItem(QStringLiteral("A"))->setPos(300, 300);
    } else if (change == QLatin1String("node edited on the canvas")) {
        NodeItem *item = tab->scene->nodeItem(QStringLiteral("A"));
        Node n = item->node();
        n.label = QStringLiteral("renommé");
        // The edit is sent through passOn with the item's and the scene's signals rather than
        // written into tab->graph, so it takes the canvas's way in.
        GraphScene::passOn(item, &NodeItem::nodeEdited, &GraphScene::nodeEdited, n);
    } else if (change == QLatin1String("relation edited on the canvas")) {
        EdgeItem *item = tab->scene->edgeItem(QStringLiteral("e"));
        Edge e = item->edge();
        e.label = QStringLiteral("renommée");
        GraphScene::passOn(item, &EdgeItem::edgeEdited, &GraphScene::edgeEdited, e);
        // QTRY_COMPARE lets the event loop run, because a relation's edit is stored through a
        // queued call.
        QTRY_COMPARE(tab->graph.edges.value(QStringLiteral("e")).label, QStringLiteral("renommée"));
    } else if (change == QLatin1String("node edited in its list")) {
        auto *list = qobject_cast<NodesListDialog *>(w.openNodesList(tab));
        // Any dialog other than the node editor is rejected; the editor gets a new label and is
        // accepted.
        answers.next = [](QDialog *d) {
            auto *editor = qobject_cast<NodeEditDialog *>(d);
            if (!editor)
                return int(QDialog::Rejected);
            editor->node.label = QStringLiteral("renommé");
            return int(QDialog::Accepted);
        };
        auto *table = list->findChild<QTableWidget *>();
        int row = 0;
        // Column 1 holds the node id; the row of A is found by scanning down from the top.
        while (table->item(row, 1)->text() != QLatin1String("A"))
            ++row;
        emit table->cellDoubleClicked(row, 1);
        QCOMPARE(tab->graph.nodes.value(QStringLiteral("A")).label, QStringLiteral("renommé"));
    } else if (change == QLatin1String("nodes deleted")) {
        w.deleteNodesByIdsInTab(tab, {QStringLiteral("B")});
    } else if (change == QLatin1String("image added")) {
        QVERIFY(tab->scene->addBackgroundImage(image, QPointF(90, 90)));
    } else if (change == QLatin1String("image moved")) {
        map->setPos(map->pos() + QPointF(5, 0));
    } else if (change == QLatin1String("image deleted")) {
        // Deleting a QGraphicsItem removes it from its scene.
        delete map;
    } else if (change == QLatin1String("shape drawn")) {
        tab->scene->addItem(new GroupShapeItem(GroupShapeItem::Ellipse, QRectF(0, 0, 20, 20)));
    } else if (change == QLatin1String("shape edited")) {
        shape->setLabel(QStringLiteral("zone"));
    }
    QVERIFY(MainWindow::hasUnsavedChanges(tab));

    w.saveProject();
    QVERIFY(!MainWindow::hasUnsavedChanges(tab));
    // Cleared so only boxes raised by the reload count: none means the save left no unsaved change
    // behind.
    answers.boxTitles.clear();
    w.reloadCurrentTab();
    QVERIFY(answers.boxTitles.isEmpty());
}

void TestUnsavedChanges::unchangedTabsCloseWithoutQuestion_data()
{
    QTest::addColumn<QString>("state");
    // States that touch the view, the selection or the file but not the project's content.
    for (const char *state : {"new tab", "loaded project", "saved project", "selection",
                              "filters", "timeline axis", "image moved back"})
        QTest::newRow(state) << QString::fromLatin1(state);
}

void TestUnsavedChanges::unchangedTabsCloseWithoutQuestion()
{
    QFETCH(QString, state);
    QTemporaryDir dir;
    MainWindow w;
    TabContext *tab = w.currentTab();
    // Every state but "new tab" starts from a saved project whose node D carries a validity date,
    // so dated data is part of what must still compare equal.
    if (state != QLatin1String("new tab")) {
        tab->graph = twoNodeCaseGraph();
        addNode(tab->graph, [] {
            Node n = makeNode(QStringLiteral("D"), QPointF(40, 200));
            n.validity.start = QDateTime(QDate(2024, 1, 10), QTime(0, 0), Qt::UTC);
            return n;
        }());
        w.connectSceneItems(tab);
        saveAs(w, dir.filePath(QStringLiteral("Case1.db")));
    }
    if (state == QLatin1String("loaded project")) {
        ProjectAnswers answers;
        answers.fileAnswer = tab->dbPath;
        w.addNewTab();
        w.openProject();
        // Three nodes: A and B from the case graph, and D.
        QCOMPARE(w.currentTab()->graph.nodes.size(), 3);
        // The loaded tab, not the first one, is the one checked and closed below.
        tab = w.currentTab();
    } else if (state == QLatin1String("selection")) {
        tab->scene->nodeItem(QStringLiteral("A"))->setSelected(true);
        w.selectAllItems();
    } else if (state == QLatin1String("filters")) {
        // Hiding nodes of the empty type and narrowing time to early 2020, before D's 2024 date,
        // change only what is shown; fitView changes only the zoom.
        tab->scene->setNodeTypeVisible(QString(), false);
        tab->scene->setTimeRange(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC),
                                 QDateTime(QDate(2020, 2, 1), QTime(0, 0), Qt::UTC));
        w.fitView();
    } else if (state == QLatin1String("timeline axis")) {
        w.showTimeline();
        QVERIFY(tab->scene->timelineVisible());
    } else if (state == QLatin1String("image moved back")) {
        const QString image = dir.filePath(QStringLiteral("plan.png"));
        QVERIFY(writePng(image));
        MapItem *map = tab->scene->addBackgroundImage(image, QPointF(10, 10));
        // Saved with the image at (10, 10), moved away and then back: the unsaved state must
        // follow the content, not the fact that something moved.
        w.saveProject();
        map->setPos(50, 50);
        QVERIFY(MainWindow::hasUnsavedChanges(tab));
        map->setPos(10, 10);
    }
    QVERIFY(!MainWindow::hasUnsavedChanges(tab));

    ProjectAnswers answers;
    // Closing needs another tab to remain; "loaded project" already has two.
    if (w.tabs().size() < 2)
        w.addNewTab();
    w.closeTab(w.tabIndexOf(tab));
    QVERIFY(answers.boxTitles.isEmpty());
    QVERIFY(!w.tabs().contains(tab));
    // Quitting must not ask either; true means the window accepted to close.
    QVERIFY(w.close());
    QVERIFY(answers.boxTitles.isEmpty());
}

void TestUnsavedChanges::confirmingAnUnchangedEditorGoesThrough_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("status"); // once the queued store of a relation has run
    // Node edits report "Nœud modifié" only from the menu; relation edits report "Relation e
    // sauvegardée" from the menu and the canvas; an empty status means no message remains.
    QTest::newRow("node from the menu") << "node from the menu" << "Nœud modifié";
    QTest::newRow("node on the canvas") << "node on the canvas" << "";
    QTest::newRow("node in its list") << "node in its list" << "";
    QTest::newRow("relation from the menu") << "relation from the menu" << "Relation e sauvegardée";
    QTest::newRow("relation on the canvas") << "relation on the canvas" << "Relation e sauvegardée";
    QTest::newRow("relation in its list") << "relation in its list" << "";
}

// OK in an editor left as it opened is an edit like any other: the record goes through its
// command with the editor's defaults (an empty type as "défaut", a relation without colour as
// "#55ff7f"), while a size, a width and a date the form shows only rounded stay as they were.
void TestUnsavedChanges::confirmingAnUnchangedEditorGoesThrough()
{
    QFETCH(QString, opener);
    QFETCH(QString, status);
    QTemporaryDir dir;
    MainWindow w;
    TabContext *tab = w.currentTab();
    tab->graph = twoNodeCaseGraph();
    // An invalid colour and empty types for the editor to fill in, plus a width, a size and a 250
    // ms time that the form shows only rounded and must not round on OK.
    Edge &e = tab->graph.edges[QStringLiteral("e")];
    e.color = QColor();
    e.type.clear();
    e.width = 0.3;
    Node &a = tab->graph.nodes[QStringLiteral("A")];
    a.type.clear();
    a.size = 1.5;
    a.validity.start = QDateTime(QDate(2024, 6, 1), QTime(10, 0, 0, 250), Qt::UTC);
    w.connectSceneItems(tab);
    saveAs(w, dir.filePath(QStringLiteral("Case1.db")));
    // Taken after the save, so only the defaults set below differ; every other field must come
    // back exactly.
    Graph expected = tab->graph;
    if (opener.startsWith(QLatin1String("node"))) {
        expected.nodes[QStringLiteral("A")].type = QStringLiteral("défaut");
    } else {
        expected.edges[QStringLiteral("e")].type = QStringLiteral("défaut");
        expected.edges[QStringLiteral("e")].color = QColor(QStringLiteral("#55ff7f"));
    }
    QVERIFY(!MainWindow::hasUnsavedChanges(tab));
    // Cleared so the status compared at the end comes only from this edit.
    w.statusBar()->clearMessage();

    int editors = 0;
    ProjectAnswers answers;
    // Each editor opened is counted and confirmed unchanged; the count of 1 later shows a gesture
    // opens exactly one editor.
    answers.next = [&editors](QDialog *d) {
        ++editors;
        pressButton(d, QDialogButtonBox::Ok);
        return d->result();
    };
    const QPointF nodeAt = tab->scene->nodeItem(QStringLiteral("A"))->scenePos();
    // Centre of the edge's bounding rect in item coordinates, mapped to the scene when the canvas
    // double click is sent.
    const QPointF edgeAt = tab->scene->edgeItem(QStringLiteral("e"))->boundingRect().center();
    // Double-clicks the first cell, rows then columns, whose text equals id; nothing happens when
    // none does.
    auto doubleClickRow = [](QDialog *list, const QString &id) {
        auto *table = list->findChild<QTableWidget *>();
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                if (table->item(row, column) && table->item(row, column)->text() == id) {
                    emit table->cellDoubleClicked(row, column);
                    return;
                }
            }
        }
    };
    if (opener == QLatin1String("node from the menu")) {
        tab->scene->nodeItem(QStringLiteral("A"))->setSelected(true);
        w.editSelectedNode();
    } else if (opener == QLatin1String("node on the canvas")) {
        sendSceneMouse(*tab->scene, QEvent::GraphicsSceneMouseDoubleClick, nodeAt);
    } else if (opener == QLatin1String("node in its list")) {
        doubleClickRow(w.openNodesList(tab), QStringLiteral("A"));
    } else if (opener == QLatin1String("relation from the menu")) {
        tab->scene->edgeItem(QStringLiteral("e"))->setSelected(true);
        w.editSelectedEdge();
        // The menu path shows "Relation modifiée" at once; the queued store then replaces it with
        // "Relation e sauvegardée", checked after processEvents.
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Relation modifiée"));
    } else if (opener == QLatin1String("relation on the canvas")) {
        sendSceneMouse(*tab->scene, QEvent::GraphicsSceneMouseDoubleClick,
                       tab->scene->edgeItem(QStringLiteral("e"))->mapToScene(edgeAt));
    } else {
        doubleClickRow(w.openEdgesList(tab), QStringLiteral("e"));
    }
    QCOMPARE(editors, 1);
    QCoreApplication::processEvents(); // a relation's edit is stored through a queued call
    // An empty difference means the tab's graph equals expected, defaults included and rounded
    // values untouched.
    const QString diff = kalviotest::graphDifference(expected, tab->graph);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(w.statusBar()->currentMessage(), status);
    // Even an unchanged OK counts as a change to save.
    QVERIFY(MainWindow::hasUnsavedChanges(tab));
}

void TestUnsavedChanges::savingATabWithoutProject()
{
    QTemporaryDir dir;
    MainWindow w;
    TabContext *tab = w.currentTab();
    // A second tab lets the first close; the first was never saved, so it has no project file.
    w.addNewTab();
    w.cloneNode(tab, makeNode(QStringLiteral("A"), QPointF(5, 5)));
    QVERIFY(MainWindow::hasUnsavedChanges(tab));

    // "Enregistrer" runs "Enregistrer sous…"; cancelling that chooser cancels the close.
    {
        // Each ProjectAnswers lives in its own block, so every close starts with fresh answers and
        // empty records.
        ProjectAnswers answers;
        answers.choice = kSaveAnswer;
        w.closeTab(w.tabIndexOf(tab));
        // With no file given to the chooser, the save-as step is cancelled; its caption shows it
        // was the "save as" chooser.
        QCOMPARE(answers.saveCaptions, QStringList{QStringLiteral("Enregistrer projet sous")});
        QVERIFY(w.tabs().contains(tab));
    }
    // A save that fails cancels it too: the project folder cannot be made under a file.
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("blocker")), "x"));
    {
        ProjectAnswers answers;
        answers.choice = kSaveAnswer;
        answers.saveFileAnswer = dir.filePath(QStringLiteral("blocker/Case1.db"));
        w.closeTab(w.tabIndexOf(tab));
        // Two boxes: the unsaved question, then the save error titled "Sauvegarde"; the tab stays
        // and is still changed.
        QCOMPARE(answers.boxTitles, (QStringList{kUnsavedTitle, QStringLiteral("Sauvegarde")}));
        QVERIFY(w.tabs().contains(tab));
        QVERIFY(MainWindow::hasUnsavedChanges(tab));
    }
    // A save that works closes the tab, its project written.
    ProjectAnswers answers;
    answers.choice = kSaveAnswer;
    answers.saveFileAnswer = dir.filePath(QStringLiteral("Case1.db"));
    w.closeTab(w.tabIndexOf(tab));
    QVERIFY(!w.tabs().contains(tab));
    // The chosen Case1.db becomes a Case1 folder holding Case1.kalvio.db, read back to confirm A
    // was written.
    QCOMPARE(storedNodeIds(dir.filePath(QStringLiteral("Case1/Case1.kalvio.db"))),
             QStringList{QStringLiteral("A")});
}

void TestUnsavedChanges::quittingAsksForEachChangedTab()
{
    MainWindow w;
    TabContext *first = w.currentTab();
    w.cloneNode(first, makeNode(QStringLiteral("A"), QPointF(5, 5)));
    w.addNewTab(); // unchanged: not asked about
    w.addNewTab();
    TabContext *third = w.currentTab();
    // Tabs 1 and 3 are changed, tab 2 is left as created.
    w.cloneNode(third, makeNode(QStringLiteral("B"), QPointF(5, 5)));

    QStringList asked;
    DialogAnswers answers;
    QString next = kDiscardAnswer;
    // Records the current tab's title when each box shows and clicks the button named by next;
    // next then turns to Cancel, so the first box is discarded and every later one cancelled.
    answers.onExec = [&](QDialog *d) {
        auto *box = qobject_cast<QMessageBox *>(d);
        asked.append(w.tabWidget()->tabText(w.tabWidget()->currentIndex()));
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == next)
                b->click();
        }
        next = kCancelAnswer;
        return box->result();
    };
    // The first is let go, the third keeps the window open.
    QVERIFY(!w.close());
    // Tab 2 is skipped, and the titles show the window brings each changed tab forward before
    // asking about it.
    QCOMPARE(asked, (QStringList{QStringLiteral("Graphe 1"), QStringLiteral("Graphe 3")}));
    // Cancelling at tab 3 keeps every tab, tab 1 included, though its changes were already let go.
    QCOMPARE(w.tabs().size(), 3);
}

KALVIO_TEST(TestUnsavedChanges)
#include "tst_unsavedchanges.moc"
