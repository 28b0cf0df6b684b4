#pragma once

// What a graph scene shows, item by item, as sorted lines of text: two scenes that show the
// same graph the same way give the same lines. A test compares the scene an edit left with a
// scene rebuilt from the same graph under the same filters (rebuiltLike).

#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"
#include "common/graphfixtures.h"
#include "model/groupoperations.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <memory>

inline QString describePoint(const QPointF &p)
{
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2);
}

inline QStringList describeScene(const GraphScene &scene)
{
    QStringList lines;
    int tableNodes = 0;
    for (const NodeItem *item : scene.nodeItemsInOrder()) {
        const Node &n = item->node();
        ++tableNodes;
        lines << QStringLiteral("node %1 at %2 shown=%3 z=%4 movable=%5 anchored=%6 tip=[%7] "
                                "label=[%8] labelShown=%9 type=%10 shape=%11 colour=%12 size=%13 "
                                "medias=%14 group=%15/%16 parent=%17 relations=%18 indexed=%19")
                     .arg(item->id(), describePoint(item->pos()))
                     .arg(item->isVisible())
                     // Raised while selected, and an expanded group once painted: what it
                     // goes back to otherwise.
                     .arg(item->isSelected() || (n.isGroup && n.expanded) ? 0.0 : item->zValue())
                     .arg(bool(item->flags() & QGraphicsItem::ItemIsMovable))
                     .arg(item->isAnchored())
                     .arg(item->toolTip(), item->label().toPlainText())
                     .arg(item->label().isVisible())
                     .arg(n.type)
                     .arg(int(n.shape))
                     .arg(n.color.name())
                     .arg(n.size)
                     .arg(n.medias.size())
                     .arg(n.isGroup)
                     .arg(n.expanded)
                     .arg(n.parentGroup)
                     .arg(item->edges().size())
                     .arg(scene.nodeItem(item->id()) == item);
    }
    // Relations between the same two nodes: their places, whatever order numbered them.
    QHash<QString, QList<int>> places;
    for (const EdgeItem *item : scene.edgeItems()) {
        const Edge &e = item->edge();
        const QString ends = QStringLiteral("%1 -> %2").arg(item->sourceItem() ? item->sourceItem()->id() : QStringLiteral("?"),
                                                          item->targetItem() ? item->targetItem()->id() : QStringLiteral("?"));
        places[ends].append(item->parallelIndex());
        lines << QStringLiteral("relation %1 %2 record %3 -> %4 shown=%5 of=%6 zFits=%7 line=%8-%9 "
                                "label=[%10] labelShown=%11 colour=%12 width=%13 direction=%14 indexed=%15")
                     .arg(e.id, ends, e.src, e.dst)
                     .arg(item->isVisible())
                     .arg(item->parallelCount())
                     .arg(qFuzzyCompare(item->zValue(), item->parallelIndex() * 0.001 - 1.0))
                     .arg(describePoint(item->line().p1()), describePoint(item->line().p2()))
                     .arg(item->label().toPlainText())
                     .arg(item->labelShown())
                     .arg(item->edgeColor().name())
                     .arg(item->edgeWidth())
                     .arg(int(e.direction))
                     .arg(scene.edgeItem(e.id) == item);
    }
    for (auto it = places.begin(); it != places.end(); ++it) {
        std::sort(it->begin(), it->end());
        QStringList numbers;
        for (int i : std::as_const(*it))
            numbers << QString::number(i);
        lines << QStringLiteral("places %1: %2").arg(it.key(), numbers.join(QLatin1Char(',')));
    }
    // Every item the tables name is in the scene, and nothing else of the graph's kinds is.
    int sceneNodes = 0;
    int sceneEdges = 0;
    const QList<QGraphicsItem *> all = scene.items();
    for (const QGraphicsItem *item : all) {
        sceneNodes += item->type() == NodeItem::Type;
        sceneEdges += item->type() == EdgeItem::Type;
    }
    lines << QStringLiteral("items: %1 nodes (%2 in the table, %3 ids), %4 relations (%5 in the table)")
                 .arg(sceneNodes)
                 .arg(tableNodes)
                 .arg(scene.nodeIds().size())
                 .arg(sceneEdges)
                 .arg(scene.edgeItems().size());
    lines.sort();
    return lines;
}

