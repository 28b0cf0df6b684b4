#pragma once

#include "analysis/graphstatistics.h"
#include "analysis/searchwidget.h"
#include "app/scriptcomponentinfo.h"
#include "app/tabcontext.h"
#include "assistant/aiclient.h"
#include "model/forcelayouts.h"
#include "model/outsidepaths.h"
#include "ui/titledtabwidget.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <QJsonObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class ApiServer;
class ChatAIDialog;
struct Edge;
struct FilterCriteria;
struct FilterMatch;
class GraphScene;
struct SceneChange;
class GraphView;
class GroupShapeItem;
class QAction;
class QDialog;
class QJsonArray;
class QMenu;
class ProjectLock;
class QTimer;
class TimelineWidget;
struct Node;

// Project name shown as a tab title: the database's file name without its last suffix and
// without a trailing ".kalvio" (any case). "C:/enquetes/Alpha/Alpha.kalvio.db" gives "Alpha".
QString projectNameFromDbPath(const QString &dbPath);

// The modal window of a statistic: a bar per (label, value) pair painted above a table of the
// same pairs; returns when it is closed.
void showBarChartDialog(QWidget *parent, const QString &title, const QList<QPair<QString, double>> &data,
                        const QString &xTitle, const QString &yTitle);

// The single top-level window: one graph per tab, the menus, the status bar, the timeline and
// search bars. Every user command enters here. mainwindow.cpp holds the form, the tabs and their
// records; each mainwindow_<feature>.cpp holds the slots of one feature, and a new feature gets
// a file of its own. A slot gathers ids, asks the user, calls a graph operation of the model
// (model/graphoperations.h, model/groupoperations.h, the layouts) for anything beyond storing
// one edited record, shows the change on the tab's items (showChanges after an edit,
// connectSceneItems after anything wider) and reports in the status bar: the components, the
// REST API and the assistant call the same operations.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

protected:
    // Closing the window ("Quitter" too) asks about every tab with unsaved changes first.
    void closeEvent(QCloseEvent *event) override;

