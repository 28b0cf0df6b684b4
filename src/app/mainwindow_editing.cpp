/*
 * Carries out the analyst's edits on the current tab's graph: creating, editing, cloning, copying,
 * pasting and deleting nodes, creating, editing and deleting relations, and opening the type
 * visibility dialogs. Most commands change the tab's Graph record first, then pass the touched
 * node and relation ids to showChanges so the scene redraws just those. A dialog runs its own
 * event loop, so after one returns the code checks that tabs_ still holds the tab and looks items
 * up again by id. Editor results are merged against the record as it stood when the editor opened
 * (before, unchanged, result), so outside changes that arrived meanwhile are kept.
 */
#include "mainwindow.h"

#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/graphview.h"
#include "canvas/nodeitem.h"
#include "canvas/selecteditems.h"
#include "ui/dialogseam.h"
#include "ui/messagebox.h"
#include "editing/edgeeditdialog.h"
#include "editing/edgetypesdialog.h"
#include "editing/nodeeditdialog.h"
#include "editing/nodetypesdialog.h"
#include "model/editmerge.h"
#include "model/graphoperations.h"
#include "model/nodeclipboard.h"
#include "model/recordids.h"
#include "model/rowids.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QSet>
#include <QStatusBar>

#include <algorithm>

namespace {

// Selects the node's item alone, when it has one. Looked up by id: the update before this
// replaced the node's item.
void selectNodeAlone(GraphScene *scene, const QString &id)
{
    // A tab without a scene gets no selection change.
    if (!scene)
        return;
    // When the node has no item, the current selection is left as it is rather than cleared.
    if (NodeItem *item = scene->nodeItem(id)) {
        scene->clearSelection();
        item->setSelected(true);
    }
}

} // namespace

// Falls back to the scene origin when there is no tab or view.
QPointF MainWindow::visibleCentre(const TabContext *tab)
{
    if (!tab || !tab->view)
        return QPointF(0, 0);
    const QWidget *viewport = tab->view->viewport();
    // The viewport rectangle maps to a polygon because the view may be scaled or rotated; its
    // bounding box centre is used. For an unscaled 800×600 viewport showing scene x 100–900, y
    // 0–600, the result is (500, 300).
    const QPolygonF area = tab->view->mapToScene(QRect(0, 0, viewport->width(), viewport->height()));
    return area.boundingRect().center();
}

// Returns true only when Yes is pressed; No, Escape or closing the box give false.
bool MainWindow::askYesNo(bool warning, const QString &title, const QString &text, bool defaultNo,
                          Qt::TextFormat format)
{
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Question, title, text,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(format);
    // Makes No the default so Enter does not confirm; otherwise the box picks its own default
    // button.
    if (defaultNo)
        box.setDefaultButton(QMessageBox::No);
    return DialogSeam::exec(&box) == QMessageBox::Yes;
}

// ---- Nodes ---------------------------------------------------------------------------------

void MainWindow::createNodeFromMenu()
{
    // The new node goes at the centre of what the view currently shows.
    if (TabContext *tab = currentTab())
        createNodeAt(tab, visibleCentre(tab));
}

void MainWindow::editSelectedNode()
{
    TabContext *tab = currentTab();
    GraphScene *scene = currentScene();
    if (!tab || !scene)
        return;
    // Only the first selected node is edited, even when several are selected.
    const NodeItem *item = firstSelectedOfKind<NodeItem>(scene);
    if (!item)
        return;
    const QString id = item->id();

    // The record, which its item shows unless outside changes wait to be drawn; its rows are known
    // by their identities.
    if (const auto stored = tab->graph.nodes.find(id); stored != tab->graph.nodes.end())
        giveRowIdentities(*stored);
    // Falls back to the item's own node when the graph has no record for the id.
    const Node before = tab->graph.nodes.value(id, item->node());
    NodeEditDialog dialog(before, this);
    // A cancelled dialog changes nothing.
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return;
    // What came from outside while the editor was open goes in first; what the analyst changed is
    // written over it, and it stays on the rest. A node deleted meanwhile stays deleted. This
    // command never moves a node nor changes its anchoring: both stay as stored.
    const Node unchanged = dialog.unchanged;
    const Node result = dialog.node;
    // Short-circuits when the tab was closed while the dialog ran. The lambda takes everything by
    // value, and its empty return means success while a text means the node is gone.
    const bool written = tabs_.contains(tab) && writeEditAfterHeld(tab, [id, before, unchanged, result](Graph &graph) {
        const auto stored = graph.nodes.find(id);
        if (stored == graph.nodes.end())
            return GraphScene::nodeGoneText(before);
        // Position and anchoring are saved before the merge and put back after it, so the editor
        // cannot change them.
        const QPointF pos = stored->pos;
        const bool anchored = stored->anchored;
        applyNodeEdit(*stored, before, unchanged, result);
        stored->pos = pos;
        stored->anchored = anchored;
        return QString();
    });
    // No redraw, selection or message when the write did not take place.
    if (!written)
        return;

    // Redraws the one node; the relation set is empty because an edit does not add or remove
    // relations.
    showChanges(tab, {{id}, {}});
    selectNodeAlone(tab->scene, id);
    statusBar()->showMessage(tr("Nœud modifié"), 1500);
}