// Four nodes on a square, one of a hidden type, parallel relations both ways, a relation from
// a node to itself, a collapsed group G of M1 and M2 and an expanded group H of K, each with
// a bridge to A.
inline Graph editedFixture()
{
    Graph g;
    addNode(g, makeNode(QStringLiteral("A")));
    addNode(g, makeNode(QStringLiteral("B"), QPointF(300, 0)));
    addNode(g, makeNode(QStringLiteral("C"), QPointF(0, 300)));
    addNode(g, makeNode(QStringLiteral("D"), QPointF(300, 300)));
    Node cache = makeNode(QStringLiteral("X"), QPointF(600, 0));
    cache.type = QStringLiteral("CACHE");
    addNode(g, cache);
    addEdge(g, makeEdge(QStringLiteral("e1"), QStringLiteral("A"), QStringLiteral("B")));
    addEdge(g, makeEdge(QStringLiteral("e2"), QStringLiteral("A"), QStringLiteral("B")));
    addEdge(g, makeEdge(QStringLiteral("e3"), QStringLiteral("B"), QStringLiteral("A")));
    addEdge(g, makeEdge(QStringLiteral("e4"), QStringLiteral("B"), QStringLiteral("C")));
    addEdge(g, makeEdge(QStringLiteral("e5"), QStringLiteral("C"), QStringLiteral("D")));
    addEdge(g, makeEdge(QStringLiteral("loop"), QStringLiteral("D"), QStringLiteral("D")));
    addEdge(g, makeEdge(QStringLiteral("toX"), QStringLiteral("D"), QStringLiteral("X")));
    Edge labelled = makeEdge(QStringLiteral("named"), QStringLiteral("A"), QStringLiteral("C"));
    labelled.label = QStringLiteral("résout");
    addEdge(g, labelled);

    for (const QString &id : {QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("K")})
        addNode(g, makeNode(id, QPointF(-300, id == QLatin1String("K") ? 300 : 0)));
    addEdge(g, makeEdge(QStringLiteral("m1a"), QStringLiteral("M1"), QStringLiteral("A")));
    addEdge(g, makeEdge(QStringLiteral("m1m2"), QStringLiteral("M1"), QStringLiteral("M2")));
    addEdge(g, makeEdge(QStringLiteral("ka"), QStringLiteral("K"), QStringLiteral("A")));
    insertGroupNode(g, makeGroupNode(g, {{QStringLiteral("M1"), QPointF(-300, 0)},
                                         {QStringLiteral("M2"), QPointF(-300, 0)}}));
    Node h = makeGroupNode(g, {{QStringLiteral("K"), QPointF(-300, 300)}});
    h.id = QStringLiteral("H");
    insertGroupNode(g, h);
    expandGroup(g, QStringLiteral("H"));
    return g;
}

// A new scene of the same graph with the same type and time filters, rebuilt.
inline std::unique_ptr<GraphScene> rebuiltLike(const GraphScene &scene)
{
    auto fresh = std::make_unique<GraphScene>();
    fresh->setBatchUpdate(true);
    for (const QString &type : scene.hiddenNodeTypes())
        fresh->setNodeTypeVisible(type, false);
    for (const QString &type : scene.hiddenEdgeTypes())
        fresh->setEdgeTypeVisible(type, false);
    fresh->setBatchUpdate(false);
    fresh->setTimeRange(scene.filterStart(), scene.filterEnd());
    if (scene.instant().isValid())
        fresh->setInstant(scene.instant());
    fresh->setTimeMode(scene.timeMode());
    fresh->setGraph(scene.graph());
    fresh->rebuildItems();
    return fresh;
}
