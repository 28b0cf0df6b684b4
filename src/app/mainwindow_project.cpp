#include "mainwindow.h"

#include "app/draweventfilter.h"
#include "app/longtaskprogress.h"
#include "ui/messagebox.h"
#include "canvas/graphscene.h"
#include "components/componentprogressdialog.h"
#include "canvas/edgeitem.h"
#include "canvas/graphview.h"
#include "canvas/nodeitem.h"
#include "canvas/sceneprojectstore.h"
#include "api/apiserver.h"
#include "model/frenchtext.h"
#include "model/projectlock.h"
#include "model/projectpaths.h"
#include "model/projectrecords.h"
#include "model/rowids.h"
#include "ui/dialogseam.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>
#include <memory>

// Project commands: a tab bound to a project folder and its database. Nothing is saved
// without a command, and nothing replaces a tab's unsaved changes without asking first.

namespace {

const char *const kSubfolders[] = {"nodes", "maps", "shapes"};

// The folders a save keeps up to date; a failure here is not fatal (the store makes the
// folders it writes into).
void makeSubfolders(const QString &projectDir)
{
    for (const char *name : kSubfolders)
        QDir(projectDir).mkpath(QString::fromLatin1(name));
}

} // namespace

void MainWindow::connectTabCommands(TabContext *tab)
{
    GraphScene *scene = tab->scene;
    connect(scene, &GraphScene::backgroundContextMenuRequested, this,
            [this, scene](const QPoint &screenPos) { showBackgroundMenuForScene(scene, screenPos); });
    connect(scene, &GraphScene::timelineCustomizationRequested, this, &MainWindow::editTimeline);
    connect(tab->view, &GraphView::fileDropped, this, &MainWindow::onViewFileDropped);
    connectSceneRequests(tab);
}

bool MainWindow::isTabEmpty(const TabContext *tab)
{
    if (!tab)
        return true;
    if (!tab->graph.nodes.isEmpty() || !tab->graph.edges.isEmpty())
        return false;
    if (!tab->scene)
        return true;
    // A background image or a drawn shape alone makes a tab worth keeping.
    return tab->scene->items().isEmpty();
}

void MainWindow::openProject()
{
    const QString path = DialogSeam::openFileName(
        this, tr("Ouvrir un projet"), tr("Base KALVIO (*.kalvio.db);;SQLite (*.db);;Toutes (*)"));
    if (path.isEmpty())
        return;
    TabContext *tab = currentTab();
    if (!tab)
        return;
    const QString name = projectNameFromDbPath(path);
    QWidget *startPage = tab->view;

    if (!isTabEmpty(tab)) {
        QMessageBox box(QMessageBox::Question, tr("Ouvrir le projet"),
                        tr("Ouvrir « %1 » dans l’onglet courant ou dans un nouvel onglet ?").arg(name),
                        QMessageBox::NoButton, this);
        showTextsAsWritten(box);
        QPushButton *here = box.addButton(tr("Ouvrir ici"), QMessageBox::AcceptRole);
        QPushButton *newTab = box.addButton(tr("Nouvel onglet"), QMessageBox::ActionRole);
        box.addButton(QMessageBox::Cancel);
        DialogSeam::exec(&box);
        if (box.clickedButton() == newTab) {
            TabContext *created = tabAt(createTab(name));
            if (!created)
                return;
            if (loadProjectIntoTab(created, path, name)) {
                tabWidget_->setCurrentWidget(created->view);
            } else {
                // Back to the tab the user started from, not to whichever Qt picks.
                removeTabAt(tabIndexOf(created));
                if (tabWidget_->indexOf(startPage) >= 0)
                    tabWidget_->setCurrentWidget(startPage);
            }
            return;
        }
        if (box.clickedButton() != here)
            return;
        // The box ran an event loop: the tab may be gone.
        if (!tabs_.contains(tab))
            return;
    }
    // An emptied tab may still differ from its project.
    if (!settleUnsavedChanges(tab))
        return;
    loadProjectIntoTab(tab, path, name);
    tabWidget_->setCurrentWidget(tab->view);
}

bool MainWindow::loadProjectIntoTab(TabContext *tab, const QString &dbPath,
                                    const QString &projectName)
{
    return loadDatabaseIntoTab(tab, dbPath, QFileInfo(dbPath).absolutePath(), projectName);
}

