/*
 * Runs the node layouts on the current tab's graph. A fixed table maps each layout name to its
 * command, and each command hands a layout function to runLayout or runForceLayout. Both runners
 * lay out the selected nodes, or every node when the selection is empty or complete. They write
 * the new positions into the graph, mark the tab changed, move the items on screen and may fit the
 * view. runLayout's progress window cannot be cancelled, while runForceLayout passes a progress
 * callback whose answer can stop the layout before the tab is marked.
 */
#include "mainwindow.h"

#include "components/componentprogressdialog.h"
#include "app/longtaskprogress.h"
#include "model/forcelayouts.h"
#include "model/graphlayouts.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"
#include "canvas/selecteditems.h"
#include "model/structurelayouts.h"

#include <QCoreApplication>
#include <QStatusBar>

#include <memory>

// Built once, on the first call. Each entry holds two texts marked for translation but not yet
// translated, and the slot that runs the layout, in the order listed here.
const QVector<MainWindow::LayoutCommand> &MainWindow::layoutCommands()
{
    static const QVector<LayoutCommand> commands{
        {QT_TR_NOOP("Grille"), QT_TR_NOOP("Grille"), &MainWindow::layoutGrid},
        {QT_TR_NOOP("Zigzag"), QT_TR_NOOP("Zigzag"), &MainWindow::layoutZigzag},
        {QT_TR_NOOP("Cercle"), QT_TR_NOOP("Cercle"), &MainWindow::layoutCircle},
        {QT_TR_NOOP("Aléatoire"), QT_TR_NOOP("Aléatoire"), &MainWindow::layoutRandom},
        {QT_TR_NOOP("Radial (par niveaux)"), QT_TR_NOOP("Radial (par niveaux)"), &MainWindow::layoutRadial},
        {QT_TR_NOOP("Composantes connectées"), QT_TR_NOOP("Composantes connectées"),
         &MainWindow::layoutComponents},
        {QT_TR_NOOP("Force dirigée (rapide)"), QT_TR_NOOP("Force-directed (rapide)"),
         &MainWindow::layoutForceDirected},
        {QT_TR_NOOP("Force dirigée (compacte)"), QT_TR_NOOP("Force dirigée (compacte)"),
         &MainWindow::layoutForceCompact},
        {QT_TR_NOOP("Force dirigée (aérée)"), QT_TR_NOOP("Force dirigée (aérée)"), &MainWindow::layoutForceSpaced},
        {QT_TR_NOOP("Clusters par type (+relax)"), QT_TR_NOOP("Clusters par type (+relax)"),
         &MainWindow::layoutClusterByType},
    };
    return commands;
}

QStringList MainWindow::layoutTargetIds(TabContext *tab) const
{
    if (!tab)
        return {};
    QStringList picked;
    if (tab->scene) {
        for (const NodeItem *item : selectedItemsOfKind<NodeItem>(tab->scene))
            picked.append(item->id());
    }
    // An empty selection and one that covers every node both mean the whole graph. For example, 3
    // nodes selected out of 50 lays out just those 3, while 50 out of 50 uses graphNodeIds.
    if (picked.isEmpty() || picked.size() == tab->graph.nodes.size())
        return graphNodeIds(tab->graph);
    return picked;
}

void MainWindow::runLayout(TabContext *tab, const LayoutFunction &layout, const QString &status,
                           bool fit)
{
    if (!tab)
        return;
    // A large graph takes a second or more to lay out and to move on screen: a window says
    // so until the nodes are in place (nothing to cancel once the positions are written).
    LongTaskProgress window(this, tr("Réorganisation"), false, &tab->graph, layoutProgressDelay());
    // For a large graph the window appears at once; otherwise it waits for the delay.
    if (isLargeGraph(tab->graph))
        window.showNow(tr("Placement des nœuds…"));
    // The layout writes positions into the graph only; the scene items move at showNewPositions.
    layout(tab->graph, layoutTargetIds(tab));
    // Marked before the screen update, since the positions in the graph have already changed.
    markTabChanged(tab);
    // The window's text changes for the second stage, moving the items on screen.
    window.update(tr("Déplacement des nœuds à l’écran…"));
    showNewPositions(tab);
    if (fit)
        fitView();
    if (!status.isEmpty())
        statusBar()->showMessage(status, 2000);
}

