#pragma once

#include <QPointF>
#include <QString>

struct Edge;

// What the threat-intelligence components share when they link a node to a node they created or
// found for it (a sample, a ransomware group).

// Where such a node is placed: beside its source, 60 to the right and 40 up.
QPointF besideSource(const QPointF &sourcePosition);

// The relation "lié à" (fresh id, type "related_to", undirected, #c83c3c, width 1.8, label
// shown) from `src` to `dst`.
Edge relatedToEdge(const QString &src, const QString &dst);