bool MainWindow::loadDatabaseIntoTab(TabContext *tab, const QString &dbPath,
                                     const QString &projectDir, const QString &title)
{
    if (!tab || !tab->scene)
        return false;
    // A task still at work on the tab's graph (a component run, an import, a save...) would go
    // on in records the load throws away.
    if (ComponentUtils::ComponentProgressDialog::isGraphHeld(&tab->graph)) {
        statusBar()->showMessage(tr("Une tâche en cours travaille sur cet onglet : chargement refusé "
                                    "jusqu’à sa fin."),
                                 5000);
        return false;
    }
    // SQLite would make an empty database of a missing file.
    if (!QFileInfo(dbPath).isFile()) {
        showMessageBox(this, QMessageBox::Critical, tr("Erreur BDD"),
                       tr("Base introuvable:\n%1").arg(dbPath));
        return false;
    }
    // Opening changes nothing in the file: another program's database, or an empty file, is
    // refused rather than turned into a project.
    SceneProjectStore store(dbPath);
    QString error;
    if (!store.openExisting(&error)) {
        showMessageBox(this, QMessageBox::Critical, tr("Erreur BDD"), error);
        return false;
    }
    // A drawing in progress has its preview on the scene, which the load may empty.
    DrawEventFilter::removeFromView(tab->view);
    // The whole project is read into a fresh graph; the store replaces the scene's items only
    // once everything was read, so a failed or cancelled load leaves the tab as it was.
    Graph loaded;
    // What comes from outside for this file during the load waits in the tab's queue; what came
    // before it is in what the load reads.
    const quint64 loadStart = outsideSerial_;
    const QString loadingFile = projectFileKey(dbPath);
    tab->loadingFile = loadingFile;
    const auto loadOver = qScopeGuard([tab] { tab->loadingFile.clear(); });
    {
        LongTaskProgress window(this, tr("Ouverture du projet"), true, &tab->graph, layoutProgressDelay());
        store.setProgress([&window](const QString &phase, qint64 done, qint64 total) {
            return window.update(phase, done, total);
        });
        if (!store.loadAll(loaded, tab->scene, projectDir, &error)) {
            if (window.cancelled()) {
                statusBar()->showMessage(tr("Chargement annulé"), 3000);
                return false;
            }
            showMessageBox(this, QMessageBox::Critical, tr("Erreur ouverture projet"), error);
            return false;
        }
    }
    tab->scene->setTimelineVisible(false);
    tab->graph = std::move(loaded);
    tab->dbPath = dbPath;
    dropOutsideReadBy(tab, loadingFile, loadStart);
    refreshSceneItems(tab);
    markTabSaved(tab);
    // What the load mended or left out: the tab now differs from its file until it is saved.
    const auto tell = [this, tab](const QStringList &notes, const QString &text) {
        if (notes.isEmpty())
            return;
        markTabChanged(tab);
        showMessageBox(this, QMessageBox::Warning, tr("Ouverture du projet"), text.arg(listedLines(notes)),
                       Qt::PlainText);
    };
    tell(store.loadNotes(), tr("Des groupes de ce projet se contenaient eux-mêmes : leurs nœuds étaient "
                               "cachés. Kalvio les a séparés ; enregistrez le projet pour garder la "
                               "correction.\n\n%1"));
    // Rows naming files outside the project folder, or what is no file: nothing of them was read.
    tell(store.refusedPaths(), tr("Des éléments de ce projet désignent des fichiers situés hors de son dossier, "
                                  "ou qui ne sont pas des fichiers ordinaires (tube, périphérique, dossier). "
                                  "Kalvio ne les lit pas : les éléments sont ouverts sans eux. "
                                  "Enregistrez le projet pour retirer ces chemins de son fichier.\n\n%1"));
    saveAction_->setEnabled(true);
    setEntryEnabled(reloadAction_, true);
    tabWidget_->setTabText(tabIndexOf(tab), title);
    statusBar()->showMessage(tr("Projet chargé: %1").arg(dbPath), 3000);
    return true;
}

bool MainWindow::waitForProjectLock(ProjectLock &lock, TabContext *tab)
{
    if (lock.tryLock())
        return true;
    // An API write is short; a large upload may take longer: the wait can be stopped.
    LongTaskProgress window(this, tr("Enregistrement du projet"), true, &tab->graph, 1000);
    while (!lock.tryLock(50)) {
        if (!window.update(tr("Attente de la fin d’une écriture de l’API…"))) {
            statusBar()->showMessage(tr("Enregistrement annulé"), 3000);
            return false;
        }
    }
    return true;
}

bool MainWindow::saveRefusedForScript(const QString &dbPath)
{
    if (!scriptRunsOn(dbPath))
        return false;
    statusBar()->showMessage(tr("Un composant script travaille sur cette base : "
                                "enregistrement refusé jusqu’à la fin de son exécution."),
                             5000);
    return true;
}

