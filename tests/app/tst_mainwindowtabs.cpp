/*
 * Tests the main window's tabbed workspace, where each tab is a TabContext record holding a graph,
 * the scene that shows it, the view onto that scene and a database path. Each test builds a
 * MainWindow and drives it through tab widget signals, menu entries or direct calls, then checks
 * the tab records, titles, windows and view transform. Modal boxes, input dialogs, menus and file
 * choices are answered by BoxAnswers, MenuAnswers and ProjectAnswers objects, which only take
 * effect while they are alive, so each is created before the call it answers. SceneCheck brackets
 * every test through init and cleanup.
 */
#include "projectfixtures.h"

#include "common/menuanswers.h"
#include "common/testregistry.h"
#include "common/scenecheck.h"

#include "components/componentprogressdialog.h"

#include "canvas/edgeitem.h"
#include "canvas/mapitem.h"
#include "model/csvexchange.h"

#include <QAccessible>
#include <QDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QInputDialog>
#include <QKeySequence>
#include <QPointer>
#include <QTabBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "analysis/searchwidget.h"
#include "analysis/timelinewidget.h"

// QtTest runs each private slot as one test, and each slot ending in _data supplies the rows for
// the test of the same name.
class TestMainWindowTabs : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    // QtTest calls init before each test and cleanup after it, so begin and end of sceneCheck_
    // always pair up around a single test function.
    void init() { sceneCheck_.begin(); }
    void cleanup() { sceneCheck_.end(); }

    void newWindow();
    void barsOnRowsOfTheirOwn();
    void newTabsAreNumberedFromTheOpenTabs();
    void lastTabStaysOpen();
    void tabOfARunningComponentStaysOpen();
    void closingATabClosesItsWindows();
    void removeTabFreesSceneAndView();
    void renameTab_data();
    void renameTab();
    void tabBarMenu();
    void recordsFollowMovedTabs();
    void projectName_data();
    void projectName();
    void titlesAsWritten_data();
    void titlesAsWritten();
    void fitView();
    void fitTakesEveryItemWithoutZoomLimit();
    void loadingOrImportingKeepsTheView_data();
    void loadingOrImportingKeepsTheView();
};