public:

    // --- Tabs and their records ---

    // A new tab with its record, scene and view, made current; its tab index.
    int createTab(const QString &title);
    // Removes the tab at `index` with its record, scene, view and registered windows; no
    // minimum. False (nothing removed) for an index that names no tab, or while a component
    // run still writes into the tab's graph.
    bool removeTabAt(int index);
    // The record of the tab at `index` (the record whose view is that page), or null.
    TabContext *tabAt(int index) const;
    // Tab index of the record's view, or -1.
    int tabIndexOf(const TabContext *tab) const;
    const QList<TabContext *> &tabs() const { return tabs_; }
    TitledTabWidget *tabWidget() const { return tabWidget_; }

    TabContext *currentTab() const;
    Graph *currentTabGraph() const;
    GraphView *currentView() const;
    GraphScene *currentScene() const;
    int tabIndexForScene(GraphScene *scene) const;

    // Keeps `dialog` (a non-modal window working on `tab`) from outliving the tab: closing the
    // tab closes and deletes it.
    void registerTabDialog(TabContext *tab, QWidget *dialog);

    // --- Scene items (after every change of a tab's graph) ---

    // Rebuilds the record's node and relation items (null: the current tab), wires them to
    // the window, puts a lone node at the origin, lays out on a circle a graph whose nodes all
    // sit at the origin, and refreshes the action states.
    void connectSceneItems(TabContext *tab = nullptr);
    // The same after an edit of the record's graph: only the items of what `change` names are
    // replaced (GraphScene::updateItems), the others stay with their selection.
    void showChanges(TabContext *tab, const SceneChange &change);
    // The same after a change of node positions only (layouts): the items move in one pass
    // instead of being rebuilt; the selection goes as with a rebuild.
    void showNewPositions(TabContext *tab);
    // A graph whose rebuild or save takes about a second or more: its progress window shows
    // from the start of the work.
    bool isLargeGraph(const Graph &graph) const;
    void setLargeGraphRecords(int records) { largeGraphRecords_ = records; }
    // True when the record's graph holds a node and every node lies within 1e-12 of the origin.
    static bool allNodesAtOrigin(const TabContext *tab);

    // --- Unsaved changes ---

    // Records that the record's graph changed (null: the current tab): closing, reloading or
    // replacing the tab then asks first. connectSceneItems records it itself; whatever changes
    // a tab's graph without it (an item's edit or move, a list, a component writing in place)
    // calls this. Images and shapes need no call: they are compared with the last save.
    void markTabChanged(TabContext *tab = nullptr);
    // Whether the record's graph, images or shapes differ from its last load or save.
    static bool hasUnsavedChanges(const TabContext *tab);

    // --- Layouts ---

    // The node ids a layout works on: the selected node items' ids in selection order, or
    // every node id in graph order when none (or every node) is selected.
    QStringList layoutTargetIds(TabContext *tab) const;

    // The ten layout commands in menu order, with their entry texts in the menu bar and in the
    // scene background's menu (untranslated).
    struct LayoutCommand
    {
        const char *menuText;
        const char *backgroundText;
        void (MainWindow::*slot)();
    };
    static const QVector<LayoutCommand> &layoutCommands();

    // --- Bars ---

    TimelineWidget *timelineWidget() const { return timeline_; }
    SearchWidget *searchWidget() const { return search_; }
    void connectTimeline();
    void ensureTimelineConnected();

    // --- Menus ---

    // Adds an entry that sets the separation of parallel relations to `factor` (its data).
    QAction *addMultiEdgeSepAction(QMenu *menu, const QString &text, double factor);

    // --- Editing commands ---

    // Stores a copy of `n` in the record's graph (under a new id when `n`'s is taken, with new
    // attribute row ids) and selects its item alone.
    void cloneNode(TabContext *tab, const Node &n);
    // Deletes every background image and drawn shape of the scene at once.
    void removeMapAndShapeItems(GraphScene *scene);
    // Centre of the record's visible area in scene coordinates; (0, 0) without a view.
    static QPointF visibleCentre(const TabContext *tab);
    // Non-modal check lists of the record's node (relation) types, applied in one batch to its
    // scene; they close with the tab. Null without a record (null: the current tab).
    QDialog *openNodeTypesDialog(TabContext *tab = nullptr);
    QDialog *openEdgeTypesDialog(TabContext *tab = nullptr);

    // Entries of commands that do not exist yet: created disabled and kept disabled by every
    // refresh. The work that builds a command connects its entry and stops marking it.
    bool isPendingEntry(const QObject *entry) const { return pendingEntries_.contains(entry); }

public slots:
    void addNewTab();
    void closeTab(int index);
    void renameTab(int index);
    void fitView();
    void onCurrentTabChanged(int index);
    void onTabBarContextMenuRequested(const QPoint &pos);
    void updateActionStates();

    void openSearchResults(SearchWidget::Scope scope, SearchWidget::Field field,
                           const QString &query);

    void openKalvioConfiguration();
    void selectDarkTheme();
    void selectLightTheme();
    void selectNeonTheme();

    void layoutGrid();
    void layoutZigzag();
    void layoutCircle();
    void layoutRandom();
    void layoutRadial();
    void layoutComponents();
    void layoutForceDirected();
    void layoutForceCompact();
    void layoutForceSpaced();
    void layoutClusterByType();
    void forceLayout(double repC, double attC, double gravity, double kMul, int iterations);

    void selectAllItems();
    void selectOnlyNodes();
    void setMultiEdgeSepFromAction();

    // Editing commands (nodes, relations, background images)
    void createNodeFromMenu();
    void editSelectedNode();
    void deleteSelectedNodes();
    void onDeleteNodeRequested(const QString &id);
    void deleteNodesByIds(const QStringList &ids);
    void copyNodeToClipboard();
    void pasteNodeFromClipboard();
    void createEdgeFromSelection();
    void createEdgeToSelection();
    void editSelectedEdge();
    void onEdgeEdited(const Edge &e);
    void deleteSelectedEdges();
    void onDeleteEdgeRequested(const QString &id);
    void deleteEdgesByIds(const QStringList &ids);
    void importBackgroundImageAtViewCenter();
    void editSelectedMap();
    void deleteSelectedMaps();

    // --- Project commands ---
