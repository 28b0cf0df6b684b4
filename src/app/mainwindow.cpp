#include "mainwindow.h"

#include "analysis/timelinewidget.h"
#include "components/componentprogressdialog.h"
#include "app/draweventfilter.h"
#include "app/longtaskprogress.h"
#include "canvas/canvasmenu.h"
#include "canvas/graphscene.h"
#include "canvas/graphview.h"
#include "editing/installitemdialogs.h"
#include "editing/nodeattributesdialog.h"
#include "ui/dialogseam.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QThreadPool>
#include <QToolButton>

#ifdef __GLIBC__
#include <malloc.h>
#endif

QString projectNameFromDbPath(const QString &dbPath)
{
    QString name = QFileInfo(dbPath).completeBaseName();
    static const QLatin1String suffix(".kalvio");
    if (name.endsWith(suffix, Qt::CaseInsensitive))
        name.chop(suffix.size());
    return name;
}

namespace {

void showInformation(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    DialogSeam::exec(&box);
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setupForm();

    // The two bars sit on tool-bar rows of their own under the menu bar.
    timeline_ = new TimelineWidget(this);
    addToolBarBreak(Qt::TopToolBarArea);
    QToolBar *timelineBar = addToolBar(tr("Timeline"));
    timelineBar->setObjectName(QStringLiteral("timelineToolBar"));
    timelineBar->addWidget(timeline_);

    search_ = new SearchWidget(this);
    addToolBarBreak(Qt::TopToolBarArea);
    QToolBar *searchBar = addToolBar(tr("Recherche"));
    searchBar->setObjectName(QStringLiteral("searchToolBar"));
    searchBar->addWidget(search_);

    tabWidget_ = new TitledTabWidget(this);
    tabWidget_->setObjectName(QStringLiteral("tabWidget"));
    tabWidget_->setTabsClosable(true);
    tabWidget_->setMovable(true);
    setCentralWidget(tabWidget_);

    auto *plus = new QToolButton(this);
    plus->setObjectName(QStringLiteral("newTabButton"));
    plus->setText(QStringLiteral("+"));
    plus->setAutoRaise(true);
    tabWidget_->setCornerWidget(plus, Qt::TopRightCorner);
    connect(plus, &QToolButton::clicked, this, &MainWindow::addNewTab);

    tabWidget_->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabWidget_->tabBar(), &QTabBar::customContextMenuRequested, this,
            &MainWindow::onTabBarContextMenuRequested);
    connect(tabWidget_, &QTabWidget::currentChanged, this, &MainWindow::onCurrentTabChanged);
    connect(tabWidget_, &QTabWidget::tabCloseRequested, this, &MainWindow::closeTab);
    connect(search_, &SearchWidget::searchRequested, this, &MainWindow::openSearchResults);

    buildMenus();
    // The items' sheets, media entries, group choice and attribute list open editing dialogs.
    installItemDialogs();
    NodeAttributesDialog::installForNodeItems();
    addNewTab();
    statusBar()->showMessage(tr("Prêt"));
}

MainWindow::~MainWindow()
{
    // The base class deletes the children (tab pages, scenes) after this body: nothing of
    // theirs may call back into a half-destroyed window, and no scene may read a freed graph.
    disconnect(tabWidget_, nullptr, this, nullptr);
    for (TabContext *tab : std::as_const(tabs_)) {
        for (const QPointer<QWidget> &dialog : std::as_const(tab->dialogs))
            delete dialog.data();
        if (tab->scene) {
            tab->scene->blockSignals(true);
            tab->scene->setGraph(nullptr);
        }
        delete tab;
    }
    tabs_.clear();
}

void MainWindow::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    resize(800, 600);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(central);
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menubar"));
    bar->setGeometry(0, 0, 800, 22);
    setMenuBar(bar);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusbar"));
    setStatusBar(status);
    setWindowTitle(tr("Kalvio"));
}

// ---- Tabs ----------------------------------------------------------------------------------

