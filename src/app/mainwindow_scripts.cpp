#include "mainwindow.h"

#include "components/componentutils.h"
#include "ui/messagebox.h"
#include "app/scriptrunwindow.h"
#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"
#include "model/projectpaths.h"
#include "ui/dialogseam.h"
#include "ui/menutext.h"
#include "ui/tooltipsaswritten.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include <memory>

// Script components: Python and PowerShell programs of the components folder, listed in the
// "Composants Python/Powershell" menu and run as child processes on the tab's project
// database, wherever it lies. Unsaved changes are saved first only when the analyst agrees
// (the script reads the database, not the window); the tab is reloaded when the script ends,
// so what the script wrote shows and survives the next save.

// What a run needs at its end: the tab whose database the script works on.
struct MainWindow::ScriptRunStart
{
    QString name;
    TabContext *tab = nullptr;
    QPointer<GraphScene> scene;
    QString dbPath;
};

namespace {

// Folders directly in `dir`, hidden ones left out, by name (case-sensitive).
QStringList subfolderNames(const QDir &dir)
{
    return dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QAction *addDisabledEntry(QMenu *menu, const QString &text)
{
    QAction *action = menu->addAction(text);
    action->setEnabled(false);
    return action;
}

// Selects again the node and relation items of `ids` that the scene still has (the save
// before a run and the reload after it rebuild the items).
void selectAgain(GraphScene *scene, const QStringList &nodeIds, const QStringList &edgeIds)
{
    for (const QString &id : nodeIds) {
        if (QGraphicsItem *item = scene->nodeItem(id))
            item->setSelected(true);
    }
    for (const QString &id : edgeIds) {
        if (QGraphicsItem *item = scene->edgeItem(id))
            item->setSelected(true);
    }
}

// Ids joined as the scripts read them: "," and no blank.
void appendIds(QStringList &arguments, const QString &flag, const QStringList &ids)
{
    if (!ids.isEmpty())
        arguments << flag << ids.join(QLatin1Char(','));
}

} // namespace

void MainWindow::rebuildScriptComponentsMenu()
{
    if (!scriptComponentsMenu_)
        return;
    // The category submenus are children of the menu: clear() only takes their entries.
    const QList<QMenu *> submenus =
        scriptComponentsMenu_->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
    scriptComponentsMenu_->clear();
    qDeleteAll(submenus);
    scriptComponents_.clear();
    scriptActionIndex_.clear();

    const QString folder = ComponentUtils::pythonComponentsDir().trimmed();
    qDebug() << "componentsDir =" << folder;
    const QDir root(folder);
    if (!root.exists()) {
        addDisabledEntry(scriptComponentsMenu_, tr("Dossier introuvable : %1").arg(folder));
        return;
    }
    const QStringList categories = subfolderNames(root);
    if (categories.isEmpty()) {
        addDisabledEntry(scriptComponentsMenu_, tr("Aucun composant trouvé dans %1").arg(folder));
        return;
    }
    for (const QString &category : categories) {
        QMenu *menu = scriptComponentsMenu_->addMenu(menuText(category));
        menu->setToolTipsVisible(true);
        showToolTipsAsWritten(menu);
        const QDir categoryDir(root.filePath(category));
        bool listed = false;
        for (const QString &componentFolder : subfolderNames(categoryDir)) {
            const std::optional<ScriptComponentInfo> info =
                readScriptComponent(categoryDir.filePath(componentFolder), category);
            if (!info)
                continue;
            scriptComponents_.append(*info);
            QAction *action = menu->addAction(menuText(info->name));
            if (!info->description.isEmpty())
                setToolTipAsWritten(action, info->description);
            scriptActionIndex_.insert(action, int(scriptComponents_.size()) - 1);
            connect(action, &QAction::triggered, this, &MainWindow::runScriptComponent);
            listed = true;
        }
        if (!listed)
            addDisabledEntry(menu, tr("[Aucun composant dans cette catégorie]"));
    }
}

bool MainWindow::scriptRunsOn(const QString &dbPath) const
{
    if (dbPath.isEmpty())
        return false;
    const QString key = projectFileKey(dbPath);
    const QList<ScriptRunWindow *> runs =
        findChildren<ScriptRunWindow *>(QString(), Qt::FindDirectChildrenOnly);
    for (const ScriptRunWindow *run : runs) {
        if (run->isRunning() && projectFileKey(run->databasePath()) == key)
            return true;
    }
    return false;
}

void MainWindow::runScriptComponent()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const auto found = scriptActionIndex_.constFind(action);
    if (found == scriptActionIndex_.cend() || *found < 0 || *found >= scriptComponents_.size())
        return;
    const ScriptComponentInfo info = scriptComponents_.at(*found);