// A fresh window has one unsaved tab, shown by an empty dbPath, and a "+" corner button. The tab's
// scene renders the tab's own graph and is parented to the window rather than to the view.
void TestMainWindowTabs::newWindow()
{
    MainWindow w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Kalvio"));
    QCOMPARE(w.tabWidget()->count(), 1);
    QCOMPARE(w.tabWidget()->tabText(0), QStringLiteral("Graphe 1"));
    QVERIFY(w.tabWidget()->tabsClosable());
    QVERIFY(w.tabWidget()->isMovable());
    QCOMPARE(w.centralWidget(), w.tabWidget());
    auto *plus = qobject_cast<QToolButton *>(w.tabWidget()->cornerWidget(Qt::TopRightCorner));
    QVERIFY(plus);
    QCOMPARE(plus->text(), QStringLiteral("+"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Prêt"));

    TabContext *tab = w.currentTab();
    QVERIFY(tab);
    QCOMPARE(w.tabs().size(), 1);
    QCOMPARE(tab->view, w.tabWidget()->widget(0));
    QCOMPARE(tab->scene, tab->view->scene());
    QCOMPARE(tab->scene->graph(), &tab->graph);
    QCOMPARE(tab->scene->parent(), &w);
    QVERIFY(tab->dbPath.isEmpty());
    QCOMPARE(w.currentScene(), tab->scene);
    QCOMPARE(w.currentView(), tab->view);
    QCOMPARE(w.currentTabGraph(), &tab->graph);
    QCOMPARE(w.tabIndexForScene(tab->scene), 0);
    // tabIndexForScene answers -1 for a scene that no tab owns, here a null pointer.
    QCOMPARE(w.tabIndexForScene(nullptr), -1);

    // "Prêt" has no time-out.
    QTest::qWait(50);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Prêt"));
}

void TestMainWindowTabs::barsOnRowsOfTheirOwn()
{
    MainWindow w;
    w.resize(1200, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *timeline = w.findChild<QToolBar *>(QStringLiteral("timelineToolBar"));
    auto *search = w.findChild<QToolBar *>(QStringLiteral("searchToolBar"));
    QVERIFY(timeline && search);
    QCOMPARE(timeline->windowTitle(), QStringLiteral("Timeline"));
    QCOMPARE(search->windowTitle(), QStringLiteral("Recherche"));
    QCOMPARE(w.toolBarArea(timeline), Qt::TopToolBarArea);
    QCOMPARE(w.toolBarArea(search), Qt::TopToolBarArea);
    // toolBarBreak on the search bar is what starts it on a row of its own below the timeline.
    QVERIFY(w.toolBarBreak(search));
    // actions().value(0) yields a null action when the bar is empty, so a missing widget fails the
    // comparison instead of crashing.
    QCOMPARE(timeline->widgetForAction(timeline->actions().value(0)), w.timelineWidget());
    QCOMPARE(search->widgetForAction(search->actions().value(0)), w.searchWidget());
    // Two rows: the timeline under the menu bar, the search bar under it, the tabs below.
    QVERIFY(timeline->geometry().top() >= w.menuBar()->geometry().bottom());
    QVERIFY(search->geometry().top() >= timeline->geometry().bottom());
    QVERIFY(w.tabWidget()->geometry().top() >= search->geometry().bottom());
}

void TestMainWindowTabs::newTabsAreNumberedFromTheOpenTabs()
{
    MainWindow w;
    auto *plus = qobject_cast<QToolButton *>(w.tabWidget()->cornerWidget(Qt::TopRightCorner));
    plus->click();
    QCOMPARE(w.tabWidget()->count(), 2);
    QCOMPARE(w.tabWidget()->tabText(1), QStringLiteral("Graphe 2"));
    QCOMPARE(w.tabWidget()->currentIndex(), 1);
    QCOMPARE(w.currentTab(), w.tabAt(1));

    // Closing "Graphe 1" and adding again repeats "Graphe 2".
    emit w.tabWidget()->tabCloseRequested(0);
    // Emitting tabCloseRequested reaches the same handler as the tab's close button, without
    // needing a shown window.
    QCOMPARE(w.tabWidget()->count(), 1);
    plus->click();
    QCOMPARE(w.tabWidget()->tabText(0), QStringLiteral("Graphe 2"));
    QCOMPARE(w.tabWidget()->tabText(1), QStringLiteral("Graphe 2"));
    QCOMPARE(w.tabs().size(), 2);

    // "Nouvel onglet" does the same.
    menuEntry(w, QStringLiteral("&Fichier>Nouvel onglet"))->trigger();
    QCOMPARE(w.tabWidget()->tabText(2), QStringLiteral("Graphe 3"));
    // createTab takes an explicit title, returns the new index (3, since three tabs are open) and
    // makes that tab current.
    QCOMPARE(w.createTab(QStringLiteral("Groupe X")), 3);
    QCOMPARE(w.tabWidget()->currentIndex(), 3);
    QCOMPARE(w.tabs().size(), 4);
}

void TestMainWindowTabs::lastTabStaysOpen()
{
    // BoxAnswers is built before the window so that the refusal box is recorded by title and text
    // instead of blocking the test.
    BoxAnswers answers;
    MainWindow w;
    TabContext *only = w.currentTab();
    emit w.tabWidget()->tabCloseRequested(0);
    QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Impossible")});
    QCOMPARE(answers.boxTexts, QStringList{QStringLiteral("Au moins un onglet doit rester ouvert.")});
    QCOMPARE(w.tabWidget()->count(), 1);
    QCOMPARE(w.currentTab(), only);

    // An index that names no tab does nothing at all.
    w.closeTab(7);
    // removeTabAt reports false for an index outside the open tabs: -1, or 1 when only one tab is
    // open.
    QVERIFY(!w.removeTabAt(-1));
    QVERIFY(!w.removeTabAt(1));
    // Only the first refusal opened a box, so closeTab(7) showed nothing.
    QCOMPARE(answers.execTitles.size(), 1);
    QCOMPARE(w.tabWidget()->count(), 1);
}

void TestMainWindowTabs::tabOfARunningComponentStaysOpen()
{
    // A second tab is added so the one-tab minimum is not what keeps the busy tab open.
    BoxAnswers answers;
    MainWindow w;
    w.addNewTab();
    TabContext *busy = w.tabAt(0);
    {
        ComponentUtils::ComponentProgressDialog run(QStringLiteral("Composant"), false, true, &w);
        // holdGraph ties the progress dialog to the first tab's graph. The dialog lives only
        // inside this block, so leaving the block releases the graph.
        run.holdGraph(&busy->graph);
        emit w.tabWidget()->tabCloseRequested(0);
        // The run is told to stop; the tab waits for it.
        QCOMPARE(w.tabWidget()->count(), 2);
        QVERIFY(run.cancelled);
        QVERIFY(answers.boxTexts.isEmpty());
        QVERIFY(w.statusBar()->currentMessage().contains(QStringLiteral("annulation")));
        // Not even the commands that remove tabs without a minimum.
        QVERIFY(!w.removeTabAt(0));
        QCOMPARE(w.tabAt(0), busy);
    }
    // With the dialog destroyed, the same close request now removes the tab, taking the count from
    // 2 to 1.
    emit w.tabWidget()->tabCloseRequested(0);
    QCOMPARE(w.tabWidget()->count(), 1);
    QVERIFY(!w.tabs().contains(busy));
}

void TestMainWindowTabs::closingATabClosesItsWindows()
{
    MainWindow w;
    w.addNewTab();
    TabContext *tab = w.tabAt(1);
    QPointer<QDialog> list = new QDialog(&w);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->show();
    QPointer<QWidget> plain = new QWidget(&w, Qt::Window);
    plain->show();
    QPointer<QWidget> other = new QWidget(&w, Qt::Window);
    w.registerTabDialog(tab, list);
    w.registerTabDialog(tab, plain);
    w.registerTabDialog(w.tabAt(0), other);

    // A window closed by the user meanwhile is simply gone from the list.
    QPointer<QDialog> gone = new QDialog(&w);
    w.registerTabDialog(tab, gone);
    // The window is deleted before the tab closes, so closing must cope with a registered window
    // that no longer exists. QPointer makes each deletion observable.
    delete gone.data();

    w.closeTab(1);
    QVERIFY(list.isNull());
    QVERIFY(plain.isNull());
    QVERIFY(!other.isNull());
    QCOMPARE(w.tabWidget()->count(), 1);
}

void TestMainWindowTabs::removeTabFreesSceneAndView()
{
    MainWindow w;
    w.addNewTab();
    TabContext *tab = w.tabAt(1);
    // addLinkedPair supplies the node "A" and the edge "e" that are looked up below, and
    // connectSceneItems builds their scene items.
    addLinkedPair(tab->graph);
    w.connectSceneItems(tab);
    QPointer<GraphScene> scene = tab->scene;
    QPointer<GraphView> view = tab->view;
    QPointer<NodeItem> item = scene->nodeItem(QStringLiteral("A"));
    QVERIFY(item);
    item->setSelected(true);
    QPointer<EdgeItem> edge = scene->edgeItem(QStringLiteral("e"));
    QVERIFY(edge);
    // A large graph's tab goes in one pass, and so does everything else on its scene.
    w.setLargeGraphRecords(1);
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("plan.png"));
    // A real PNG in a temporary directory gives addBackgroundImage a file to load.
    QVERIFY(writePng(image));
    QPointer<MapItem> map = scene->addBackgroundImage(image, QPointF(30, 30));
    QVERIFY(map);

    QVERIFY(w.removeTabAt(1));
    QVERIFY(scene.isNull());
    QVERIFY(view.isNull());
    QVERIFY(item.isNull());
    QVERIFY(edge.isNull());
    QVERIFY(map.isNull());
    QCOMPARE(w.tabs().size(), 1);
    QCOMPARE(w.tabWidget()->count(), 1);
    // No minimum here: the project commands empty the window this way.
    QVERIFY(w.removeTabAt(0));
    // With no tab left, every current-tab accessor answers null, and fitView and
    // connectSceneItems(nullptr) must return without touching a tab.
    QCOMPARE(w.tabWidget()->count(), 0);
    QVERIFY(!w.currentTab());
    QVERIFY(!w.currentScene());
    QVERIFY(!w.currentView());
    QVERIFY(!w.currentTabGraph());
    w.fitView();
    w.connectSceneItems(nullptr);
}

void TestMainWindowTabs::renameTab_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("title");
    QTest::newRow("trimmed") << QStringLiteral("  Alpha  ") << true << QStringLiteral("Alpha");
    QTest::newRow("blank keeps") << QStringLiteral("   ") << true << QStringLiteral("Graphe 1");
    QTest::newRow("cancel keeps") << QStringLiteral("Beta") << false << QStringLiteral("Graphe 1");
}

void TestMainWindowTabs::renameTab()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QString, title);

    BoxAnswers answers;
    QString shownLabel;
    QString shownText;
    // next is called for each dialog the window executes. Dialogs other than the input dialog are
    // rejected, and the input dialog's label and prefilled text are captured before the typed text
    // replaces them.
    answers.next = [&](QDialog *d) {
        auto *input = qobject_cast<QInputDialog *>(d);
        if (!input)
            return int(QDialog::Rejected);
        shownLabel = input->labelText();
        shownText = input->textValue();
        input->setTextValue(typed);
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    };
    MainWindow w;
    w.renameTab(0);
    QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Renommer l’onglet")});
    QCOMPARE(shownLabel, QStringLiteral("Nom :"));
    QCOMPARE(shownText, QStringLiteral("Graphe 1"));
    QCOMPARE(w.tabWidget()->tabText(0), title);

    // Index 3 names no tab, so no dialog opens and the count of executed titles stays at one.
    w.renameTab(3);
    QCOMPARE(answers.execTitles.size(), 1);
}