void MainWindow::deleteSelectedNodes()
{
    TabContext *tab = currentTab();
    GraphScene *scene = currentScene();
    if (!tab || !scene)
        return;
    // From the selection rather than from every node: a few among 100,000.
    QSet<QString> ids;
    // Selected items whose id is no longer in the graph are left out.
    for (const NodeItem *item : selectedItemsOfKind<NodeItem>(scene)) {
        if (tab->graph.nodes.contains(item->id()))
            ids.insert(item->id());
    }
    if (ids.isEmpty())
        return;

    // Found once, counted for the question and removed by id after it.
    const QSet<QString> touching = touchingEdgeIds(tab->graph, ids);
    // edges picks the question: with relations it names both counts, without it says none are
    // linked.
    const int edges = int(touching.size());
    const QString text =
        edges > 0 ? tr("Supprimer %1 nœud(s) sélectionné(s) et leurs %2 relation(s) liée(s) ?")
                        .arg(ids.size())
                        .arg(edges)
                  : tr("Supprimer %1 nœud(s) sélectionné(s) (aucune relation liée). Continuer ?")
                        .arg(ids.size());
    // Warning box with No as the default.
    if (!askYesNo(true, tr("Supprimer nœuds"), text, true))
        return;

    // Cleared before removal so no selected item is left for a node about to go.
    scene->clearSelection();
    // Taken while the nodes and their relations are still in the graph, since it describes what is
    // about to be removed.
    const SceneChange change = nodeDeletionChange(tab->graph, ids);
    // Passing touching avoids searching the relations a second time.
    removeNodesAndTheirEdges(tab->graph, ids, touching);
    showChanges(tab, change);
    statusBar()->showMessage(tr("Suppression effectuée"), 2000);
}

void MainWindow::onDeleteNodeRequested(const QString &id)
{
    TabContext *tab = currentTab();
    if (!tab || !tab->graph.nodes.contains(id))
        return;
    const QSet<QString> ids{id};
    const int edges = countTouchingEdges(tab->graph, ids);
    // A blank label falls back to the id, so the question always names the node.
    QString name = tab->graph.nodes.value(id).label.trimmed();
    if (name.isEmpty())
        name = id;

    const QString text =
        edges > 0 ? tr("Supprimer le nœud « %1 » et ses %2 relation(s) liée(s) ?").arg(name, QString::number(edges))
                  : tr("Supprimer le nœud « %1 » (aucune relation liée). Continuer ?").arg(name);
    if (!askYesNo(true, tr("Supprimer le nœud"), text, true))
        return;

    if (GraphScene *scene = currentScene())
        scene->clearSelection();
    const SceneChange change = nodeDeletionChange(tab->graph, ids);
    // Without a precomputed set, the removal finds the touching relations itself.
    removeNodesAndTheirEdges(tab->graph, ids);
    showChanges(tab, change);
    statusBar()->showMessage(tr("Nœud %1 supprimé").arg(name), 2000);
}

void MainWindow::deleteNodesByIds(const QStringList &ids)
{
    deleteNodesByIdsInTab(currentTab(), ids);
}

// Deletes without asking; a tab not in tabs_, or null, is ignored.
void MainWindow::deleteNodesByIdsInTab(TabContext *tab, const QStringList &ids)
{
    if (!tab || !tabs_.contains(tab))
        return;
    // Duplicate ids collapse in the set.
    const QSet<QString> gone(ids.cbegin(), ids.cend());
    const SceneChange change = nodeDeletionChange(tab->graph, gone);
    removeNodesAndTheirEdges(tab->graph, gone);
    showChanges(tab, change);
    // Every id of the request counts, removed or not.
    statusBar()->showMessage(tr("Nœuds supprimés: %1").arg(ids.size()), 2000);
}

