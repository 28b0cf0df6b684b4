/*
 * Places a node created for a source node, and builds the red undirected "lié à" edge that links
 * the two.
 */
#include "relatedto.h"

#include "model/edge.h"
#include "model/recordids.h"


QPointF besideSource(const QPointF &sourcePosition)
{
    return sourcePosition + QPointF(60, -40);
}

Edge relatedToEdge(const QString &src, const QString &dst)
{
    Edge edge;
    edge.id = newRecordId();
    edge.src = src;
    edge.dst = dst;
    edge.label = QStringLiteral("lié à");
    edge.showLabel = true;
    edge.type = QStringLiteral("related_to");
    edge.direction = EdgeDirection::Undirected;
    edge.color = QColor(200, 60, 60);
    edge.width = 1.8;
    edge.visible = true;
    return edge;
}