int MainWindow::createTab(const QString &title)
{
    auto *tab = new TabContext;
    auto *scene = new GraphScene(this);
    scene->setGraph(&tab->graph);
    auto *view = new GraphView(this);
    view->setScene(scene);
    tab->scene = scene;
    tab->view = view;
    DrawEventFilter::forView(view, scene);

    connect(scene, &QGraphicsScene::selectionChanged, this, &MainWindow::updateActionStates);
    connectTabCommands(tab);

    // Adding the first page makes it current before its record exists; connectSceneItems
    // below brings the actions up to date.
    const int index = tabWidget_->addTab(view, title);
    tabs_.append(tab);
    refreshSceneItems(tab);
    markTabSaved(tab);
    ensureTimelineConnected();
    tabWidget_->setCurrentIndex(index);
    return index;
}

void MainWindow::addNewTab()
{
    createTab(tr("Graphe %1").arg(tabs_.size() + 1));
}

void MainWindow::closeTab(int index)
{
    TabContext *tab = tabAt(index);
    if (!tab)
        return;
    if (tabs_.size() <= 1) {
        showInformation(this, tr("Impossible"), tr("Au moins un onglet doit rester ouvert."));
        return;
    }
    if (ComponentUtils::ComponentProgressDialog::isGraphHeld(&tab->graph)) {
        // The run writes into this tab's graph: it is stopped first, and the tab closes (with
        // its question about unsaved changes) once the run has returned.
        ComponentUtils::ComponentProgressDialog::cancelHolders(&tab->graph);
        if (!tabsToCloseAfterRuns_.contains(tab))
            tabsToCloseAfterRuns_.append(tab);
        statusBar()->showMessage(tr("Composant en cours sur cet onglet : annulation, l'onglet se fermera "
                                    "à la fin de sa requête en cours"));
        return;
    }
    // The question may have moved the tabs about: the tab is found again by its record.
    if (settleUnsavedChanges(tab))
        removeTabAt(tabIndexOf(tab));
}

bool MainWindow::removeTabAt(int index)
{
    if (index < 0 || index >= tabWidget_->count())
        return false;
    QWidget *page = tabWidget_->widget(index);
    TabContext *tab = tabAt(index);
    // A run still writing into the graph would write into freed memory.
    if (tab && ComponentUtils::ComponentProgressDialog::isGraphHeld(&tab->graph))
        return false;

    const bool large = tab && isLargeGraph(tab->graph);
    if (tab) {
        tabsToCloseAfterRuns_.removeAll(tab);
        // What waits in its queue goes with the tab (the project file holds the REST changes).
        for (const OutsideChange &change : std::as_const(tab->outside))
            dropOutside(change, true);
        tab->outside.clear();
        // The tab's windows point into its graph and scene: they go first.
        const QList<QPointer<QWidget>> dialogs = tab->dialogs;
        tab->dialogs.clear();
        for (const QPointer<QWidget> &dialog : dialogs) {
            if (dialog)
                dialog->close();
            delete dialog.data();
        }
        tabs_.removeOne(tab);
    }
    tabWidget_->removeTab(index);
    if (auto *view = qobject_cast<GraphView *>(page)) {
        if (auto *scene = qobject_cast<GraphScene *>(view->scene())) {
            view->setScene(nullptr);
            scene->blockSignals(true);
            scene->setGraph(nullptr);
            // Hundreds of thousands of items take about a second to delete: a window says so.
            std::unique_ptr<LongTaskProgress> closing;
            if (large) {
                closing = std::make_unique<LongTaskProgress>(this, tr("Fermeture de l’onglet"), false, &tab->graph,
                                                             layoutProgressDelay());
                closing->showNow(tr("Libération de l’affichage du graphe…"));
                // The records of a large tab closed just before may still be freed aside:
                // freeing these items meanwhile, both threads would queue for the allocator
                // and take twice as long (0.9 s instead of 0.35 s at 100,000 nodes).
                QThreadPool::globalInstance()->waitForDone();
            }
            scene->tearDown();
            delete scene;
        }
    }
    delete page;
    if (large) {
        // The records of a large graph take a good part of a second to free: that is done
        // aside (they are plain values that nothing else points into), and the freed memory
        // goes back to the system, not only to the allocator.
        auto *records = new Graph(std::move(tab->graph));
        QThreadPool::globalInstance()->start([records] {
            delete records;
#ifdef __GLIBC__
            malloc_trim(0);
#endif
        });
    }
    delete tab;
    return true;
}