void MainWindow::layoutGrid()
{
    runLayout(currentTab(), gridLayout, tr("Layout grille appliqué"), false);
}

void MainWindow::layoutZigzag()
{
    runLayout(currentTab(), zigzagLayout, tr("Disposition en zigzag appliquée"), false);
}

void MainWindow::layoutCircle()
{
    TabContext *tab = currentTab();
    // With fewer than two nodes there is no circle to lay out, so the command does nothing.
    if (!tab || tab->graph.nodes.size() < 2)
        return;
    runLayout(tab, circleLayout, tr("Layout cercle appliqué"), false);
}

void MainWindow::layoutRandom()
{
    runLayout(currentTab(), randomLayout, tr("Layout aléatoire appliqué"), false);
}

void MainWindow::layoutRadial()
{
    runLayout(currentTab(), radialLayout, tr("Layout radial appliqué"), false);
}

void MainWindow::layoutComponents()
{
    runLayout(currentTab(), componentsLayout, tr("Layout par composantes appliqué"), true);
}

void MainWindow::runForceLayout(TabContext *tab, const ForceLayoutFunction &layout,
                                const QString &status, bool fit)
{
    if (!tab)
        return;
    // The targets are read before the window opens, from the selection as it stands.
    const QStringList ids = layoutTargetIds(tab);

    // The layout runs on the GUI thread; once it has lasted the delay, a progress window
    // keeps the window painted and offers Cancel. It is application-modal: the events let
    // through for the Cancel click must not start another command on the graph being laid out.
    auto window = std::make_unique<LongTaskProgress>(this, tr("Réorganisation"), true, &tab->graph,
                                                     layoutProgressDelayMs_,
                                                     QStringLiteral("layoutProgressDialog"));
    // The component progress dialog's helper turns done and total into text, and the window's
    // answer goes back to the layout.
    const LayoutProgress progress = [&](int done, int total) {
        return window->update(ComponentUtils::ComponentProgressDialog::progressText(
            done, total, tr("Calcul de la disposition…"), QString()));
    };

    // A false result means the layout stopped through Cancel, and the tab is then not marked
    // changed.
    const bool completed = layout(tab->graph, ids, progress);
    // The window is closed here, before any status message or screen update.
    window.reset();

    if (!completed) {
        statusBar()->showMessage(tr("Disposition annulée"), 2000);
        return;
    }
    markTabChanged(tab);
    showNewPositions(tab);
    if (fit)
        fitView();
    if (!status.isEmpty())
        statusBar()->showMessage(status, 2000);
}

void MainWindow::layoutForceDirected()
{
    runForceLayout(currentTab(), forceDirectedLayoutDefault, tr("Layout force-directed appliqué"),
                   true);
}

void MainWindow::layoutForceCompact()
{
    runForceLayout(currentTab(), forceDirectedLayoutCompact, tr("Layout force (compact) appliqué"),
                   false);
}

void MainWindow::layoutForceSpaced()
{
    runForceLayout(currentTab(), forceDirectedLayoutSpaced, tr("Layout force (spacé) appliqué"),
                   false);
}

void MainWindow::layoutClusterByType()
{
    runLayout(currentTab(), clusterByTypeLayout, tr("Layout par clusters (type) appliqué"), false);
}

void MainWindow::forceLayout(double repC, double attC, double gravity, double kMul, int iterations)
{
    runForceLayout(
        currentTab(),
        [=](Graph &graph, const QStringList &ids, const LayoutProgress &progress) {
            // repC, attC, gravity, kMul and iterations are passed unchanged. This variant shows no
            // status message and always fits the view.
            return forceDirectedLayout(graph, repC, attC, gravity, kMul, iterations, ids,
                                       progress);
        },
        QString(), true);
}
