/*
 * Fills a paged, searchable table of a tab's relations, one row per relation with its id, label
 * and both ends shown by id and label. The base list dialog asks this class for the ids to list
 * (collectIds), whether an id matches the search (matches) and the cells of a row (fillRow); these
 * read the shared graph, and a relation missing from it reads as an empty one. Ticking a row
 * selects and frames the relation and its ends on the scene. Editing runs a modal relation editor,
 * writes the result through the scene when there is one, then refreshes the canvas items and the
 * row.
 */
#include "edgeslistdialog.h"

#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"
#include "ui/dialogseam.h"
#include "editing/edgeeditdialog.h"
#include "editing/viewhelpers.h"
#include "model/rowids.h"

#include <QStringMatcher>
#include <QTableWidget>

#include <algorithm>

namespace {

// Column 0 holds the tick box and column 1 the id, so these run from 2 to 6 and match the seven
// headers given to the base class.
enum EdgeColumn { LabelColumn = 2, SrcIdColumn, SrcLabelColumn, DstIdColumn, DstLabelColumn };

} // namespace

EdgesListDialog::EdgesListDialog(Graph *graph, GraphScene *scene, QWidget *parent)
    : GraphListDialog(graph, scene,
                      {QString(), QStringLiteral("ID"), QStringLiteral("Label"),
                       QStringLiteral("SrcID"), QStringLiteral("SrcLabel"),
                       QStringLiteral("DstID"), QStringLiteral("DstLabel")},
                      parent)
{
    setWindowTitle(tr("Liste des relations"));
    resize(900, 520);
    recollect();
}

void EdgesListDialog::collectIds()
{
    // With no restricting nodes every relation is listed, in the map's key order.
    if (restrictNodeIds.isEmpty()) {
        allIds = graph->edges.keys();
        return;
    }
    for (auto it = graph->edges.constBegin(); it != graph->edges.constEnd(); ++it) {
        // Each relation is tested once, so one whose two ends are both restricted nodes is still
        // listed only once.
        if (restrictNodeIds.contains(it->src) || restrictNodeIds.contains(it->dst))
            allIds.append(it.key());
    }
}

bool EdgesListDialog::matches(const QString &id, const QStringMatcher &q, int column) const
{
    // A relation gone from the graph is searched as this default, empty relation.
    static const Edge missing;
    const auto it = graph->edges.constFind(id);
    const Edge &e = it != graph->edges.constEnd() ? *it : missing;
    switch (searchField) {
    // The search field chosen decides what is searched: 1 the attribute map, 2 the description,
    // anything else the id when column 1 is searched and the label otherwise.
    case 1:
        // The map's values only: its keys and the attribute list are not searched.
        return std::any_of(e.attrMap.cbegin(), e.attrMap.cend(), [&q](const QVariant &v) {
            return textHas(v.toString(), q);
        });
    case 2:
        return textHas(e.description, q);
    default:
        return textHas(column == 1 ? id : e.label, q);
    }
}

QString EdgesListDialog::endLabel(const QString &nodeId) const
{
    const auto it = graph->nodes.constFind(nodeId);
    // An end node absent from the graph shows as "<missing>" instead of an empty label.
    return it != graph->nodes.constEnd() ? it->label : QStringLiteral("<missing>");
}

