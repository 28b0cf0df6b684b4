/*
 * Collects the ids of the selected node and relation items of a scene, and computes or sleeps a
 * pause made of a base time plus a random offset, clamped to the range of int.
 */
#include "componentutils.h"

#include "canvas/edgeitem.h"
#include "canvas/nodeitem.h"

#include <QGraphicsScene>
#include <QRandomGenerator>
#include <QThread>

#include <limits>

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
        // The dynamic_cast picks the items, so a subclass of Item counts too and an item of any
        // other class is skipped.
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

int jitteredPauseMs(int baseMs, int jitterMs, QRandomGenerator *generator)
{
    if (baseMs < 1)
        return 0;
    if (jitterMs <= 0)
        return baseMs;
    QRandomGenerator *rng = generator ? generator : QRandomGenerator::global();
    // 2 * jitter + 1 values; fits in 32 unsigned bits for any positive int.
    const quint32 span = 2u * quint32(jitterMs) + 1u;
    // With jitter 50, span is 101 and bounded gives 0 to 100; minus 50 that is -50 to +50. A base
    // of 30 with an offset of -50 gives -20, which is clamped to 0.
    const qint64 offset = qint64(rng->bounded(span)) - jitterMs;
    const qint64 pause = qint64(baseMs) + offset; // 64 bits: no overflow near INT_MAX
    return int(qBound(qint64(0), pause, qint64(std::numeric_limits<int>::max())));
}

void sleepJitter(int baseMs, int jitterMs)
{
    const int pause = jitteredPauseMs(baseMs, jitterMs);
    // A pause of 0 returns at once: a base below 1, or an offset that clamps the pause to 0.
    if (pause > 0)
        QThread::msleep(static_cast<unsigned long>(pause));
}

} // namespace ComponentUtils