void TestMainWindowTabs::tabBarMenu()
{
    BoxAnswers answers;
    answers.next = [](QDialog *d) {
        if (auto *input = qobject_cast<QInputDialog *>(d))
            input->setTextValue(QStringLiteral("Renommé"));
        return int(QDialog::Accepted);
    };
    MainWindow w;
    w.resize(1000, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.addNewTab();
    QTabBar *bar = w.tabWidget()->tabBar();
    const QPoint second = bar->tabRect(1).center();
    {
        // Each MenuAnswers picks the entry whose text matches choice and records the menu's
        // top-level entries. The rename dialog is then answered through answers.next with
        // "Renommé".
        MenuAnswers pick;
        pick.choice = QStringLiteral("Renommer");
        emit bar->customContextMenuRequested(second);
        QCOMPARE(pick.topLevel, (QStringList{QStringLiteral("Renommer"), QStringLiteral("Fermer")}));
    }
    QCOMPARE(w.tabWidget()->tabText(1), QStringLiteral("Renommé"));
    {
        MenuAnswers pick;
        pick.choice = QStringLiteral("Fermer");
        emit bar->customContextMenuRequested(second);
    }
    QCOMPARE(w.tabWidget()->count(), 1);
    // Closing the renamed second tab leaves the first tab's title untouched.
    QCOMPARE(w.tabWidget()->tabText(0), QStringLiteral("Graphe 1"));
    {
        // Dismissed menu, then a point beside every tab: nothing.
        MenuAnswers pick;
        // choice is left empty, so the menu is dismissed. shown counts the menus actually opened,
        // and the point outside every tab opens none, so it stays at 1.
        emit bar->customContextMenuRequested(bar->tabRect(0).center());
        QCOMPARE(pick.topLevel.size(), 2);
        emit bar->customContextMenuRequested(QPoint(-10, -10));
        QCOMPARE(pick.shown, 1);
    }
    QCOMPARE(w.tabWidget()->count(), 1);
}

void TestMainWindowTabs::recordsFollowMovedTabs()
{
    MainWindow w;
    w.addNewTab();
    TabContext *first = w.tabAt(0);
    TabContext *second = w.tabAt(1);
    w.tabWidget()->tabBar()->moveTab(1, 0);
    QCOMPARE(w.tabAt(0), second);
    QCOMPARE(w.tabAt(1), first);
    QCOMPARE(w.tabIndexOf(second), 0);
    QCOMPARE(w.tabIndexForScene(first->scene), 1);
    w.tabWidget()->setCurrentIndex(0);
    QCOMPARE(w.currentTab(), second);
    QCOMPARE(w.currentScene(), second->scene);

    // Closing the tab in front removes its own record and scene.
    QPointer<GraphScene> scene = second->scene;
    w.closeTab(0);
    QVERIFY(scene.isNull());
    QCOMPARE(w.tabs(), QList<TabContext *>{first});
    QCOMPARE(w.tabAt(0), first);
}

void TestMainWindowTabs::projectName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("project") << QStringLiteral("C:/enquetes/Alpha/Alpha.kalvio.db") << QStringLiteral("Alpha");
    QTest::newRow("plain db") << QStringLiteral("notes.db") << QStringLiteral("notes");
    QTest::newRow("upper case") << QStringLiteral("x.KALVIO.db") << QStringLiteral("x");
    QTest::newRow("dots inside") << QStringLiteral("/p/a.b.kalvio.db") << QStringLiteral("a.b");
    QTest::newRow("only the suffix") << QStringLiteral("/p/.kalvio.db") << QString();
}

