#include "edge.h"

EdgeDirection directionFromName(const QString &word)
{
    if (word == QLatin1String("directed"))
        return EdgeDirection::Directed;
    if (word == QLatin1String("directed_inv"))
        return EdgeDirection::DirectedInverse;
    if (word == QLatin1String("undirected"))
        return EdgeDirection::Undirected;
    return EdgeDirection::None;
}

QString directionName(EdgeDirection direction)
{
    switch (direction) {
    case EdgeDirection::Directed: return QStringLiteral("directed");
    case EdgeDirection::DirectedInverse: return QStringLiteral("directed_inv");
    case EdgeDirection::Undirected: return QStringLiteral("undirected");
    default: return QStringLiteral("none");
    }
}

bool operator==(const Edge &a, const Edge &b)
{
    return a.id == b.id && a.src == b.src && a.dst == b.dst && a.label == b.label
        && a.showLabel == b.showLabel && a.type == b.type && a.direction == b.direction
        && a.attrs == b.attrs && a.attrMap == b.attrMap && a.description == b.description
        && a.validity == b.validity && a.color == b.color && a.width == b.width
        && a.visible == b.visible && a.hypothesis == b.hypothesis;
}