void MainWindow::cloneNode(TabContext *tab, const Node &n)
{
    if (!tab || !tabs_.contains(tab))
        return;
    // Exactly on the node it was made from.
    const Node copy = prepareNodeClone(n, tab->graph);
    // Inserts and draws the copy; selecting it must come after, when its item exists.
    addMadeNode(tab, copy);
    selectNodeAlone(tab->scene, copy.id);
    statusBar()->showMessage(tr("Nœud cloné: %1").arg(copy.id), 2000);
}

void MainWindow::copyNodeToClipboard()
{
    GraphScene *scene = currentScene();
    if (!scene)
        return;
    const NodeItem *item = firstSelectedOfKind<NodeItem>(scene);
    if (!item)
        return;
    // Copies the item's node rather than the stored record.
    copyNodeToClipboardData(item->node());
    statusBar()->showMessage(tr("Nœud copié: %1").arg(item->node().id), 1500);
}

void MainWindow::pasteNodeFromClipboard()
{
    TabContext *tab = currentTab();
    if (!tab || !tab->view || !tab->scene)
        return;
    pasteNodeNear(tab, visibleCentre(tab));
}

// Returns the new node's id, or an empty string when nothing was pasted.
QString MainWindow::pasteNodeNear(TabContext *tab, const QPointF &wanted)
{
    Node node;
    QString refusal;
    OutsidePaths outside;
    QStringList neverRead;
    // Without a database path the tab has no project folder, and every file path the node names
    // counts as outside.
    const QString projectDir = tab->dbPath.isEmpty() ? QString() : QFileInfo(tab->dbPath).absolutePath();
    // A refusal with no text means nothing is reported to the analyst.
    if (!readNodeForPaste(&node, projectDir, &outside, &neverRead, &refusal)) {
        if (!refusal.isEmpty())
            showMessageBox(this, QMessageBox::Warning, tr("Coller"),
                           tr("Le nœud du presse-papiers n'a pas été collé.") + QStringLiteral("\n\n") + refusal,
                           Qt::PlainText);
        return QString();
    }
    // Files another program's node names outside the tab's project folder are read only when
    // the analyst says so (the node is not in the graph yet: nothing has read them).
    if (askToReadOutsideFiles(tr("Coller"),
                              projectDir.isEmpty()
                                  ? tr("Le nœud collé vient d'un autre programme et désigne des fichiers, alors que "
                                       "cet onglet n'a pas encore de dossier de projet :")
                                  : tr("Le nœud collé vient d'un autre programme et désigne des fichiers situés "
                                       "hors du dossier du projet de l'onglet :"),
                              outside, neverRead))
        giveBackOutsidePaths(node, outside);
    // The questions ran event loops; a tab closed meanwhile gets nothing.
    if (!tabs_.contains(tab))
        return QString();
    // A new node id and new attribute row ids every time: the clipboard's belong to the
    // node it was copied from.
    prepareNodeForPaste(&node, tab->graph, wanted);
    // Goes through the same insert-and-redraw step as a clone.
    addMadeNode(tab, node);
    return node.id;
}

void MainWindow::addMadeNode(TabContext *tab, const Node &node)
{
    // A record already stored under the same id is replaced.
    tab->graph.nodes.insert(node.id, node);
    showChanges(tab, {{node.id}, {}});
}

// ---- Relations -----------------------------------------------------------------------------

void MainWindow::createEdgeFromSelection()
{
    createEdgesFromPicked(false);
}

void MainWindow::createEdgeToSelection()
{
    createEdgesFromPicked(true);
}