bool MainWindow::saveTabInto(TabContext *tab, const QString &dbPath, const QString &projectDir,
                             QList<SaveNotice> &notices, bool locksHeld)
{
    // The script would lose what it writes, or read a half-written project.
    if (saveRefusedForScript(dbPath))
        return false;
    // What waits for the tab lands first, questions and reloads included, before any lock is
    // taken: a question under a lock would hold the API's requests as long as it stays open.
    if (!locksHeld) {
        landOutside(tab, Landing::BeforeSave);
        if (!tabs_.contains(tab))
            return false;
    }
    // An API write on this database finishes first; the API waits for the save in turn.
    ProjectLock lock(dbPath);
    if (!waitForProjectLock(lock, tab))
        return false;
    // The API hands its changes over through the event queue: those sent so far, and whatever
    // else waits for the tab, go into this save too. What a task keeps waiting refuses the save:
    // it would write the tab's older records over it.
    if (apiServer_)
        QCoreApplication::sendPostedEvents(apiServer_);
    if (!landBeforeSave(tab, notices))
        return false;
    SceneProjectStore store(dbPath);
    QString error;
    if (!store.openForSaving(&error)) {
        notices.append({QMessageBox::Warning, tr("Sauvegarde"), tr("Base indisponible: %1").arg(error)});
        return false;
    }
    // The project keeps each key and value once in a record and each attribute row id once in a
    // table: the graph is saved as its file will hold it (a row id that repeats, in a relation made
    // from another's copy, stays with the record the tab's file holds it under), from a copy whose
    // changed records reach the tab, and the items an editor opens on, only once written.
    Graph toSave = tab->graph;
    SceneChange renewed;
    {
        std::unique_ptr<SqlProjectStore> left;
        const QString filesDir = QFileInfo(tab->dbPath).absolutePath();
        const auto storedOwner = [&](AttributeTable table, const QString &rowId) {
            if (tab->dbPath.isEmpty())
                return QString();
            SqlProjectStore *file = &store;
            if (projectFileKey(tab->dbPath) != projectFileKey(dbPath)) {
                if (!left) {
                    left = std::make_unique<SqlProjectStore>(tab->dbPath);
                    // Read alone: the file the tab leaves is not written.
                    if (!left->openForReading())
                        return QString();
                }
                file = left.get();
            }
            QString owner;
            ProjectRecords(*file, filesDir).attributeOwner(table, rowId, owner);
            return owner;
        };
        keepGraphRowsAsStored(toSave, &renewed.nodes, &renewed.edges, storedOwner);
    }
    bool saved = false;
    bool stopped = false;
    {
        // Another program holding the project's write lock: the save waits for it, and says so
        // in a window of its own that can stop the wait (nothing is written yet).
        std::unique_ptr<LongTaskProgress> busy;
        store.setBusyWait([&](qint64) {
            if (!busy)
                busy = std::make_unique<LongTaskProgress>(this, tr("Enregistrement du projet"), true, &tab->graph,
                                                          layoutProgressDelay(), QStringLiteral("busyProjectProgress"));
            return busy->update(tr("Le projet est occupé par un autre programme… L’enregistrement attend qu’il "
                                   "ait fini."));
        });
        // No Cancel: the save is one transaction, which stops only with the database whole.
        LongTaskProgress window(this, tr("Enregistrement du projet"), false, &tab->graph,
                                layoutProgressDelay());
        if (isLargeGraph(tab->graph))
            window.showNow(tr("Enregistrement du projet…"));
        store.setProgress([&window, &busy](const QString &phase, qint64 done, qint64 total) {
            busy.reset();
            window.update(phase, done, total);
            return true;
        });
        saved = store.saveAll(toSave, tab->scene, projectDir, &error);
        stopped = store.busyWaitStopped();
    }
    if (stopped) {
        statusBar()->showMessage(tr("Enregistrement annulé"), 3000);
        return false;
    }
    if (!saved) {
        notices.append({QMessageBox::Warning, tr("Sauvegarde"), tr("Échec: %1").arg(error)});
        return false;
    }
    for (const QString &id : std::as_const(renewed.nodes)) {
        tab->graph.nodes[id] = toSave.nodes.value(id);
        if (NodeItem *item = tab->scene->nodeItem(id))
            item->setNode(tab->graph.nodes.value(id));
    }
    for (const QString &id : std::as_const(renewed.edges)) {
        tab->graph.edges[id] = toSave.edges.value(id);
        if (EdgeItem *item = tab->scene->edgeItem(id))
            item->setEdge(tab->graph.edges.value(id));
    }
    saveAction_->setEnabled(true);
    setEntryEnabled(reloadAction_, true);
    // Saved: what the save could not keep, and what it took out of the file, is said all the same.
    QStringList parts;
    if (!store.missingFiles().isEmpty())
        parts << tr("Ces images et médias n’ont pas pu être gardés : leurs fichiers sont introuvables, ou ne sont "
                    "pas des fichiers ordinaires. Le "
                    "projet garde leurs chemins, sans fichier ; rattachez-leur un fichier ou retirez-les.\n%1")
                     .arg(listedLines(store.missingFiles()));
    if (!store.schemaRemovals().isEmpty())
        parts << tr("Le fichier du projet contenait des éléments que Kalvio n’écrit pas et qui auraient pu agir "
                    "sur ses données. Kalvio ne les a pas exécutés et les a retirés à cet enregistrement :\n%1")
                     .arg(listedLines(store.schemaRemovals()));
    if (!parts.isEmpty())
        notices.append({QMessageBox::Warning, tr("Sauvegarde"),
                        tr("Projet enregistré.") + QStringLiteral("\n\n") + parts.join(QStringLiteral("\n\n"))});
    return true;
}

