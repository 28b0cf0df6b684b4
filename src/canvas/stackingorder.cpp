/*
 * Gathers the scene's top-level items (a graph scene supplies them through otherTopLevelItems) and
 * orders them topmost first by sorting on z value, then reversing.
 */
#include "stackingorder.h"

#include "canvas/graphscene.h"

#include <QGraphicsItem>
#include <QGraphicsScene>

#include <algorithm>

QList<QGraphicsItem *> topLevelItemsTopmostFirst(QGraphicsScene *scene)
{
    QList<QGraphicsItem *> items;
    if (auto *graphScene = qobject_cast<GraphScene *>(scene)) {
        items = graphScene->otherTopLevelItems();
    } else {
        const QList<QGraphicsItem *> all = scene->items(Qt::AscendingOrder);
        for (QGraphicsItem *item : all) {
            if (!item->parentItem())
                items.append(item);
        }
    }
    // The stable sort keeps insertion order among equal z values, and the reverse then puts the
    // later-added first: A, B, C added with z 0, 0, 1 come out as C, B, A.
    std::stable_sort(items.begin(), items.end(), [](const QGraphicsItem *a, const QGraphicsItem *b) {
        return a->zValue() < b->zValue();
    });
    std::reverse(items.begin(), items.end());
    return items;
}