public slots:
    void openProject();
    void saveProject();
    void saveProjectAs();
    void reloadCurrentTab();
    void newProject();
    void onOpenInvestigationInNewTab(const QString &dbPath, const QString &fromNodeId);

public:
    // Loads the project at `path` (a database file, or a folder or name to find it by) into
    // the record; the tab is replaced only when the whole project was read.
    bool openInvestigationIntoTab(TabContext *tab, const QString &path);
    // No node, no relation and no scene item.
    static bool isTabEmpty(const TabContext *tab);

private:
    // The record now matches its project (after a load or a save, or a new empty tab).
    static void markTabSaved(TabContext *tab);
    // Before the record's content is thrown away: when it has unsaved changes, asks
    // "Enregistrer" / "Ne pas enregistrer" / "Annuler" (the default, also on Escape). True
    // to go on: saved, or not wanted; false when cancelled or when the save failed.
    bool settleUnsavedChanges(TabContext *tab);
    // The same for every tab, in the tab bar's order; false at the first cancel.
    bool settleAllUnsavedChanges();
    // The save commands on a given record; true when it was written.
    bool saveTab(TabContext *tab);
    bool saveTabAs(TabContext *tab);
    // Rebuilds and wires the record's items without counting a change (loads, saves, views).
    void refreshSceneItems(TabContext *tab);
    bool loadProjectIntoTab(TabContext *tab, const QString &dbPath, const QString &projectName);
    // The load shared by every command: store, whole project into a fresh graph, then the swap.
    bool loadDatabaseIntoTab(TabContext *tab, const QString &dbPath, const QString &projectDir,
                             const QString &title);
    // What a save has to tell the analyst in a box: said by the command once the save is over
    // and its locks let go (a box open under a lock would hold the API's requests).
    struct SaveNotice
    {
        QMessageBox::Icon icon = QMessageBox::Warning;
        QString title;
        QString text;
    };
    void sayAfterSave(const QList<SaveNotice> &notices);
    // Writes the tab into `dbPath`, holding its lock; what it has to say goes into `notices`.
    // `locksHeld`: the caller holds a project's lock already (the file a save as leaves), so
    // nothing that asks is landed first. False, with the status text, while a script component
    // runs on `dbPath`.
    bool saveTabInto(TabContext *tab, const QString &dbPath, const QString &projectDir,
                     QList<SaveNotice> &notices, bool locksHeld = false);
    // True, with the status text, while a script component runs on `dbPath`: no save then.
    bool saveRefusedForScript(const QString &dbPath);
    // Takes the database's write lock, waiting (with a progress window that can stop the wait)
    // while an API write holds it.
    bool waitForProjectLock(ProjectLock &lock, TabContext *tab);
    // The per-tab connections of the commands below (background menu, axis, dropped files).
    void connectTabCommands(TabContext *tab);

    // --- CSV and STIX commands, dropped files ---
private slots:
    void importNodes();
    void importEdges();
    void exportNodesCSV();
    void exportEdgesCSV();
    // No menu entry, shortcut or connection reaches these two.
    void importStix();
    void exportStix();
    void onViewFileDropped(const QString &filePath);

private:
    enum class ImportKind { Nodes, Relations, Stix };
    // Imports `path` into the record's graph and tells how it went: the status text with the
    // counts (naming the file when it was dropped on a view), the error box on failure, a status
    // text when the user cancelled it in its progress window (the graph then is as it was). The
    // items are rebuilt also when the file adds nothing (then with no change to save). Pictures
    // a nodes file names outside its folder are read only when the analyst says so.
    void importFile(TabContext *tab, const QString &path, ImportKind kind, bool dropped);
    // Asks whether the files of `outside`, which nodes from elsewhere name outside the folder they
    // may be read in, may be read (`origin` says where the nodes come from); true to read them.
    // Files never read (`neverRead`: special files) are listed too, or told alone in a box.
    bool askToReadOutsideFiles(const QString &title, const QString &origin, const OutsidePaths &outside,
                               const QStringList &neverRead);

    // --- Background menu ---
