#pragma once

// What the analyst sees of placed nodes, checked on the graph: no shape closer than a gap to
// another, and no label over another label or shape. Labels are measured as the canvas draws
// them: centred under the shape, their top 4 below it, their size as labelSizeEstimate gives.

#include "model/graph.h"
#include "model/nodeplacement.h"

#include <QRectF>
#include <QString>

#include <cmath>
#include <optional>

inline std::optional<QRectF> drawnLabelRect(const Node &n)
{
    if (!n.showLabel || n.label.isEmpty())
        return std::nullopt;
    const QSizeF size = labelSizeEstimate(n.label);
    const double r = nodeRadius(n);
    return QRectF(n.pos.x() - size.width() / 2.0, n.pos.y() + r + 4.0, size.width(), size.height());
}

inline QRectF drawnShapeRect(const Node &n)
{
    const double r = nodeRadius(n);
    return QRectF(n.pos.x() - r, n.pos.y() - r, 2 * r, 2 * r);
}

// Empty when `id` keeps `shapeGap` between its shape and every other shape and its label
// meets no other label or shape (nor theirs its shape); else what is in the way.
inline QString whatCrowds(const Graph &g, const QString &id, double shapeGap = kPlacementGap)
{
    const Node n = g.nodes.value(id);
    const std::optional<QRectF> label = drawnLabelRect(n);
    auto where = [](const Node &m) {
        return QStringLiteral("%1 (%2, %3)").arg(m.id).arg(m.pos.x(), 0, 'f', 1).arg(m.pos.y(), 0, 'f', 1);
    };
    for (const Node &other : g.nodes) {
        if (other.id == id)
            continue;
        const double gap = std::hypot(n.pos.x() - other.pos.x(), n.pos.y() - other.pos.y()) - nodeRadius(n)
                           - nodeRadius(other);
        if (gap < shapeGap - 1e-6)
            return where(n) + QStringLiteral(" too close to ") + where(other);
        const std::optional<QRectF> otherLabel = drawnLabelRect(other);
        if ((label && (label->intersects(drawnShapeRect(other)) || (otherLabel && label->intersects(*otherLabel))))
            || (otherLabel && otherLabel->intersects(drawnShapeRect(n))))
            return where(n) + QStringLiteral(": labels run over ") + where(other);
    }
    return QString();
}