// sourcePressedLast picks the source: the node pressed last when true, first when false. The other
// picked nodes become the targets.
void MainWindow::createEdgesFromPicked(bool sourcePressedLast)
{
    GraphScene *scene = currentScene();
    TabContext *tab = currentTab();
    if (!scene || (!sourcePressedLast && !tab))
        return;

    // Ties (items not pressed since the last rebuild) keep the selection's order.
    QList<NodeItem *> picked = selectedItemsOfKind<NodeItem>(scene);
    // Sorted by pickOrder ascending, so the first item is the earliest pressed.
    std::stable_sort(picked.begin(), picked.end(), [](const NodeItem *a, const NodeItem *b) {
        return a->pickOrder() < b->pickOrder();
    });
    // Fewer than two picked nodes gives an explanation and no relation.
    if (picked.size() < 2) {
        QMessageBox box(QMessageBox::Information, tr("Sélection requise"),
                        sourcePressedLast
                            ? tr("Sélectionne au moins deux nœuds (Ctrl+clic). Le dernier cliqué sera la source.")
                            : tr("Sélectionne au moins deux nœuds (Ctrl+clic). Le premier cliqué sera la source."),
                        QMessageBox::Ok, this);
        DialogSeam::exec(&box);
        return;
    }

    // With A, B, C pressed in that order, true gives source C and targets A, B; false gives source
    // A and targets B, C.
    const NodeItem *source = sourcePressedLast ? picked.takeLast() : picked.takeFirst();
    QStringList others;
    for (const NodeItem *item : std::as_const(picked))
        others.append(item->id());

    // Every relation made gets an id of its own, never the template's.
    Edge templ;
    templ.id = newRecordId();
    templ.src = source->id();
    // The dialog's destination field starts on the first target.
    templ.dst = others.first();
    templ.label = QStringLiteral("relation");
    templ.direction = EdgeDirection::Directed;
    templ.color = QColor(QStringLiteral("#ff0000"));
    templ.width = 1.0;

    if (!tab)
        return;
    // Every node of the graph in the locale's order, or the scene's nodes; named, and sorted,
    // only once the analyst looks through them.
    NodeChoices offered = sceneNodeChoices(scene, sourcePressedLast ? tab->graph.nodes.keys() : scene->nodeIds());
    offered.localeSorted = sourcePressedLast;

    EdgeEditDialog dialog(templ, offered, this);
    dialog.setGraph(&tab->graph);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return;
    const Edge edited = dialog.edge;
    // The source may have been changed in the dialog, so it is checked against the graph before
    // anything is made.
    if (!tab->graph.nodes.contains(edited.src)) {
        showMessageBox(this, QMessageBox::Warning, tr("Source invalide"),
                       tr("Le nœud source « %1 » n'existe pas.").arg(edited.src));
        return;
    }

    // One relation from the source to each target; those it does not make are counted as ignored
    // and reported beside the number made.
    const RelationsCreated made = createRelationsFromSource(tab->graph, edited, others);
    showChanges(tab, {{}, QSet<QString>(made.ids.cbegin(), made.ids.cend())});
    statusBar()->showMessage(
        tr("%1 relation(s) créée(s), %2 ignorée(s).").arg(made.ids.size()).arg(made.ignored), 3000);
}

void MainWindow::editSelectedEdge()
{
    GraphScene *scene = currentScene();
    if (!scene)
        return;
    EdgeItem *item = firstSelectedOfKind<EdgeItem>(scene);
    if (!item)
        return;
    TabContext *tab = currentTab();
    if (!tab)
        return;
    const QString id = item->edge().id;
    // Gives the stored record's rows identities before it is copied into the editor, so the merge
    // can match them.
    if (const auto stored = tab->graph.edges.find(id); stored != tab->graph.edges.end())
        giveRowIdentities(*stored);
    const Edge before = tab->graph.edges.value(id, item->edge());
    EdgeEditDialog dialog(before, sceneNodeChoices(scene, scene->nodeIds()), this);
    dialog.setGraph(&tab->graph);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted || !tabs_.contains(tab))
        return;
    // What came from outside while the editor was open goes in first; what the analyst changed is
    // merged over it. A relation, or an end chosen, deleted meanwhile stays deleted.
    const Edge unchanged = dialog.unchanged;
    const Edge result = dialog.edge;
    // waits says whether outside changes are still to come; landOutside may run an event loop,
    // hence the tab check after it.
    const bool waits = landOutside(tab, Landing::ForEditor);
    if (!tabs_.contains(tab))
        return;
    if (!tab->graph.edges.contains(id)) {
        // A relation deleted meanwhile stays deleted, and the message shows for 5000 ms.
        statusBar()->showMessage(GraphScene::edgeGoneText(before), 5000);
        return;
    }
    const Edge stored = tab->graph.edges.value(id);
    Edge edited = stored;
    // The merge is applied to a copy, so the stored record stays untouched until the end check
    // passes.
    applyEdgeEdit(edited, before, unchanged, result);
    // An end chosen in the editor that is no longer in the graph cancels the edit with a message.
    if (const std::optional<QString> end = missingChosenEnd(tab->graph, stored, edited)) {
        statusBar()->showMessage(GraphScene::edgeEndGoneText(before, *end), 5000);
        return;
    }
    // While outside changes still wait, the same merge is queued to be written again.
    if (waits)
        queueEditAgain(tab, GraphScene::edgeEditWrite(before, unchanged, result));
    // The item shows the edit now; its queued request stores it once the event loop runs. The
    // dialog ran an event loop: the item is looked up again.
    if (EdgeItem *shown = tab->scene->edgeItem(id)) {
        shown->setEdge(edited);
        GraphScene::passOn(shown, &EdgeItem::edgeEdited, &GraphScene::edgeEdited, edited);
    }
    statusBar()->showMessage(tr("Relation modifiée"), 1500);
}