public slots:
    void showBackgroundMenuForScene(GraphScene *scene, const QPoint &screenPos);
    // The background menu of the current scene; nothing in the window calls it.
    void onSceneBackgroundMenu(const QPoint &screenPos);

private:
    // The node editor on a new node "Nouveau" at `scenePos`; added to the record's graph when
    // accepted and selected, alone or, with `addToSelection` (the background menu), besides what
    // was selected (also the menu bar's node creation, at the centre of the view).
    void createNodeAt(TabContext *tab, const QPointF &scenePos, bool addToSelection = false);
    void groupSelection(TabContext *tab);
    void addSelectionToGroup(TabContext *tab, const QStringList &ids);
    void importBackgroundImageAt(TabContext *tab, const QPointF &scenePos);
    void editBackgroundGrid(GraphScene *scene);
    void editCenterCross(GraphScene *scene);
    void pasteNodeAt(TabContext *tab, const QPointF &scenePos);
    // Pastes the node on the clipboard into the record's graph at `wanted` and gives its id;
    // empty when there is none, or when one of its texts cannot be kept (a box then says which,
    // and nothing is pasted). Files that a node another program put there names outside the
    // tab's project folder come with it only when the analyst says so (askToReadOutsideFiles).
    QString pasteNodeNear(TabContext *tab, const QPointF &wanted);
    // Adds a node made in the window (created, pasted, cloned) to the record's graph where it
    // stands and shows it.
    void addMadeNode(TabContext *tab, const Node &node);
    // Arms the record's drawing filter for a rectangle (1) or an ellipse (2).
    void startDrawing(TabContext *tab, int mode);
    // Selects the node item of `id` alone on the record's scene.
    void selectNodeItem(TabContext *tab, const QString &id);

    QAction *drawRectAction_ = nullptr;
    QAction *drawEllipseAction_ = nullptr;

    // --- Timeline commands ---
public slots:
    void showTimeline();
    void hideTimeline();
    void layoutTimeline();
    void editTimeline();
    void clearTimeFilter();

private:
    // The work of layoutTimeline; true when the axis was laid out and shown.
    bool placeTimeline();

