#include "mainwindow.h"

#include "canvas/forcelayouts.h"
#include "canvas/graphlayouts.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"
#include "canvas/structurelayouts.h"

#include <QStatusBar>

QStringList MainWindow::layoutTargetIds(TabContext *tab) const
{
    if (!tab)
        return {};
    QStringList picked;
    if (tab->scene) {
        const QList<QGraphicsItem *> selected = tab->scene->selectedItems();
        for (QGraphicsItem *item : selected) {
            if (item->type() == NodeItem::Type)
                picked.append(static_cast<NodeItem *>(item)->id());
        }
    }
    if (picked.isEmpty() || picked.size() == tab->graph.nodes.size())
        return graphNodeIds(tab->graph);
    return picked;
}

void MainWindow::runLayout(TabContext *tab, const LayoutFunction &layout, const QString &status,
                           bool fit)
{
    if (!tab)
        return;
    layout(tab->graph, layoutTargetIds(tab));
    connectSceneItems(tab);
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
    runLayout(currentTab(), zigzagLayout, tr("Layout zigzag appliqué"), false);
}

void MainWindow::layoutCircle()
{
    TabContext *tab = currentTab();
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

void MainWindow::layoutForceDirected()
{
    runLayout(
        currentTab(),
        [](Graph &graph, const QStringList &ids) { forceDirectedLayoutDefault(graph, ids); },
        tr("Layout force-directed appliqué"), true);
}

void MainWindow::layoutForceCompact()
{
    runLayout(
        currentTab(),
        [](Graph &graph, const QStringList &ids) { forceDirectedLayoutCompact(graph, ids); },
        tr("Layout force (compact) appliqué"), false);
}

void MainWindow::layoutForceSpaced()
{
    runLayout(
        currentTab(),
        [](Graph &graph, const QStringList &ids) { forceDirectedLayoutSpaced(graph, ids); },
        tr("Layout force (spacé) appliqué"), false);
}

void MainWindow::layoutClusterByType()
{
    runLayout(currentTab(), clusterByTypeLayout, tr("Layout par clusters (type) appliqué"), false);
}

void MainWindow::forceLayout(double repC, double attC, double gravity, double kMul, int iterations)
{
    runLayout(
        currentTab(),
        [=](Graph &graph, const QStringList &ids) {
            forceDirectedLayout(graph, repC, attC, gravity, kMul, iterations, ids);
        },
        QString(), true);
}
