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

// Farther than this from the origin (2^53), doubles are more than a scene unit apart: no scene
// can draw a place there apart from the places around it, and a node laid out beside one lands
// on it (1e20, 1e308).
constexpr double kDrawableReach = 9007199254740992.0;

// Both coordinates lie within kDrawableReach (a NaN or an infinity does not).
inline bool drawableApart(const QPointF &p)
{
    return std::abs(p.x()) < kDrawableReach && std::abs(p.y()) < kDrawableReach;
}
