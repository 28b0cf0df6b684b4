#pragma once

#include "edge.h"
#include "node.h"

#include <QHash>
#include <QString>

// The graph of one tab or one REST request; each key equals its record's id.
struct Graph
{
    QHash<QString, Node> nodes;
    QHash<QString, Edge> edges;
};