void MainWindow::renameTab(int index)
{
    if (index < 0 || index >= tabWidget_->count())
        return;
    QWidget *page = tabWidget_->widget(index);
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("renameTabDialog"));
    dialog.setWindowTitle(tr("Renommer l’onglet"));
    dialog.setLabelText(tr("Nom :"));
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(tabWidget_->tabText(index));
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return;
    const QString title = dialog.textValue().trimmed();
    // The tab may have moved or closed while the dialog was open: found again by its page.
    const int now = tabWidget_->indexOf(page);
    if (!title.isEmpty() && now >= 0)
        tabWidget_->setTabText(now, title);
}

void MainWindow::onTabBarContextMenuRequested(const QPoint &pos)
{
    QTabBar *bar = tabWidget_->tabBar();
    const int index = bar->tabAt(pos);
    if (index < 0)
        return;
    QMenu menu(this);
    QAction *rename = menu.addAction(tr("Renommer"));
    QAction *close = menu.addAction(tr("Fermer"));
    QAction *chosen = CanvasMenu::exec(menu, bar->mapToGlobal(pos));
    if (chosen == rename)
        renameTab(index);
    else if (chosen == close)
        closeTab(index);
}

void MainWindow::registerTabDialog(TabContext *tab, QWidget *dialog)
{
    if (!tab || !dialog || !tabs_.contains(tab))
        return;
    tab->dialogs.removeAll(QPointer<QWidget>());
    tab->dialogs.append(dialog);
}

// ---- Records -------------------------------------------------------------------------------

TabContext *MainWindow::tabAt(int index) const
{
    if (index < 0 || index >= tabWidget_->count())
        return nullptr;
    const QWidget *page = tabWidget_->widget(index);
    for (TabContext *tab : tabs_) {
        if (tab->view == page)
            return tab;
    }
    return nullptr;
}

int MainWindow::tabIndexOf(const TabContext *tab) const
{
    return tab ? tabWidget_->indexOf(tab->view) : -1;
}

TabContext *MainWindow::currentTab() const
{
    return tabAt(tabWidget_->currentIndex());
}

Graph *MainWindow::currentTabGraph() const
{
    TabContext *tab = currentTab();
    return tab ? &tab->graph : nullptr;
}

GraphView *MainWindow::currentView() const
{
    TabContext *tab = currentTab();
    return tab ? tab->view : nullptr;
}

GraphScene *MainWindow::currentScene() const
{
    TabContext *tab = currentTab();
    return tab ? tab->scene : nullptr;
}

int MainWindow::tabIndexForScene(GraphScene *scene) const
{
    for (TabContext *tab : tabs_) {
        if (tab->scene == scene)
            return tabIndexOf(tab);
    }
    return -1;
}

// ---- View ----------------------------------------------------------------------------------

void MainWindow::fitView()
{
    TabContext *tab = currentTab();
    if (!tab || !tab->scene || !tab->view)
        return;
    // Every item, hidden ones included, but those no finite rectangle holds.
    const QRectF r = tab->scene->drawableItemsBoundingRect();
    if (r.isNull() && tab->scene->items().isEmpty())
        return;
    tab->view->fitWhenShown(r.adjusted(-50, -50, 50, 50));
}

void MainWindow::onCurrentTabChanged(int index)
{
    Q_UNUSED(index);
    fitView();
    if (reloadAction_) {
        const TabContext *tab = currentTab();
        setEntryEnabled(reloadAction_, tab && !tab->dbPath.isEmpty());
    }
    updateActionStates();
}
