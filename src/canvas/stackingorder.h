#pragma once

#include <QList>

class QGraphicsItem;
class QGraphicsScene;

// The scene's top-level items, topmost first: by z value, and among equal z values the later
// added first. items() with an order is not enough: without an index (the graph scene has
// none) it returns the items in the order they were added. Of a graph scene, only the items
// other than its node and relation items (images, shapes): every caller handles those apart,
// and sorting hundreds of thousands of them would cost each save.
QList<QGraphicsItem *> topLevelItemsTopmostFirst(QGraphicsScene *scene);
