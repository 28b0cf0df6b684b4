/*
 * Handles menu and scene requests about group nodes in the current tab. These add nodes to a
 * group, expand, collapse or dissolve one, open it in a new tab, and list its nodes or relations.
 * Each request first finds the group through tabWithGroup, which answers only for the current tab
 * and only when the id names a node marked as a group. Graph changes go through the model's group
 * operations. showChanges then receives the ids the operation touched, gathered before the change
 * wherever the change would alter them.
 */
#include "mainwindow.h"

#include "canvas/graphscene.h"
#include "canvas/graphview.h"
#include "canvas/nodeitem.h"
#include "ui/dialogseam.h"
#include "editing/edgeslistdialog.h"
#include "model/groupoperations.h"
#include "editing/nodeslistdialog.h"

#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>

namespace {

// A group as its titles name it: its label as stored, or its id when the label is empty.
QString groupName(const Node &group)
{
    return group.label.isEmpty() ? group.id : group.label;
}

// The group and the members it lists.
QSet<QString> groupWithMembers(const Graph &graph, const QString &groupId)
{
    // value() on a missing id gives a default node with no members, so an unknown group yields a
    // set holding just its own id.
    const QStringList members = graph.nodes.value(groupId).groupMembers;
    QSet<QString> ids(members.cbegin(), members.cend());
    ids.insert(groupId);
    return ids;
}

} // namespace

TabContext *MainWindow::tabWithGroup(const QString &groupId) const
{
    TabContext *tab = currentTab();
    if (!tab)
        return nullptr;
    const auto it = tab->graph.nodes.constFind(groupId);
    // Null for an id that is absent from the current tab or that names a plain node, so callers
    // need no further check.
    return it != tab->graph.nodes.cend() && it->isGroup ? tab : nullptr;
}

QSet<QString> MainWindow::groupMoveTouched(const Graph &graph, const QStringList &ids, const QString &groupId)
{
    QSet<QString> touched(ids.cbegin(), ids.cend());
    touched.insert(groupId);
    // The nodes' current parent groups join the set so that showChanges also refreshes the groups
    // they leave. For example, moving a and b from g1 into g2 touches a, b, g1 and g2.
    for (const QString &id : ids) {
        const auto it = graph.nodes.constFind(id);
        if (it != graph.nodes.cend() && !it->parentGroup.isEmpty())
            touched.insert(it->parentGroup);
    }
    return touched;
}

void MainWindow::addNodesToGroup(TabContext *tab, const QStringList &ids, const QString &groupId)
{
    if (!tab || !tabs_.contains(tab))
        return;
    // Gathered before the move, while parentGroup still names the old groups.
    const QSet<QString> touched = groupMoveTouched(tab->graph, ids, groupId);
    ::addNodesToGroup(tab->graph, ids, groupId);
    showChanges(tab, groupChange(tab->graph, touched));
}

void MainWindow::onAddNodesToGroupRequested(const QStringList &nodeIds, const QString &groupId)
{
    TabContext *tab = currentTab();
    if (!tab)
        return;
    addNodesToGroup(tab, nodeIds, groupId);
    // The scene is looked up again here, and the group's item, if one exists, becomes the only
    // selection.
    if (GraphScene *scene = currentScene()) {
        if (NodeItem *item = scene->nodeItem(groupId)) {
            scene->clearSelection();
            item->setSelected(true);
        }
    }
    // Every id of the request counts, added or not.
    statusBar()->showMessage(tr("%1 nœud(s) ajouté(s) au groupe").arg(nodeIds.size()), 2000);
}

void MainWindow::onRequestExpandGroup(const QString &gid)
{
    TabContext *tab = tabWithGroup(gid);
    // A false result from expandGroup leaves the scene untouched; the same holds for collapseGroup
    // below.
    if (tab && expandGroup(tab->graph, gid))
        showChanges(tab, groupChange(tab->graph, groupWithMembers(tab->graph, gid)));
}

void MainWindow::onRequestCollapseGroup(const QString &gid)
{
    TabContext *tab = tabWithGroup(gid);
    if (tab && collapseGroup(tab->graph, gid))
        showChanges(tab, groupChange(tab->graph, groupWithMembers(tab->graph, gid)));
}

void MainWindow::onRequestUngroup(const QString &groupId)
{
    TabContext *tab = tabWithGroup(groupId);
    if (!tab)
        return;
    QMessageBox box(QMessageBox::Question, tr("Confirmation de dégrouper"),
                    tr("Vous vous apprêtez à supprimer toutes les relations associées à ce groupe "
                       "ainsi que les médias et attributs.\n\nCette action est irreversible.\n\n"
                       "Confirmez-vous ce choix ?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    // The box ran an event loop: the tab may have closed meanwhile.
    if (DialogSeam::exec(&box) != QMessageBox::Yes || !tabs_.contains(tab))
        return;
    // Taken before dissolveGroup runs, so the set reflects the group and its members as they were.
    const QSet<QString> touched = groupWithMembers(tab->graph, groupId);
    if (!dissolveGroup(tab->graph, groupId))
        return;
    showChanges(tab, groupChange(tab->graph, touched));
    statusBar()->showMessage(tr("Groupe dégrouppé"), 2000);
}

void MainWindow::onRequestOpenGroupTab(const QString &groupId)
{
    TabContext *source = tabWithGroup(groupId);
    if (!source)
        return;
    // A copy of the group node, taken before the new tab is created, gives the tab's title.
    const Node group = source->graph.nodes.value(groupId);
    Graph part = groupSubgraph(source->graph, groupId);

    TabContext *target = tabAt(createTab(tr("Groupe %1").arg(groupName(group))));
    // createTab gives an index. When tabAt finds no tab there, the subgraph is dropped and nothing
    // opens.
    if (!target)
        return;
    // Moved in before connectSceneItems builds the new tab's items from it.
    target->graph = std::move(part);
    connectSceneItems(target);
    tabWidget_->setCurrentWidget(target->view);
}

void MainWindow::onRequestListGroupNodes(const QString &groupId)
{
    TabContext *tab = tabWithGroup(groupId);
    if (!tab)
        return;
    const Node group = tab->graph.nodes.value(groupId);
    // When openNodesList returns null, because the tab has no scene, the cast fails and no list is
    // shown.
    if (auto *list = qobject_cast<NodesListDialog *>(openNodesList(tab))) {
        list->setWindowTitle(tr("Nœuds du groupe %1").arg(groupName(group)));
        // The restriction uses the group's member list, which does not contain the group's own id.
        list->setRestrictIds(group.groupMembers);
    }
}

void MainWindow::onRequestListGroupEdges(const QString &groupId)
{
    TabContext *tab = tabWithGroup(groupId);
    if (!tab)
        return;
    const Node group = tab->graph.nodes.value(groupId);
    if (auto *list = qobject_cast<EdgesListDialog *>(openEdgesList(tab))) {
        list->setWindowTitle(tr("Relations du groupe %1").arg(groupName(group)));
        // The relations window is restricted by the same member ids as the nodes window.
        list->setRestrictIds(group.groupMembers);
    }
}