void EdgesListDialog::fillRow(int row, int index)
{
    const QString &id = filteredIds.at(index);
    const auto it = graph->edges.constFind(id);
    // A relation gone from the graph still gets a row, with its id but empty texts.
    const Edge e = it != graph->edges.constEnd() ? *it : Edge();
    table->setItem(row, 0, newCheckItem(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
    table->setItem(row, kIdColumn, new QTableWidgetItem(id));
    table->setItem(row, LabelColumn, new QTableWidgetItem(e.label));
    table->setItem(row, SrcIdColumn, new QTableWidgetItem(e.src));
    table->setItem(row, SrcLabelColumn, new QTableWidgetItem(endLabel(e.src)));
    table->setItem(row, DstIdColumn, new QTableWidgetItem(e.dst));
    table->setItem(row, DstLabelColumn, new QTableWidgetItem(endLabel(e.dst)));
}

void EdgesListDialog::setRestrictIds(const QStringList &nodeIds)
{
    // The set is rebuilt whole, so an empty list lifts the restriction on the next collect.
    restrictNodeIds = QSet<QString>(nodeIds.cbegin(), nodeIds.cend());
    recollect();
}

QGraphicsItem *EdgesListDialog::focusEndNode(const QString &nodeId, bool select)
{
    // A node may have no item on the scene; then nothing is selected or flashed and null is
    // returned.
    NodeItem *item = standInItem(scene, graph, nodeId);
    if (!item)
        return nullptr;
    item->setSelected(select);
    flashItem(item);
    return item;
}

void EdgesListDialog::focusEdge(const QString &id, bool select)
{
    // Without a scene or graph there is nothing to select or frame.
    if (!scene || !graph)
        return;
    const auto it = graph->edges.constFind(id);
    if (it == graph->edges.constEnd())
        return;
    const Edge e = *it;
    QGraphicsItem *src = focusEndNode(e.src, select);
    QGraphicsItem *dst = focusEndNode(e.dst, select);
    EdgeItem *edgeItem = scene->edgeItem(id);
    if (edgeItem)
        edgeItem->setSelected(select);

    // The frame joins the two ends' items; QRectF::united keeps the other rectangle when one is
    // null, so one found end is enough.
    QRectF r;
    if (src)
        r = src->sceneBoundingRect();
    if (dst)
        r = r.united(dst->sceneBoundingRect());
    // Only when neither end has an item does the relation's own item give the frame.
    if (r.isNull() && edgeItem)
        r = edgeItem->sceneBoundingRect();
    if (!r.isValid())
        return;
    focusViewOnRect(scene, r);
}

void EdgesListDialog::editRow(int row)
{
    // The id is read back from the row's cell and trimmed; an id no longer in the graph ends the
    // edit silently.
    const QString id = table->item(row, kIdColumn)->text().trimmed();
    const auto found = graph->edges.find(id);
    if (found == graph->edges.end())
        return;

    giveRowIdentities(*found);
    const Edge before = *found;
    // The editor offers as ends the nodes the scene knows, or none without a scene.
    EdgeEditDialog editor(before, sceneNodeChoices(scene, scene ? scene->nodeIds() : QStringList()), this);
    if (DialogSeam::exec(&editor) != QDialog::Accepted)
        return;

    // Changes held back while the editor was open go in first; what the analyst changed is
    // written over them. A relation, or an end chosen, deleted meanwhile stays deleted.
    const GraphScene::RecordWrite write = GraphScene::edgeEditWrite(before, editor.unchanged, editor.edge);
    // Without a scene the write goes straight to the graph and counts as done only when what it
    // returns is empty; a refused write stops here.
    if (!(scene ? scene->writeEdit(write) : write(*graph).isEmpty()))
        return;
    const Edge edited = graph->edges.value(id);
    // Compared with the relation before editing: the stored result may mix in changes made
    // elsewhere while the editor was open.
    const bool endsChanged = edited.src != before.src || edited.dst != before.dst;
    emit graphEdited();

    if (scene) {
        // With the same ends and an existing item, only that relation's item is updated; new ends
        // need the items rebuilt so the line joins the right nodes.
        if (!endsChanged && scene->edgeItem(edited.id))
            scene->updateItems({{}, {edited.id}});
        else
            rebuildItems();
        if (scene)
            scene->update();
    }

    // The page may have been filled anew while the editor was open: the row is looked up
    // again, and its cells set together before any of them can move it in a sorted table.
    const int now = rowOfId(id);
    if (now < 0)
        return;
    // Sized for columns 0 to 6; slot 0, the tick box, stays null.
    QTableWidgetItem *cells[DstLabelColumn + 1] = {};
    for (int c = kIdColumn; c <= DstLabelColumn; ++c)
        cells[c] = table->item(now, c);
    const QString texts[] = {edited.label, edited.src, edited.dst};
    const int columns[] = {LabelColumn, SrcIdColumn, DstIdColumn};
    // Only the label and the two end ids are set, from the stored result; a cell that is missing
    // is skipped.
    for (int i = 0; i < 3; ++i) {
        if (cells[columns[i]])
            cells[columns[i]]->setText(texts[i]);
    }
}
