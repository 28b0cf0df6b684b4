#include "nodeslistdialog.h"

#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"
#include "ui/dialogseam.h"
#include "editing/nodeeditdialog.h"
#include "editing/viewhelpers.h"
#include "model/editmerge.h"
#include "model/graphoperations.h"
#include "model/recordids.h"
#include "model/rowids.h"

#include <QStringMatcher>
#include <QTableWidget>

#include <algorithm>

namespace {

constexpr int kLabelColumn = 2;

} // namespace

NodesListDialog::NodesListDialog(Graph *graph, GraphScene *scene, QWidget *parent)
    : GraphListDialog(graph, scene, {QString(), QStringLiteral("ID"), QStringLiteral("Label")},
                      parent)
{
    setWindowTitle(tr("Liste des nœuds"));
    resize(720, 520);
    recollect();
}

void NodesListDialog::collectIds()
{
    if (restrictIds.isEmpty()) {
        allIds = graph->nodes.keys();
        return;
    }
    for (const QString &id : std::as_const(restrictIds)) {
        if (graph->nodes.contains(id))
            allIds.append(id);
    }
}

bool NodesListDialog::matches(const QString &id, const QStringMatcher &q, int column) const
{
    static const Node missing;
    const auto it = graph->nodes.constFind(id);
    const Node &n = it != graph->nodes.constEnd() ? *it : missing;
    switch (searchField) {
    case 1:
        return std::any_of(n.attrs.cbegin(), n.attrs.cend(), [&q](const Attribute &a) {
            return textHas(a.key, q) || textHas(a.value, q);
        });
    case 2:
        return textHas(n.description, q);
    default:
        return textHas(column == 1 ? id : n.label, q);
    }
}

void NodesListDialog::fillRow(int row, int index)
{
    const QString &id = filteredIds.at(index);
    QString label;
    if (graph) {
        const auto it = graph->nodes.constFind(id);
        if (it != graph->nodes.constEnd())
            label = it->label;
    }
    table->setItem(row, 0, newCheckItem(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
    table->setItem(row, kIdColumn, new QTableWidgetItem(id));
    table->setItem(row, kLabelColumn, new QTableWidgetItem(label));
}

void NodesListDialog::setRestrictIds(const QStringList &ids)
{
    restrictIds = ids;
    recollect();
}

void NodesListDialog::focusNode(const QString &id, bool select)
{
    NodeItem *item = standInItem(scene, graph, id);
    if (!item)
        return;
    item->setSelected(select);
    focusViewOnItem(scene, item);
    flashItem(item);
}

void NodesListDialog::editRow(int row)
{
    const QString oldId = table->item(row, kIdColumn)->text().trimmed();
    const auto found = graph->nodes.find(oldId);
    if (found == graph->nodes.end())
        return;

    giveRowIdentities(*found);
    const Node before = *found;
    NodeEditDialog editor(before, this);
    if (DialogSeam::exec(&editor) != QDialog::Accepted)
        return;

    // Changes held back while the editor was open go in first; what the analyst changed is
    // written over them, and they stay on the rest. A node deleted meanwhile stays deleted.
    const Node unchanged = editor.unchanged;
    const Node result = editor.node;
    const GraphScene::RecordWrite write = [oldId, before, unchanged, result](Graph &g) {
        const auto stored = g.nodes.find(oldId);
        if (stored == g.nodes.end())
            return GraphScene::nodeGoneText(before);
        applyNodeEdit(*stored, before, unchanged, result);
        return QString();
    };
    if (!(scene ? scene->writeEdit(write) : write(*graph).isEmpty()))
        return;
    Node edited = graph->nodes.value(oldId);
    edited.id = result.id;
    QString newId = edited.id.trimmed();
    if (newId.isEmpty())
        newId = oldId;
    if (newId != oldId && graph->nodes.contains(newId))
        newId = newRecordId();
    edited.id = newId;
    if (newId != oldId)
        graph->nodes.remove(oldId);
    graph->nodes.insert(newId, edited);
    emit graphEdited();

    if (scene) {
        if (newId == oldId && scene->nodeItem(newId)) {
            // The item stays, and with it its connections to the window; its tooltip and the
            // type filters follow the record.
            scene->updateItems({{newId}, {}});
        } else {
            rebuildItems();
        }
        if (scene)
            scene->update();
    }

    if (newId != oldId) {
        // The renamed node stays listed under its new id rather than as a dead row.
        std::replace(allIds.begin(), allIds.end(), oldId, newId);
        std::replace(filteredIds.begin(), filteredIds.end(), oldId, newId);
    }
    // The page may have been filled anew while the editor was open: the row is looked up
    // again, and both cells taken before either changes (a sorted table may move the row).
    const int now = rowOfId(oldId);
    if (now >= 0) {
        QTableWidgetItem *idCell = table->item(now, kIdColumn);
        QTableWidgetItem *labelCell = table->item(now, kLabelColumn);
        idCell->setText(newId);
        if (labelCell)
            labelCell->setText(edited.label);
    }

    if (NodeItem *item = scene ? scene->nodeItem(newId) : nullptr) {
        scene->clearSelection();
        item->setSelected(true);
    }
}