private:
    void setupForm();
    void buildMenus();

    QAction *markPending(QAction *action);
    QMenu *markPending(QMenu *menu);
    // Drops the entries of a context menu (submenus included) from the pending entries.
    void forgetPendingEntries(QMenu *menu);
    // Enables an action or a whole submenu, unless its command does not exist yet.
    void setEntryEnabled(QObject *entry, bool on);

    // Editing commands: a Yes/No question (warning or question box); true on Yes. The text is
    // shown as written unless `format` says otherwise (it names labels, ids and files).
    bool askYesNo(bool warning, const QString &title, const QString &text, bool defaultNo,
                  Qt::TextFormat format = Qt::PlainText);
    // Relation creation from the selected node items, the source pressed first or last.
    void createEdgesFromPicked(bool sourcePressedLast);

    // Receivers of the scene items' records (bound to the record whose item emitted).
    void onNodePositionCommitted(TabContext *tab, const QString &id, const QPointF &pos);
    void onNodeItemEdited(TabContext *tab, const Node &n);
    void onEdgeItemEdited(TabContext *tab, const Edge &e);
    void rebuildAndWire(TabContext *tab);
    // What deleting the nodes `ids` changes on the canvas, taken before they go: the nodes, and
    // the members that a deleted group lets go, with their relations.
    static SceneChange nodeDeletionChange(const Graph &graph, const QSet<QString> &ids);
    // What a change of group records shows or hides: the nodes `ids` (groups and members) and
    // every relation that touches them.
    static SceneChange groupChange(const Graph &graph, const QSet<QString> &ids);
    // The nodes a move into the group `groupId` changes, taken before it: the nodes, the group
    // and the groups they leave, whose member lists change.
    static QSet<QString> groupMoveTouched(const Graph &graph, const QStringList &ids, const QString &groupId);
    // Binds the requests the tab's scene passes on from its items to the window, once per tab.
    void connectSceneRequests(TabContext *tab);
    // What connectSceneItems does once the items show the graph: circle placement, actions.
    void afterItemsShown(TabContext *tab);
    // The record still open and still showing `scene`, or null (for queued deliveries).
    TabContext *liveTab(TabContext *tab, const GraphScene *scene) const;

    using LayoutFunction = std::function<void(Graph &graph, const QStringList &ids)>;
    // The frame of every layout command, on `tab`: targets, layout, rebuild, fit, status.
    void runLayout(TabContext *tab, const LayoutFunction &layout, const QString &status, bool fit);

    void timelineRangeChanged(const QDateTime &start, const QDateTime &end);
    void timelineInstantChanged(const QDateTime &t);
    void timelinePlaybackChanged(bool playing);

    TitledTabWidget *tabWidget_ = nullptr;
    TimelineWidget *timeline_ = nullptr;
    SearchWidget *search_ = nullptr;
    QList<TabContext *> tabs_;

    QAction *saveAction_ = nullptr;
    QAction *saveAsAction_ = nullptr;
    QAction *edgeFromFirstAction_ = nullptr;
    QAction *edgeFromLastAction_ = nullptr;
    QAction *deleteNodesAction_ = nullptr;
    QAction *deleteEdgesAction_ = nullptr;
    QAction *deleteMapsAction_ = nullptr;
    QAction *editNodeAction_ = nullptr;
    QAction *editEdgeAction_ = nullptr;
    QAction *editMapAction_ = nullptr;
    QAction *selectAllAction_ = nullptr;
    QAction *selectNodesAction_ = nullptr;
    QMenu *reorganiseMenu_ = nullptr;
    QAction *fitAction_ = nullptr;
    QAction *reloadAction_ = nullptr;
    QMenu *multiEdgeSepMenu_ = nullptr;
    QAction *anonymiseAction_ = nullptr;
    QMenu *statsMenu_ = nullptr;
    QMenu *componentsMenu_ = nullptr;
    QMenu *dataVizMenu_ = nullptr;
    QMenu *dataQualityMenu_ = nullptr;
    QAction *exposeApiAction_ = nullptr;
    QAction *stopApiAction_ = nullptr;
    QAction *chatAiAction_ = nullptr;
    QMenu *scriptComponentsMenu_ = nullptr;
    QAction *darkThemeAction_ = nullptr;
    QAction *lightThemeAction_ = nullptr;
    QAction *neonThemeAction_ = nullptr;

    QSet<const QObject *> pendingEntries_;
    // The timeline bar is connected once per window, by the first tab.
    bool timelineConnected_ = false;
    // Set while connectSceneItems applies its automatic circle layout, so that a graph whose
    // nodes stay at the origin (all anchored) is not laid out again and again.
    bool placingAutomatically_ = false;

    // --- Drawn shapes and layout progress ---
public:
    // A force layout that runs longer than this shows its progress window with Cancel.
    int layoutProgressDelay() const { return layoutProgressDelayMs_; }
    void setLayoutProgressDelay(int ms) { layoutProgressDelayMs_ = ms; }

public slots:
    // Edits a drawn shape's values in GroupShapeEditDialog and writes them back to it.
    void onShapeEditRequested(GroupShapeItem *shape);

private:
    using ForceLayoutFunction =
        std::function<bool(Graph &graph, const QStringList &ids, const LayoutProgress &progress)>;
    // The layout frame for the force layouts: a progress window with Cancel after
    // layoutProgressDelay(); a cancelled run leaves the positions and the items as they were.
    void runForceLayout(TabContext *tab, const ForceLayoutFunction &layout, const QString &status,
                        bool fit);

    int layoutProgressDelayMs_ = 1000;
    // Nodes and relations that a rebuild or a save takes about a second over.
    int largeGraphRecords_ = 60000;

    // --- Lists of nodes, relations and medias ---
