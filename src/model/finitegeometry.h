#pragma once

#include <QPointF>
#include <QRectF>

#include <cmath>

// Both coordinates are numbers a drawing can hold (neither infinite nor NaN).
inline bool finitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Every side of the rectangle is such a number (an infinite width leaves its right side out).
inline bool finiteRect(const QRectF &r)
{
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right())
           && std::isfinite(r.bottom());
}
