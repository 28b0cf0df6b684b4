/*
 * Builds the main window's menu bar and keeps its entries' enabled state in step with the current
 * scene. buildMenus creates each menu, connects its actions to MainWindow slots and keeps, in
 * member pointers, the entries whose state changes later. updateActionStates then enables those
 * entries from a summary of the current scene's selection. A set of pending entries, filled by
 * markPending, overrides that: setEntryEnabled never enables an entry in the set. Context menus
 * built on request are cleared from that set by forgetPendingEntries, and the theme slots apply a
 * palette and keep the exclusive check mark in line.
 */
#include "mainwindow.h"

#include "app/configurationdialog.h"
#include "app/themes.h"
#include "canvas/graphscene.h"
#include "ui/dialogseam.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace {

// Plain entry without a shortcut; the three overloads all return the action so the caller can
// connect it or keep it in a member.
QAction *addEntry(QMenu *menu, const QString &text)
{
    return menu->addAction(text);
}

// The context defaults to WindowShortcut, so the key fires only while this window is active;
// callers pass ApplicationShortcut to have it fire from any window of the application.
QAction *addEntry(QMenu *menu, const QString &text, const QKeySequence &shortcut,
                  Qt::ShortcutContext context = Qt::WindowShortcut)
{
    QAction *action = menu->addAction(text);
    action->setShortcut(shortcut);
    action->setShortcutContext(context);
    return action;
}

// A standard key may stand for several sequences on a platform, which is why setShortcuts is used
// here rather than setShortcut.
QAction *addEntry(QMenu *menu, const QString &text, QKeySequence::StandardKey key,
                  Qt::ShortcutContext context = Qt::WindowShortcut)
{
    QAction *action = menu->addAction(text);
    action->setShortcuts(key);
    action->setShortcutContext(context);
    return action;
}

// qobject_cast yields null when the running instance is not a QApplication; the theme functions
// receive that pointer as is.
QApplication *application()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

} // namespace

// Records the action as pending and greys it; from then on setEntryEnabled cannot turn it back on.
// Marking twice is harmless, since the set keeps each entry once.
QAction *MainWindow::markPending(QAction *action)
{
    pendingEntries_.insert(action);
    action->setEnabled(false);
    return action;
}

// Same rule for a whole submenu: a pending menu stays disabled even when the scene would allow it.
QMenu *MainWindow::markPending(QMenu *menu)
{
    pendingEntries_.insert(menu);
    menu->setEnabled(false);
    return menu;
}

void MainWindow::forgetPendingEntries(QMenu *menu)
{
    // A context menu is built at each request: once it is gone, the address of one of its
    // entries may come back as another object.
    pendingEntries_.remove(menu);
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        pendingEntries_.remove(action);
        // Recurses into submenus so that nested entries leave the set too, not only the top level.
        if (QMenu *sub = action->menu())
            forgetPendingEntries(sub);
    }
}

void MainWindow::setEntryEnabled(QObject *entry, bool on)
{
    // A null entry is ignored, so callers may pass member pointers that are not built.
    if (!entry)
        return;
    // The pending set wins: asking to enable a pending entry gives false, whereas asking to
    // disable one is always obeyed.
    on = on && !pendingEntries_.contains(entry);
    // An entry that is neither a QAction nor a QMenu is left untouched.
    if (auto *action = qobject_cast<QAction *>(entry))
        action->setEnabled(on);
    else if (auto *menu = qobject_cast<QMenu *>(entry))
        menu->setEnabled(on);
}

// Every separation entry goes to the same slot; the factor kept in the action's data is what tells
// them apart, for example 2.0 for "Fort".
QAction *MainWindow::addMultiEdgeSepAction(QMenu *menu, const QString &text, double factor)
{
    QAction *action = menu->addAction(text);
    action->setData(factor);
    connect(action, &QAction::triggered, this, &MainWindow::setMultiEdgeSepFromAction);
    return action;
}