public:
    // Non-modal lists of the record (null: the current tab), shown at once. A list acts on
    // its own tab whichever tab is current, has the tab's items rebuilt and wired after it
    // changed the graph, and closes with the tab. Null without a record.
    QDialog *openNodesList(TabContext *tab = nullptr);
    QDialog *openEdgesList(TabContext *tab = nullptr);
    QDialog *openMediasList(TabContext *tab = nullptr);
    // The deletions a list asks for, on the list's own tab.
    void deleteNodesByIdsInTab(TabContext *tab, const QStringList &ids);
    void deleteEdgesByIdsInTab(TabContext *tab, const QStringList &ids);

private:
    void showTabList(TabContext *tab, QDialog *list);

    // --- Group commands ---
public:
    // Adds the nodes `ids` to the group `groupId` of the record's graph (the shared group
    // routine: bridges made once, none to the group itself) and shows what changed.
    void addNodesToGroup(TabContext *tab, const QStringList &ids, const QString &groupId);

public slots:
    // The node items' group requests, on the current tab.
    void onAddNodesToGroupRequested(const QStringList &nodeIds, const QString &groupId);
    void onRequestExpandGroup(const QString &gid);
    void onRequestCollapseGroup(const QString &gid);
    void onRequestUngroup(const QString &groupId);
    void onRequestOpenGroupTab(const QString &groupId);
    void onRequestListGroupNodes(const QString &groupId);
    void onRequestListGroupEdges(const QString &groupId);

private:
    // The current record when its graph holds `groupId` as a group node, else null.
    TabContext *tabWithGroup(const QString &groupId) const;

    // --- Script components ---
public:
    // Refills the script components menu, the descriptors and the entry index from the
    // components folder.
    void rebuildScriptComponentsMenu();
    // The listed components, in menu order.
    const QList<ScriptComponentInfo> &scriptComponents() const { return scriptComponents_; }
    // True while a script component runs on the database `dbPath` (which is then neither
    // saved nor reloaded).
    bool scriptRunsOn(const QString &dbPath) const;

public slots:
    // Runs the component of the sending menu entry on the current tab's project, saved first.
    void runScriptComponent();

private:
    struct ScriptRunStart;
    // The end of a run: the tab still on the script's database is reloaded from it, through the
    // tab's queue of outside changes.
    void finishScriptRun(const ScriptRunStart &run);

    QList<ScriptComponentInfo> scriptComponents_;
    QHash<QAction *, int> scriptActionIndex_;

    // --- Simple filters, data-quality report, anonymised copy ---
public slots:
    // The filter dialog on the current tab, the group question when matching nodes sit in
    // groups, then the display step. Cancelling changes nothing.
    void openSimpleFilters();
    // The report of the current tab's graph, modal.
    void showDataQualityDialog();
    // A copy of the current tab in a new, unsaved tab titled "ANON " + its title, with the
    // names replaced by ids as the options dialog chooses; the source tab is not touched.
    void anonymiseGraph();

public:
    // On the current tab: starts from the scene's own visibility (visible flags, hidden types,
    // time filter), then dims (opacity alone) or hides every node and relation item outside
    // `match`; with `choice` 1 a matching node inside a group leaves the place to its group
    // node. Never shows an item the scene hides. Reports the match's counts.
    void applySimpleFilters(const FilterCriteria &criteria, const FilterMatch &match, int choice);

    // --- Chart dialogs and statistics ---
public:
    // An entry of a menu built from a table: its text (untranslated) and its command.
    struct MenuCommand
    {
        const char *text;
        void (MainWindow::*slot)();
    };
    // The entries of "Visualisation des données" and of "Statistiques", in menu order.
    static const QVector<MenuCommand> &dataVisualisationCommands();
    static const QVector<MenuCommand> &statisticsCommands();

public slots:
    // Modal chart dialogs on the current tab's graph and its selected nodes (relations);
    // nothing without a current tab.
    void openDataAnalysisAttributeNumChart();
    void openDataAnalysisNodeAttrKeyChart();
    void openDataAnalysisEdgeAttrKeyChart();
    void openDataAnalysisMediaTagChart();
    void openDataAnalysisNodeChart();
    void openDataAnalysisEdgeChart();
    // The statistics of the menu, on the current tab's graph; nothing without a current tab.
    void chartNodesPerType();
    void chartEdgesPerLabel();
    void chartDegreeDistribution();
    void chartMediasPerNode();
    void chartTopDegree();