void TestMainWindowTabs::projectName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(projectNameFromDbPath(path), name);
}

void TestMainWindowTabs::titlesAsWritten_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("saved as") << QStringLiteral("saved as");
    QTest::newRow("opened") << QStringLiteral("opened");
    QTest::newRow("renamed") << QStringLiteral("renamed");
}

// A project or a typed name with a '&' ("R&D <2024>") titles its tab as written: the bar marks
// no shortcut and shows the name, and whoever reads the title back (a message, the anonymised
// copy's "ANON " + title) gets the name itself.
void TestMainWindowTabs::titlesAsWritten()
{
    QFETCH(QString, how);
    const QString name = QStringLiteral("R&D <2024>");
    // Three checks must hold for the current tab: the tab widget returns the name unchanged, the
    // bar's text yields no keyboard mnemonic, and the accessible name read from the bar equals the
    // name.
    const auto shownAsWritten = [&name](MainWindow &window) {
        const int index = window.tabWidget()->currentIndex();
        QCOMPARE(window.tabWidget()->tabText(index), name);
        QTabBar *bar = window.tabWidget()->tabBar();
        QCOMPARE(QKeySequence::mnemonic(bar->tabText(index)), QKeySequence());
        QAccessibleInterface *tabs = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(tabs && tabs->child(index));
        QCOMPARE(tabs->child(index)->text(QAccessible::Name), name);
    };
    QTemporaryDir dir;
    MainWindow w;
    if (how == QLatin1String("renamed")) {
        BoxAnswers answers;
        answers.next = [&name](QDialog *d) {
            // The cast is unchecked because the rename input dialog is the only dialog this branch
            // opens.
            qobject_cast<QInputDialog *>(d)->setTextValue(name);
            return int(QDialog::Accepted);
        };
        w.renameTab(0);
        shownAsWritten(w);
        return;
    }
    addNode(w.currentTab()->graph, makeNode(QStringLiteral("A"), QPointF(10, 10)));
    // The file is named after the title, so the name derived from the path is exactly "R&D
    // <2024>".
    saveAs(w, dir.filePath(name + QStringLiteral(".kalvio.db")));
    if (how == QLatin1String("saved as")) {
        shownAsWritten(w);
        return;
    }
    // A second window opens the saved file through openProject, with ProjectAnswers supplying the
    // path, so the title comes from loading rather than from saving.
    MainWindow other;
    ProjectAnswers answers;
    answers.fileAnswer = w.currentTab()->dbPath;
    other.openProject();
    QCOMPARE(other.currentTab()->dbPath, w.currentTab()->dbPath);
    shownAsWritten(other);
}