void MainWindow::sayAfterSave(const QList<SaveNotice> &notices)
{
    for (const SaveNotice &notice : notices)
        showMessageBox(this, notice.icon, notice.title, notice.text, Qt::PlainText);
}

void MainWindow::saveProjectAs()
{
    saveTabAs(currentTab());
}

bool MainWindow::saveTabAs(TabContext *tab)
{
    if (!tab)
        return false;
    const QString path =
        DialogSeam::saveFileName(this, tr("Enregistrer projet sous"), QStringLiteral("MyCase.kalvio.db"),
                                 tr("Base KALVIO (*.kalvio.db);;SQLite (*.db)"));
    if (path.isEmpty() || !tabs_.contains(tab))
        return false;

    const QString name = projectNameFromDbPath(path);
    const QString parent = QFileInfo(path).absolutePath();
    // A project lives in a folder named like it: "Docs/Case1.db" becomes "Docs/Case1/".
    const QString projectDir =
        QFileInfo(parent).fileName() == name ? parent : QDir(parent).filePath(name);
    if (!QFileInfo(projectDir).isDir() && !QDir(parent).mkpath(name)) {
        showMessageBox(this, QMessageBox::Warning, tr("Sauvegarde"),
                       tr("Impossible de créer le dossier du projet: %1")
                           .arg(QFileInfo(projectDir).absoluteFilePath()));
        return false;
    }
    const QString dbPath = QDir(projectDir).filePath(name + QStringLiteral(".kalvio.db"));
    // The file the tab leaves: what is written into it up to the switch goes into the new one.
    // Its lock is held until the tab has moved, so that no API write commits into it meanwhile
    // (those that did are in the save); those that come later find no project. Nothing writes
    // it meanwhile: the API's reads are answered from it.
    const QString leftPath = tab->dbPath;
    const QString leftFile = projectFileKey(leftPath);
    std::unique_ptr<ProjectLock> leftLock;
    if (!leftFile.isEmpty() && leftFile != projectFileKey(dbPath)) {
        // A script's writes would stay in the file the tab leaves.
        if (saveRefusedForScript(leftPath))
            return false;
        // What waits for the tab, and may ask, lands before the lock.
        landOutside(tab, Landing::BeforeSave);
        if (!tabs_.contains(tab))
            return false;
        leftLock = std::make_unique<ProjectLock>(leftPath);
        if (!waitForProjectLock(*leftLock, tab) || !tabs_.contains(tab))
            return false;
        leftLock->letReadersIn();
    }
    makeSubfolders(projectDir);
    QList<SaveNotice> notices;
    if (!saveTabInto(tab, dbPath, projectDir, notices, leftLock != nullptr)) {
        leftLock.reset();
        sayAfterSave(notices);
        return false;
    }

    tab->dbPath = dbPath;
    carryOutsideOver(tab, leftFile, projectFileKey(dbPath));
    if (leftLock && apiServer_) {
        const bool stillShown = std::any_of(tabs_.cbegin(), tabs_.cend(), [&](const TabContext *other) {
            return projectFileKey(other->dbPath) == leftFile || other->loadingFile == leftFile;
        });
        if (!stillShown)
            apiServer_->projectLeft(leftPath);
    }
    leftLock.reset();
    tabWidget_->setTabText(tabIndexOf(tab), name);
    // A save changes nothing in the graph: its items stand as they are (rebuilding 300,000 of
    // them would cost more than the save).
    afterItemsShown(tab);
    markTabSaved(tab);
    statusBar()->showMessage(tr("Enregistré: %1").arg(dbPath), 3000);
    sayAfterSave(notices);
    return true;
}