private slots:
    // Statistics reached by name only (no menu entry).
    void showStatsNodeTypes();
    void showStatsEdgeDirs();
    void showStatsDegree();
    void showStatsTimeline();
    void showStatsComponents();
    void showStatsMedias();

private:
    void showStatistic(StatisticBars (*statistic)(const Graph &), const QString &title,
                       const QString &xTitle, const QString &yTitle);

    // --- Local REST API (mainwindow_api.cpp) ---
public slots:
    void startApiServer();
    void stopApiServer();

public:
    // Null until the first start that gets past the configuration dialog.
    ApiServer *apiServer() const { return apiServer_; }
    // The API's callbacks, reading the tabs at each call: one object per tab ("key", "file",
    // "path"; empty texts for a tab without a project), and the database of the first tab
    // whose file answers to a name (base name, then file name, any case).
    QJsonArray listOpenProjectsForApi() const;
    QString resolveProjectForApi(const QString &name) const;
    // The third callback: a change the API saved into `dbPath` is made again, by id, in every
    // tab open on that file or loading it, through the tab's queue of outside changes (a later
    // save of the tab then keeps it). Changes that arrive within a short burst land together,
    // with one rebuild of the items.
    void applyApiChange(const QString &dbPath, const std::function<bool(Graph &graph)> &change);

private:
    ApiServer *apiServer_ = nullptr;

    // --- Outside changes: one queue per tab (mainwindow_outside.cpp) ---
public:
    // Whether what comes from outside may land in the tab now: no task holds its graph, no
    // modal dialog, dialog of the seam or menu is open, no mouse button is held (a drag or a
    // rubber band under way).
    bool isTabFree(const TabContext *tab) const;

private:
    enum class Landing {
        // The queue's timer, the tab free: everything in order, the assistant's offers asked.
        All,
        // Before a save of the tab: what the save would otherwise write over; offers stay.
        BeforeSave,
        // The same once the save holds its project's lock: no question, no reload (they wait).
        SaveLocked,
        // Before an editor's write-back: changes of the graph, up to a reload; offers stay, and
        // the items follow once the tab is free.
        ForEditor,
    };
    // Appends to the tab's queue (its rank given) and has the queue taken soon.
    void queueOutside(TabContext *tab, OutsideChange change, int delayMs = 0);
    // Takes what `how` allows from the tab's queue, in order; false while something it would
    // have taken still waits (a task holds the tab, or the tab is not free for a reload).
    bool landOutside(TabContext *tab, Landing how);
    // The timer's work: every free tab's queue; tried again later while something waits.
    void takeOutsideChanges();
    // Before a save, its lock held: lands what it can, or gives false with what waits, and what
    // holds the tab, told in `notices` (said once the lock is let go).
    bool landBeforeSave(TabContext *tab, QList<SaveNotice> &notices);
    // What keeps the tab from taking its queue, the first found in this order; None when free.
    enum class TabHold { None, Task, Dialog, Menu, Mouse };
    TabHold tabHold(const TabContext *tab) const;
    // After "Enregistrer sous": what waits in the tab's queue for the file it left, and the
    // reply to a question asked on that file, are the new file's (the tab holds the same graph).
    void carryOutsideOver(TabContext *tab, const QString &fromFile, const QString &toFile);
    // The window's writer for every write of the analyst's (GraphScene::writeEdit).
    bool writeEditAfterHeld(TabContext *tab, const std::function<QString(Graph &graph)> &write);
    // An editor's write made once more after the changes still held back before it.
    void queueEditAgain(TabContext *tab, const std::function<QString(Graph &graph)> &write);
    // The reload after a script component, taken from the queue: asked first when the tab has
    // changes of its own (mainwindow_scripts.cpp).
    void landReload(TabContext *tab, const OutsideChange &change);
    // A change that no longer belongs to the tab (another file): the chat says so for replies.
    void dropOutside(const OutsideChange &change, bool tabClosed);
    // After a load of `file` into the tab started at `loadStart`: what the load read is dropped.
    void dropOutsideReadBy(TabContext *tab, const QString &file, quint64 loadStart);
    QTimer *outsideTimer_ = nullptr;
    quint64 outsideSerial_ = 0;

    // --- Enrichment components (mainwindow_components.cpp) ---