void TestMainWindowTabs::fitView()
{
    MainWindow w;
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    GraphView *view = w.currentView();
    // On an empty scene fitView must leave the transform exactly as it was.
    const QTransform before = view->transform();
    w.fitView();
    QCOMPARE(view->transform(), before);

    TabContext *tab = w.currentTab();
    // A single node far from the origin makes the fit move and scale the view before the menu
    // entry is triggered.
    fillGraph(tab->graph, {{QStringLiteral("solo"), QPointF(3000, -2000)}});
    w.connectSceneItems(tab);
    menuEntry(w, QStringLiteral("&Affichage>Ajuster la vue (Fit)"))->trigger();
    const QRectF items = tab->scene->itemsBoundingRect();
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    // The items with a margin of 50 fill the view along one axis.
    const QRectF wanted = items.adjusted(-50, -50, 50, 50);
    // The wanted rectangle is shrunk by one unit to absorb rounding in the mapped viewport.
    QVERIFY(shown.contains(wanted.adjusted(1, 1, -1, -1)));
    // The scale keeps its aspect ratio, so only one axis matches within 6 units. For a viewport
    // wider than it is tall, a square of items fills the height while the shown width is larger.
    QVERIFY(qAbs(shown.width() - wanted.width()) < 6 || qAbs(shown.height() - wanted.height()) < 6);
}

