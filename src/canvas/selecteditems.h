#pragma once

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QList>

// The scene's selected items of one kind (NodeItem, EdgeItem, MapItem, ...: any item class with
// a Type), in the order the scene reports them; other kinds are passed over.
template<class Item>
QList<Item *> selectedItemsOfKind(QGraphicsScene *scene)
{
    QList<Item *> found;
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    for (QGraphicsItem *item : selected) {
        if (item->type() == Item::Type)
            found.append(static_cast<Item *>(item));
    }
    return found;
}

// The first of them, or null when none is selected.
template<class Item>
Item *firstSelectedOfKind(QGraphicsScene *scene)
{
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    for (QGraphicsItem *item : selected) {
        if (item->type() == Item::Type)
            return static_cast<Item *>(item);
    }
    return nullptr;
}