void MainWindow::saveProject()
{
    saveTab(currentTab());
}

bool MainWindow::saveTab(TabContext *tab)
{
    if (!tab)
        return false;
    if (tab->dbPath.isEmpty())
        return saveTabAs(tab);
    const QString name = projectNameFromDbPath(tab->dbPath);
    const QString folder = QFileInfo(tab->dbPath).absolutePath();
    if (QFileInfo(folder).fileName() != name) {
        showMessageBox(this, QMessageBox::Warning, tr("Sauvegarde"),
                       tr("Le fichier n'est pas dans le dossier projet « %1 ».\n"
                          "Faire « Enregistrer sous… » pour remettre la structure au propre.")
                           .arg(name));
        return false;
    }
    makeSubfolders(folder);
    QList<SaveNotice> notices;
    const bool saved = saveTabInto(tab, tab->dbPath, folder, notices);
    if (saved) {
        afterItemsShown(tab);
        markTabSaved(tab);
        statusBar()->showMessage(tr("Enregistré: %1").arg(tab->dbPath), 3000);
    }
    sayAfterSave(notices);
    return saved;
}

void MainWindow::reloadCurrentTab()
{
    TabContext *tab = currentTab();
    if (!tab)
        return;
    if (tab->dbPath.isEmpty()) {
        statusBar()->showMessage(tr("Aucun projet chargé dans cet onglet"), 2000);
        return;
    }
    if (scriptRunsOn(tab->dbPath)) {
        statusBar()->showMessage(tr("Un composant script travaille sur cette base : "
                                    "rechargement refusé jusqu’à la fin de son exécution."),
                                 5000);
        return;
    }
    if (!QFileInfo(tab->dbPath).isFile()) {
        showMessageBox(this, QMessageBox::Warning, tr("Recharger"),
                       tr("Base introuvable :\n%1").arg(tab->dbPath));
        return;
    }
    // Asked for to throw the tab's changes away: no question.
    openInvestigationIntoTab(tab, tab->dbPath);
}

bool MainWindow::openInvestigationIntoTab(TabContext *tab, const QString &path)
{
    if (!tab)
        return false;
    const QFileInfo info(path);
    QString dbPath;
    QString projectDir;
    if (info.isFile()) {
        dbPath = info.absoluteFilePath();
        projectDir = info.absolutePath();
    } else {
        // A project folder, or a database that is not there: look for the project by name.
        const QString name = projectNameFromDbPath(path);
        const QString parent = info.absolutePath();
        const QDir parentDir(parent);
        projectDir = QFileInfo(parent).fileName() == name
                             || parentDir.exists(QStringLiteral("nodes"))
                             || parentDir.exists(QStringLiteral("maps"))
                         ? parent
                         : parentDir.filePath(name);
        const QDir dir(projectDir);
        dbPath = dir.filePath(name + QStringLiteral(".kalvio.db"));
        if (!QFileInfo(dbPath).isFile())
            dbPath = dir.filePath(name + QStringLiteral(".db"));
    }
    return loadDatabaseIntoTab(tab, dbPath, projectDir, projectNameFromDbPath(dbPath));
}

void MainWindow::onOpenInvestigationInNewTab(const QString &dbPath, const QString &fromNodeId)
{
    Q_UNUSED(fromNodeId);
    const QString title = projectNameFromDbPath(dbPath);
    QWidget *startPage = tabWidget_->currentWidget();
    TabContext *tab = tabAt(createTab(title));
    if (!tab)
        return;
    if (openInvestigationIntoTab(tab, dbPath)) {
        statusBar()->showMessage(tr("Investigation ouverte dans un nouvel onglet: %1").arg(title),
                                 3000);
        return;
    }
    // Back to the tab the user started from, not to whichever Qt picks.
    removeTabAt(tabIndexOf(tab));
    if (startPage && tabWidget_->indexOf(startPage) >= 0)
        tabWidget_->setCurrentWidget(startPage);
}

void MainWindow::newProject()
{
    if (!settleAllUnsavedChanges())
        return;
    // From the last tab to the first: a tab that a component run still holds stays.
    for (int i = tabWidget_->count() - 1; i >= 0; --i)
        removeTabAt(i);
    saveAction_->setEnabled(false);
    addNewTab();
    statusBar()->showMessage(QStringLiteral("Nouveau workspace"), 3000);
}