void TestMainWindowTabs::fitTakesEveryItemWithoutZoomLimit()
{
    MainWindow w;
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TabContext *tab = w.currentTab();
    // Nodes at (0,0) and (400000,300000) span about 400000 scene units across a viewport under
    // 1000 pixels wide, which needs a scale of roughly 0.0025.
    fillGraph(tab->graph, {{QStringLiteral("a"), QPointF(0, 0)},
                           {QStringLiteral("b"), QPointF(300, 200)},
                           {QStringLiteral("far"), QPointF(400000, 300000)}});
    tab->graph.nodes[QStringLiteral("far")].type = QStringLiteral("Lointain");
    addEdge(tab->graph, makeEdge(QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("far")));
    w.connectSceneItems(tab);
    // Hidden items count as well.
    tab->scene->setNodeTypeVisible(QStringLiteral("Lointain"), false);

    w.fitView();
    GraphView *view = tab->view;
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    QVERIFY(shown.contains(QPointF(0, 0)));
    QVERIFY(shown.contains(QPointF(400000, 300000)));
    // Below the wheel's smallest scale: the fit is not held to it.
    QVERIFY2(view->transform().m11() < GraphView::kMinScale, qPrintable(QString::number(view->transform().m11())));
}

void TestMainWindowTabs::loadingOrImportingKeepsTheView_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("opened into the empty tab") << QStringLiteral("open");
    QTest::newRow("opened into a new tab") << QStringLiteral("open new tab");
    QTest::newRow("nodes CSV imported into the empty tab") << QStringLiteral("csv");
}

void TestMainWindowTabs::loadingOrImportingKeepsTheView()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    // Far from where a new view looks.
    Graph source;
    // 200 nodes in 20 columns and 10 rows, 90 apart, cover x 8000 to 9710 and y 6000 to 6810, well
    // away from the origin.
    for (int i = 0; i < 200; ++i)
        addNode(source, makeNode(QStringLiteral("n%1").arg(i), QPointF(8000 + (i % 20) * 90, 6000 + (i / 20) * 90)));
    const QString dbPath = dir.filePath(QStringLiteral("Far/Far.kalvio.db"));
    const QString csvPath = dir.filePath(QStringLiteral("nodes.csv"));
    {
        MainWindow saver;
        saver.currentTab()->graph = source;
        saver.connectSceneItems(saver.currentTab());
        saveAs(saver, dbPath);
        QVERIFY(QFileInfo::exists(dbPath));
        QVERIFY(exportNodesCsv(csvPath, source));
    }

    MainWindow w;
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ProjectAnswers answers;
    if (how == QLatin1String("open new tab")) {
        // Filling the current tab makes it non-empty, and the open prompt is answered with "Nouvel
        // onglet" so the project lands in a new tab.
        fillGraph(w.currentTab()->graph, {{QStringLiteral("here"), QPointF(0, 0)}});
        w.connectSceneItems(w.currentTab());
        answers.choices = QStringList{QStringLiteral("Nouvel onglet")};
    }
    if (how == QLatin1String("csv")) {
        answers.fileAnswer = csvPath;
        // importNodes is reached by name through the meta-object, and the direct connection runs
        // it before the call returns.
        QMetaObject::invokeMethod(&w, "importNodes", Qt::DirectConnection);
    } else {
        answers.fileAnswer = dbPath;
        w.openProject();
    }
    TabContext *tab = w.currentTab();
    QCOMPARE(tab->graph.nodes.size(), 200);
    // Pending events are processed first, so any fit posted during loading would show in the
    // transform checked below.
    QCoreApplication::processEvents();
    // Nothing fits the view: it keeps the scale it had (fitting the graph would shrink it).
    QVERIFY(tab->view->transform().isIdentity());
}

KALVIO_TEST(TestMainWindowTabs)
#include "tst_mainwindowtabs.moc"
