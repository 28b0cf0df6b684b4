/*
 * Collects the ids of the selected canvas items of one class, nodes or relations. Each selected
 * item is tested with dynamic_cast, and the id is read from the item's copy of its node or edge.
 */
#include "componentutils.h"

#include "canvas/edgeitem.h"
#include "canvas/nodeitem.h"

#include <QGraphicsScene>

namespace ComponentUtils {

namespace {

// Ids of the selected items of class Item; the class decides, not type().
template<class Item, class IdOf>
QStringList selectedIds(QGraphicsScene *scene, IdOf idOf)
{
    QStringList ids;
    if (!scene)
        return ids;
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    ids.reserve(selected.size());
    for (QGraphicsItem *item : selected) {
        // Items of other classes give a null cast and are skipped; subclasses of Item pass.
        if (const auto *typed = dynamic_cast<const Item *>(item))
            ids.append(idOf(*typed));
    }
    return ids;
}

} // namespace

QStringList selectedNodeIds(QGraphicsScene *scene)
{
    return selectedIds<NodeItem>(scene, [](const NodeItem &item) { return item.node().id; });
}

QStringList selectedEdgeIds(QGraphicsScene *scene)
{
    return selectedIds<EdgeItem>(scene, [](const EdgeItem &item) { return item.edge().id; });
}

} // namespace ComponentUtils