public slots:
    // The map preview: no selection needed, the graph is only read.
    void openComponentOpenStreetMap();
    // One slot per component, each through launchComponent.
    void openComponentAsToPeers();
    void openComponentAsToDownstreams();
    void openComponentAsToUpstreams();
    void openComponentDnsResolution();
    void openComponentIpGeolocalisation();
    void openComponentIpToAs();
    void openComponentAsToCidr();
    void openComponentCidrToAs();
    void openComponentEthToTx();
    void openComponentEthFundedBy();
    void openComponentSolToTx();
    void openComponentIpVirusTotal();
    void openComponentDomainVirusTotal();
    void openComponentFileVirusTotal();
    void openComponentUrlVirusTotal();
    void openComponentFileVirusTotalDownload();
    void openComponentEmailBreachesHIBP();
    void openComponentRansomwareLiveDescriptionMoa();

private:
    // Builds and runs one component on `graph` with the selected node ids, the window as
    // parent widget and parent object; returns when its run is over.
    using ComponentRunner = std::function<void(Graph *graph, const QStringList &ids)>;
    // The launch of every enrichment component on the current tab: no tab, nothing; no
    // selected node item, "Aucun nœud sélectionné"; otherwise runs it (the tab cannot close
    // meanwhile), rebuilds the tab's items and shows `doneText` for 3 s, whatever the run did
    // (its progress window keeps the log and the summary). Then closes what was asked to close
    // during the run.
    void launchComponent(const ComponentRunner &runComponent, const QString &doneText);
    // Once no run holds a graph any more: closes the tabs, then the window, whose close was
    // asked during a run (the run was cancelled first; the unsaved-changes question comes now).
    void closeWhatWaitedForRuns();
    QList<TabContext *> tabsToCloseAfterRuns_;
    bool closeAfterRuns_ = false;
    // The "Réseau", "Menaces" and "Blockchain" submenus of "Composants", one entry per
    // component; entries of components not built yet are pending.
    void addComponentMenus(QMenu *components);

    // --- AI assistant (mainwindow_assistant.cpp) ---
public slots:
    // Opens the chat window (made on the first call, then shown again as it was left).
    void onOpenAiChat();
    // Appends the selection's extract in the reflection and action modes, then sends.
    void onAiUserMessageEntered(AiMode mode, const QString &text);
    // The actions of a reply, on the tab whose extract went with the request.
    void onAiActionsRequested(const QJsonArray &actions);
    void handleGraphQueryFromAi(TabContext *t, const QJsonObject &act);
    void handleHighlightNodesFromAi(TabContext *t, const QJsonObject &act);
    // The confirmation of proposed changes, then (accepted) their application.
    void askUserToApplyChangesFromAi(TabContext *t, const QJsonArray &changes);
    void applyChangesFromAi(TabContext *t, const QJsonArray &changes);

public:
    // `step` as aiSubGraph's: told as the walk goes, false stops it.
    QJsonObject buildSubGraphJson(TabContext *t, const QStringList &seedNodeIds, int depth, int maxNodes,
                                  const std::function<bool()> &step = {}) const;
    QJsonObject buildSelectedSubGraphJson(TabContext *t, const QStringList &selectedNodeIds) const;
    // The whole graph of the tab; an empty object for no tab or an empty graph. Nothing in the
    // window sends it.
    QJsonObject buildFullGraphJson(TabContext *t) const;
    // Null until "Chat IA..." was first chosen.
    ChatAIDialog *chatAiDialog() const;

private:
    // The chat's word on proposed changes that reach no tab: the tab closed, or on another file.
    void tellAiChangesDropped(bool tabClosed);

    QPointer<ChatAIDialog> chatAi_;
    // The tab whose extract went with the last request, its scene (liveTab finds it again) and
    // the project file it showed then.
    TabContext *aiTab_ = nullptr;
    QPointer<GraphScene> aiScene_;
    QString aiFile_;
};
