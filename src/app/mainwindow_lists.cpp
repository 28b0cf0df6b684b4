#include "mainwindow.h"

#include "editing/edgeslistdialog.h"
#include "editing/mediaslistdialog.h"
#include "editing/nodeslistdialog.h"

// The list windows of a tab. Each holds the tab's graph and scene: it is registered with the
// tab so that closing the tab closes it, and everything it asks of the window is bound to
// that tab rather than to whichever tab is current when it asks.

void MainWindow::showTabList(TabContext *tab, QDialog *list)
{
    list->setAttribute(Qt::WA_DeleteOnClose);
    registerTabDialog(tab, list);
    if (auto *graphList = qobject_cast<GraphListDialog *>(list)) {
        connect(graphList, &GraphListDialog::graphChanged, this, [this, tab] {
            if (tabs_.contains(tab))
                connectSceneItems(tab);
        });
        connect(graphList, &GraphListDialog::graphEdited, this, [this, tab] {
            if (tabs_.contains(tab))
                markTabChanged(tab);
        });
    }
    list->show();
}

QDialog *MainWindow::openNodesList(TabContext *tab)
{
    if (!tab)
        tab = currentTab();
    if (!tab || !tab->scene)
        return nullptr;
    auto *list = new NodesListDialog(&tab->graph, tab->scene, this);
    connect(list, &NodesListDialog::requestDeleteNodes, this,
            [this, tab](const QStringList &ids) { deleteNodesByIdsInTab(tab, ids); });
    showTabList(tab, list);
    return list;
}

QDialog *MainWindow::openEdgesList(TabContext *tab)
{
    if (!tab)
        tab = currentTab();
    if (!tab || !tab->scene)
        return nullptr;
    auto *list = new EdgesListDialog(&tab->graph, tab->scene, this);
    connect(list, &EdgesListDialog::requestDeleteEdges, this,
            [this, tab](const QStringList &ids) { deleteEdgesByIdsInTab(tab, ids); });
    showTabList(tab, list);
    return list;
}

QDialog *MainWindow::openMediasList(TabContext *tab)
{
    if (!tab)
        tab = currentTab();
    if (!tab || !tab->scene)
        return nullptr;
    auto *list = new MediasListDialog(&tab->graph, tab->scene, this);
    showTabList(tab, list);
    return list;
}

void MainWindow::openSearchResults(SearchWidget::Scope scope, SearchWidget::Field field,
                                   const QString &query)
{
    QDialog *list = scope == SearchWidget::ScopeRelations ? openEdgesList() : openNodesList();
    if (auto *graphList = qobject_cast<GraphListDialog *>(list))
        graphList->applyFilter(query.trimmed(), int(field));
}