    // Every box of a run is plain text: names, paths and languages come from the components
    // folder, and a '<' in them is no markup.
    const QString title = tr("Composant");
    TabContext *tab = currentTab();
    if (!tab) {
        showMessageBox(this, QMessageBox::Warning, title, tr("Aucun projet ouvert."),
                       Qt::PlainText);
        return;
    }
    if (tab->dbPath.isEmpty()) {
        showMessageBox(this, QMessageBox::Warning, title,
                       tr("Le projet courant n'a pas de base associée.\n"
                          "Enregistre le projet avant d'exécuter un composant."),
                       Qt::PlainText);
        return;
    }
    const QStringList nodeIds = ComponentUtils::selectedNodeIds(tab->scene);
    const QStringList edgeIds = ComponentUtils::selectedEdgeIds(tab->scene);
    if (nodeIds.isEmpty() && edgeIds.isEmpty()) {
        showMessageBox(this, QMessageBox::Information, title,
                       tr("Aucun nœud ni relation sélectionné — rien à traiter."),
                       Qt::PlainText);
        return;
    }

    QString language = info.language.trimmed().toLower();
    if (language.isEmpty())
        language = QStringLiteral("python");
    // An absolute entry point stays as it is.
    const QString script = QDir(info.folder).filePath(info.entryPoint);
    if (!QFileInfo::exists(script)) {
        showMessageBox(this, QMessageBox::Warning, title, tr("Script introuvable : %1").arg(script),
                       Qt::PlainText);
        return;
    }

    QString program;
    QStringList arguments;
    if (language == QLatin1String("python")) {
        program = ComponentUtils::pythonInterpreter().trimmed();
        arguments << script << QStringLiteral("--db") << tab->dbPath;
        appendIds(arguments, QStringLiteral("--nodes"), nodeIds);
        appendIds(arguments, QStringLiteral("--edges"), edgeIds);
    } else if (language == QLatin1String("pwsh") || language == QLatin1String("powershell")) {
        program = ComponentUtils::powershellInterpreter().trimmed();
        if (program.isEmpty()) {
            showMessageBox(this, QMessageBox::Warning, title,
                           tr("Aucun interpréteur PowerShell configuré.\n\n"
                              "Ouvre la configuration Kalvio et renseigne le chemin de PowerShell."),
                           Qt::PlainText);
            return;
        }
        arguments << QStringLiteral("-NoProfile") << QStringLiteral("-ExecutionPolicy")
                  << QStringLiteral("Bypass") << QStringLiteral("-File") << script
                  << QStringLiteral("-Db") << tab->dbPath;
        appendIds(arguments, QStringLiteral("-Nodes"), nodeIds);
        appendIds(arguments, QStringLiteral("-Edges"), edgeIds);
    } else {
        showMessageBox(this, QMessageBox::Warning, title,
                       tr("Langage de composant inconnu ou non supporté : %1").arg(language),
                       Qt::PlainText);
        return;
    }
    qDebug() << "[COMP]" << "program =" << program;
    qDebug() << "[COMP]" << "args    =" << arguments;