void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();

    // "&Fichier"
    QMenu *file = bar->addMenu(tr("&Fichier"));
    connect(addEntry(file, tr("&Ouvrir…"), QKeySequence::Open), &QAction::triggered, this,
            &MainWindow::openProject);
    // Created directly, owned by the window, and kept in a member so the project commands can
    // enable it once a tab has a project.
    saveAction_ = new QAction(tr("&Enregistrer"), this);
    saveAction_->setShortcuts(QKeySequence::Save);
    file->addAction(saveAction_);
    // Disabled until a project is loaded or saved; loading and saving enable it again.
    saveAction_->setEnabled(false);
    connect(saveAction_, &QAction::triggered, this, &MainWindow::saveProject);
    saveAsAction_ = new QAction(tr("Enregistrer &sous…"), this);
    saveAsAction_->setShortcuts(QKeySequence::SaveAs);
    file->addAction(saveAsAction_);
    connect(saveAsAction_, &QAction::triggered, this, &MainWindow::saveProjectAs);
    file->addSeparator();
    QMenu *import = file->addMenu(tr("Import"));
    connect(addEntry(import, tr("Importer &Nœuds CSV…")), &QAction::triggered, this,
            &MainWindow::importNodes);
    connect(addEntry(import, tr("Importer &Relations CSV…")), &QAction::triggered, this,
            &MainWindow::importEdges);
    file->addSeparator();
    QMenu *exportMenu = file->addMenu(tr("Export"));
    connect(addEntry(exportMenu, tr("Exporter Nœuds CSV…")), &QAction::triggered, this,
            &MainWindow::exportNodesCSV);
    connect(addEntry(exportMenu, tr("Exporter Relations CSV…")), &QAction::triggered, this,
            &MainWindow::exportEdgesCSV);
    file->addSeparator();
    connect(addEntry(file, tr("Configuration")), &QAction::triggered, this,
            &MainWindow::openKalvioConfiguration);
    file->addSeparator();
    connect(addEntry(file, tr("Nouvel onglet"), QKeySequence(QStringLiteral("Ctrl+T"))),
            &QAction::triggered, this, &MainWindow::addNewTab);
    connect(addEntry(file, tr("&Quitter"), QKeySequence::Quit), &QAction::triggered, this,
            &QWidget::close);

    // "&Edition"
    QMenu *edit = bar->addMenu(tr("&Edition"));
    // ApplicationShortcut: Ctrl+N still creates a node while another top-level window of the
    // application has focus.
    connect(addEntry(edit, tr("Créer un nœud…"), QKeySequence(Qt::CTRL | Qt::Key_N),
                     Qt::ApplicationShortcut),
            &QAction::triggered, this, &MainWindow::createNodeFromMenu);
    editNodeAction_ = addEntry(edit, tr("Éditer un nœud…"),
                               QKeySequence(QStringLiteral("Ctrl+E")),
                               Qt::ApplicationShortcut);
    connect(editNodeAction_, &QAction::triggered, this, &MainWindow::editSelectedNode);
    deleteNodesAction_ = addEntry(edit, tr("Supprimer les nœuds sélectionnés"),
                                  QKeySequence(Qt::CTRL | Qt::Key_D),
                                  Qt::ApplicationShortcut);
    connect(deleteNodesAction_, &QAction::triggered, this, &MainWindow::deleteSelectedNodes);
    edit->addSeparator();
    // No context is passed, so the two relation shortcuts keep the WindowShortcut default.
    edgeFromFirstAction_ = addEntry(edit, tr("Créer relation(s) du premier cliqué → autres…"),
                                    QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    connect(edgeFromFirstAction_, &QAction::triggered, this, &MainWindow::createEdgeFromSelection);
    edgeFromLastAction_ = addEntry(edit, tr("Créer relation(s) du dernier cliqué → autres…"),
                                   QKeySequence(QStringLiteral("Ctrl+Shift+T")));
    connect(edgeFromLastAction_, &QAction::triggered, this, &MainWindow::createEdgeToSelection);
    editEdgeAction_ = addEntry(edit, tr("Éditer une relation…"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                               Qt::ApplicationShortcut);
    connect(editEdgeAction_, &QAction::triggered, this, &MainWindow::editSelectedEdge);
    deleteEdgesAction_ = addEntry(edit, tr("Supprimer les relations sélectionnées"),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
                                  Qt::ApplicationShortcut);
    connect(deleteEdgesAction_, &QAction::triggered, this, &MainWindow::deleteSelectedEdges);
    edit->addSeparator();
    connect(addEntry(edit, tr("Ajouter une image d’arrière-plan…"),
                     QKeySequence(Qt::CTRL | Qt::Key_I), Qt::ApplicationShortcut),
            &QAction::triggered, this, &MainWindow::importBackgroundImageAtViewCenter);
    editMapAction_ = addEntry(edit, tr("Éditer une image d'arrière-plan…"));
    connect(editMapAction_, &QAction::triggered, this, &MainWindow::editSelectedMap);
    deleteMapsAction_ = addEntry(edit, tr("Supprimer les images d’arrière-plan sélectionnées"));
    connect(deleteMapsAction_, &QAction::triggered, this, &MainWindow::deleteSelectedMaps);

    // "&Affichage"
    QMenu *display = bar->addMenu(tr("&Affichage"));
    // WindowShortcut is passed explicitly, although it matches the default.
    selectAllAction_ = addEntry(display, tr("Sélectionner tout"), QKeySequence::SelectAll,
                                Qt::WindowShortcut);
    connect(selectAllAction_, &QAction::triggered, this, &MainWindow::selectAllItems);
    selectNodesAction_ = addEntry(display, tr("Sélectionner les nœuds"));
    connect(selectNodesAction_, &QAction::triggered, this, &MainWindow::selectOnlyNodes);
    display->addSeparator();
    reorganiseMenu_ = display->addMenu(tr("Réorganiser"));
    // One entry per layout command; the text is translated at run time and the slot is taken from
    // the table.
    for (const LayoutCommand &layout : layoutCommands())
        connect(reorganiseMenu_->addAction(tr(layout.menuText)), &QAction::triggered, this, layout.slot);
    display->addSeparator();
    fitAction_ = addEntry(display, tr("Ajuster la vue (Fit)"));
    connect(fitAction_, &QAction::triggered, this, &MainWindow::fitView);
    multiEdgeSepMenu_ = display->addMenu(tr("Séparation multi-liens"));
    // The four factors run from 0.1 to 3.0; "Normal" at 1.0 is the middle choice.
    addMultiEdgeSepAction(multiEdgeSepMenu_, tr("Très faible (×0.1)"), 0.1);
    addMultiEdgeSepAction(multiEdgeSepMenu_, tr("Normal (×1.0)"), 1.0);
    addMultiEdgeSepAction(multiEdgeSepMenu_, tr("Fort (×2)"), 2.0);
    addMultiEdgeSepAction(multiEdgeSepMenu_, tr("Très fort (×3)"), 3.0);
    display->addSeparator();
    reloadAction_ = addEntry(display, tr("Recharger"), QKeySequence(Qt::Key_F5),
                             Qt::ApplicationShortcut);
    // Disabled until a tab holds a project; loading or saving a project enables it through
    // setEntryEnabled, which still respects the pending set.
    reloadAction_->setEnabled(false);
    connect(reloadAction_, &QAction::triggered, this, &MainWindow::reloadCurrentTab);

    // "&Outils"
    QMenu *tools = bar->addMenu(tr("&Outils"));
    connect(addEntry(tools, tr("Filtres simples")), &QAction::triggered, this,
            &MainWindow::openSimpleFilters);
    dataVizMenu_ = tools->addMenu(tr("Visualisation des données"));
    for (const MenuCommand &chart : dataVisualisationCommands())
        connect(addEntry(dataVizMenu_, tr(chart.text)), &QAction::triggered, this, chart.slot);
    componentsMenu_ = tools->addMenu(tr("Composants"));
    addComponentMenus(componentsMenu_);
    QMenu *location = componentsMenu_->addMenu(tr("Localisation"));
    connect(addEntry(location, tr("OpenStreetMap")), &QAction::triggered, this,
            &MainWindow::openComponentOpenStreetMap);
    QMenu *ai = componentsMenu_->addMenu(tr("IA"));
    chatAiAction_ = addEntry(ai, tr("Chat IA..."));
    connect(chatAiAction_, &QAction::triggered, this, &MainWindow::onOpenAiChat);
    // "Localisation" and "IA" wait with their entries, rather than opening on greyed ones
    // alone (the family submenus above always open, to show what is coming).
    for (QMenu *menu : {location, ai}) {
        const QList<QAction *> entries = menu->actions();
        // std::all_of is true on an empty list, so a submenu with no entries is marked pending as
        // well as one whose entries are all pending.
        if (std::all_of(entries.cbegin(), entries.cend(), [this](QAction *a) { return isPendingEntry(a); }))
            markPending(menu);
    }
    componentsMenu_->addSeparator();
    scriptComponentsMenu_ = componentsMenu_->addMenu(tr("Composants Python/Powershell"));
    rebuildScriptComponentsMenu();
    tools->addSeparator();
    anonymiseAction_ = addEntry(tools, tr("Anonymisation"));
    connect(anonymiseAction_, &QAction::triggered, this, &MainWindow::anonymiseGraph);
    statsMenu_ = tools->addMenu(tr("Statistiques"));
    for (const MenuCommand &statistic : statisticsCommands())
        connect(addEntry(statsMenu_, tr(statistic.text)), &QAction::triggered, this, statistic.slot);
    dataQualityMenu_ = tools->addMenu(tr("Qualité des données"));
    connect(addEntry(dataQualityMenu_, tr("Analyser…")), &QAction::triggered, this,
            &MainWindow::showDataQualityDialog);
    tools->addSeparator();
    exposeApiAction_ = addEntry(tools, tr("Exposer l’API…"));
    connect(exposeApiAction_, &QAction::triggered, this, &MainWindow::startApiServer);
    stopApiAction_ = addEntry(tools, tr("Stopper l’API"));
    // Disabled at creation; nothing in this function enables it.
    stopApiAction_->setEnabled(false);
    connect(stopApiAction_, &QAction::triggered, this, &MainWindow::stopApiServer);

    // Window-level actions: their shortcuts work wherever the focus is in the window.
    auto *paste = new QAction(tr("Coller"), this);
    paste->setObjectName(QStringLiteral("pasteNodeAction"));
    paste->setShortcuts(QKeySequence::Paste);
    connect(paste, &QAction::triggered, this, &MainWindow::pasteNodeFromClipboard);
    addAction(paste);
    auto *copy = new QAction(tr("Copier"), this);
    copy->setObjectName(QStringLiteral("copyNodeAction"));
    copy->setShortcuts(QKeySequence::Copy);
    // Copy fires from any window of the application, while paste keeps the WindowShortcut default.
    copy->setShortcutContext(Qt::ApplicationShortcut);
    connect(copy, &QAction::triggered, this, &MainWindow::copyNodeToClipboard);
    addAction(copy);

    // "&Thème": neon is what start-up applied.
    QMenu *theme = bar->addMenu(tr("&Thème"));
    auto *themes = new QActionGroup(this);
    // Exclusive: checking one theme unchecks the other two.
    themes->setExclusive(true);
    darkThemeAction_ = theme->addAction(tr("Sombre"));
    lightThemeAction_ = theme->addAction(tr("Clair"));
    neonThemeAction_ = theme->addAction(tr("Saturé (néon)"));
    for (QAction *action : {darkThemeAction_, lightThemeAction_, neonThemeAction_}) {
        action->setCheckable(true);
        themes->addAction(action);
    }
    neonThemeAction_->setChecked(true);
    connect(darkThemeAction_, &QAction::triggered, this, &MainWindow::selectDarkTheme);
    connect(lightThemeAction_, &QAction::triggered, this, &MainWindow::selectLightTheme);
    connect(neonThemeAction_, &QAction::triggered, this, &MainWindow::selectNeonTheme);

    // Created disabled; the scene's content decides from here on.
    for (QObject *entry : std::initializer_list<QObject *>{
             selectAllAction_, selectNodesAction_, reorganiseMenu_, fitAction_, multiEdgeSepMenu_,
             statsMenu_, dataQualityMenu_})
        setEntryEnabled(entry, false);

    // The entries above were forced off; this first pass brings them in line with whatever the
    // current scene already holds.
    updateActionStates();
}

void MainWindow::updateActionStates()
{
    GraphScene *scene = currentScene();
    const SceneSelectionSummary s = summarizeSceneSelection(scene);
    // any also requires a scene, so with no current tab every entry in the last group is disabled.
    const bool any = scene && (s.hasNodes || s.hasEdges || s.hasMaps);

    // A relation goes from one clicked node to the others, so it needs at least two: with 3
    // selected nodes the entry is enabled, with 1 it is not.
    setEntryEnabled(edgeFromFirstAction_, s.selectedNodes > 1);
    setEntryEnabled(edgeFromLastAction_, s.selectedNodes > 1);
    setEntryEnabled(deleteNodesAction_, s.selectedNodes > 0);
    setEntryEnabled(deleteEdgesAction_, s.selectedEdges > 0);
    setEntryEnabled(deleteMapsAction_, s.selectedMaps > 0);
    setEntryEnabled(editNodeAction_, s.selectedNodes > 0);
    setEntryEnabled(editEdgeAction_, s.selectedEdges > 0);
    setEntryEnabled(editMapAction_, s.selectedMaps > 0);
    setEntryEnabled(selectNodesAction_, s.hasNodes);
    setEntryEnabled(reorganiseMenu_, s.hasNodes);
    setEntryEnabled(multiEdgeSepMenu_, s.hasEdges);
    // anonymiseAction_ is enabled only from this group; buildMenus did not force it off first.
    for (QObject *entry : std::initializer_list<QObject *>{
             selectAllAction_, fitAction_, anonymiseAction_, statsMenu_, dataQualityMenu_})
        setEntryEnabled(entry, any);
}

// ---- Themes and configuration --------------------------------------------------------------

void MainWindow::selectDarkTheme()
{
    // The dark and light slots share applyFusionTheme and differ only by the flag: true here,
    // false for light.
    applyFusionTheme(application(), true);
    // Setting the check mark here keeps the menu right when the slot is called other than from its
    // own entry.
    darkThemeAction_->setChecked(true);
}

void MainWindow::selectLightTheme()
{
    applyFusionTheme(application(), false);
    lightThemeAction_->setChecked(true);
}

void MainWindow::selectNeonTheme()
{
    applyNeonTheme(application());
    neonThemeAction_->setChecked(true);
}

void MainWindow::openKalvioConfiguration()
{
    // The dialog lives on the stack, so it is destroyed when this slot returns after
    // DialogSeam::exec.
    ConfigurationDialog dialog(this);
    DialogSeam::exec(&dialog);
}