void MainWindow::onEdgeEdited(const Edge &e)
{
    TabContext *tab = currentTab();
    if (!tab)
        return;
    const bool srcExists = tab->graph.nodes.contains(e.src);
    const bool dstExists = tab->graph.nodes.contains(e.dst);
    // Both ends must exist; the warning states for each one whether it does.
    if (!srcExists || !dstExists) {
        const QString yes = QStringLiteral("oui");
        const QString no = QStringLiteral("non");
        showMessageBox(this, QMessageBox::Warning, QStringLiteral("IDs de nœuds invalides"),
                       QStringLiteral("Les nœuds src/dst doivent exister.\nsrc='%1' (existe=%2)\ndst='%3' (existe=%4)")
                           .arg(e.src, srcExists ? yes : no, e.dst, dstExists ? yes : no));
        return;
    }
    const auto it = tab->graph.edges.find(e.id);
    // An id unknown to the graph is ignored without a message.
    if (it == tab->graph.edges.end())
        return;
    // Compared before the record is overwritten, since afterwards both sides would match.
    const bool sameEnds = it->src == e.src && it->dst == e.dst;
    *it = e;
    markTabChanged(tab);
    // With the same ends the existing item only redraws its path; new ends go through showChanges
    // so the relation is placed anew.
    if (sameEnds) {
        if (GraphScene *scene = currentScene()) {
            if (EdgeItem *item = scene->edgeItem(e.id)) {
                item->updatePath();
                item->update();
            }
        }
    } else {
        showChanges(tab, {{}, {e.id}});
    }
    statusBar()->showMessage(QStringLiteral("Relation %1 mise à jour").arg(e.id), 2000);
}

// Question box with Yes as the default; no status message follows.
void MainWindow::deleteSelectedEdges()
{
    TabContext *tab = currentTab();
    GraphScene *scene = currentScene();
    if (!tab || !scene)
        return;
    QStringList ids;
    for (const EdgeItem *item : selectedItemsOfKind<EdgeItem>(scene))
        ids.append(item->edge().id);
    if (ids.isEmpty())
        return;
    // Ids are taken from the selected items without checking the graph.
    if (!askYesNo(false, tr("Supprimer"),
                  tr("Supprimer %1 relation(s) sélectionnée(s) ?").arg(ids.size()), false))
        return;
    removeEdges(tab->graph, ids);
    showChanges(tab, {{}, QSet<QString>(ids.cbegin(), ids.cend())});
}

void MainWindow::onDeleteEdgeRequested(const QString &id)
{
    TabContext *tab = currentTab();
    if (!tab || !tab->graph.edges.contains(id))
        return;
    // The relation is named by its id in the question.
    if (!askYesNo(true, tr("Supprimer la relation"), tr("Supprimer la relation « %1 » ?").arg(id), true))
        return;
    removeEdges(tab->graph, {id});
    showChanges(tab, {{}, {id}});
    statusBar()->showMessage(tr("Relation %1 supprimée").arg(id), 2000);
}

void MainWindow::deleteEdgesByIds(const QStringList &ids)
{
    deleteEdgesByIdsInTab(currentTab(), ids);
}

void MainWindow::deleteEdgesByIdsInTab(TabContext *tab, const QStringList &ids)
{
    // Deletes without asking; the status count is the length of the request.
    if (!tab || !tabs_.contains(tab))
        return;
    removeEdges(tab->graph, ids);
    showChanges(tab, {{}, QSet<QString>(ids.cbegin(), ids.cend())});
    // Every id of the request counts, removed or not.
    statusBar()->showMessage(tr("Relations supprimées: %1").arg(ids.size()), 2000);
}

// ---- Type visibility -----------------------------------------------------------------------

namespace {

// Opens a non-modal dialog that deletes itself on close; returns nullptr when there is no tab or
// the tab has no scene.
template<class Dialog>
QDialog *openTypesDialog(MainWindow *window, TabContext *tab)
{
    if (!tab || !tab->scene)
        return nullptr;
    auto *dialog = new Dialog(&tab->graph, tab->scene, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // It reads the tab's graph and reaches its scene: it must not outlive the tab.
    window->registerTabDialog(tab, dialog);
    dialog->show();
    return dialog;
}

} // namespace

QDialog *MainWindow::openNodeTypesDialog(TabContext *tab)
{
    // A null tab means the current tab.
    return openTypesDialog<NodeTypesDialog>(this, tab ? tab : currentTab());
}

QDialog *MainWindow::openEdgeTypesDialog(TabContext *tab)
{
    return openTypesDialog<EdgeTypesDialog>(this, tab ? tab : currentTab());
}