    // The script works on the database: unsaved changes reach it only once saved, and only
    // when the analyst says so. From here on the tab's unsaved changes are those made during
    // the run.
    if (hasUnsavedChanges(tab)) {
        QMessageBox box(QMessageBox::Question, title,
                        tr("L’onglet « %1 » contient des modifications non enregistrées.\n"
                           "Le composant « %2 » lit la base du projet : enregistrer ces modifications "
                           "avant de le lancer ?")
                            .arg(tabWidget_->tabText(tabIndexOf(tab)), info.name),
                        QMessageBox::NoButton, this);
        box.setTextFormat(Qt::PlainText);
        QPushButton *saveAndRun = box.addButton(tr("Enregistrer et lancer"), QMessageBox::AcceptRole);
        QPushButton *cancel = box.addButton(tr("Annuler"), QMessageBox::RejectRole);
        box.setDefaultButton(saveAndRun);
        box.setEscapeButton(cancel);
        DialogSeam::exec(&box);
        // The box ran an event loop: the tab may be gone.
        if (box.clickedButton() != saveAndRun || !tabs_.contains(tab))
            return;
        // Into the database where it is, even outside a folder named like the project.
        QList<SaveNotice> notices;
        const QPointer<GraphScene> scene = tab->scene;
        const QString dbPath = tab->dbPath;
        if (!saveTabInto(tab, dbPath, QFileInfo(dbPath).absolutePath(), notices)) {
            sayAfterSave(notices);
            return;
        }
        refreshSceneItems(tab);
        markTabSaved(tab);
        statusBar()->showMessage(tr("Enregistré : %1").arg(dbPath), 3000);
        sayAfterSave(notices);
        // A box ran an event loop: the tab may be gone, or on another file.
        tab = liveTab(tab, scene);
        if (!tab || projectFileKey(tab->dbPath) != projectFileKey(dbPath))
            return;
        selectAgain(tab->scene, nodeIds, edgeIds);
    }
    auto run = std::make_shared<ScriptRunStart>();
    run->name = info.name;
    run->tab = tab;
    run->scene = tab->scene;
    run->dbPath = tab->dbPath;

    auto *window = new ScriptRunWindow(info.name, language, this);
    window->setDatabasePath(tab->dbPath);
    connect(window, &ScriptRunWindow::runFinished, this, [this, run] { finishScriptRun(*run); });
    window->show();
    window->start(program, arguments, info.folder);
}

void MainWindow::finishScriptRun(const ScriptRunStart &run)
{
    // A closed tab, or one that has moved on to another project, is left alone.
    TabContext *tab = liveTab(run.tab, run.scene);
    if (!tab || projectFileKey(tab->dbPath) != projectFileKey(run.dbPath))
        return;
    // Reloaded through the tab's queue: after what came before, once no task works on the
    // graph and no dialog, menu or drag holds the tab; a reload meanwhile would replace records
    // they are at work on.
    OutsideChange reload;
    reload.kind = OutsideChange::Kind::ScriptReload;
    reload.file = projectFileKey(run.dbPath);
    reload.scriptName = run.name;
    queueOutside(tab, reload);
}

void MainWindow::landReload(TabContext *tab, const OutsideChange &change)
{
    const QPointer<GraphScene> scene = tab->scene;
    if (hasUnsavedChanges(tab)) {
        const bool reload = askYesNo(
            false, tr("Composant"),
            tr("Le composant « %1 » a terminé, mais l’onglet « %2 » a été modifié pendant son "
               "exécution.\n\nRecharger le projet depuis la base pour voir ce que le composant "
               "a écrit ? Les modifications faites entre-temps dans l’onglet seront perdues.")
                .arg(change.scriptName, tabWidget_->tabText(tabIndexOf(tab))),
            true, Qt::PlainText);
        if (!reload) {
            statusBar()->showMessage(tr("Modifications de l’onglet conservées : l’enregistrer "
                                        "écrasera ce que le composant « %1 » a écrit.")
                                         .arg(change.scriptName),
                                     10000);
            return;
        }
        // The question ran an event loop.
        tab = liveTab(tab, scene);
        if (!tab || projectFileKey(tab->dbPath) != change.file)
            return;
    }
    // The selection outlives the reload, for the next component.
    const QStringList nodeIds = ComponentUtils::selectedNodeIds(tab->scene);
    const QStringList edgeIds = ComponentUtils::selectedEdgeIds(tab->scene);
    if (!openInvestigationIntoTab(tab, tab->dbPath))
        return;
    selectAgain(tab->scene, nodeIds, edgeIds);
    statusBar()->showMessage(
        tr("Composant « %1 » terminé : projet rechargé depuis la base.").arg(change.scriptName), 5000);
}
