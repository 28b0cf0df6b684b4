#pragma once

// Small record builders shared by the tests of every layer (no widgets).

#include "model/graph.h"

#include <QColor>
#include <QHash>
#include <QPointF>

inline Node makeNode(const QString &id, const QPointF &pos = QPointF(),
                     NodeShape shape = NodeShape::Circle, const QColor &color = QColor("#f5f5f5"))
{
    Node n;
    n.id = id;
    n.label = id;
    n.pos = pos;
    n.shape = shape;
    n.color = color;
    return n;
}

inline Edge makeEdge(const QString &id, const QString &src, const QString &dst,
                     EdgeDirection direction = EdgeDirection::Directed)
{
    Edge e;
    e.id = id;
    e.src = src;
    e.dst = dst;
    e.direction = direction;
    return e;
}

inline void addNode(Graph &g, const Node &n)
{
    g.nodes.insert(n.id, n);
}

inline void addEdge(Graph &g, const Edge &e)
{
    g.edges.insert(e.id, e);
}

// Every node's position by id.
inline QHash<QString, QPointF> nodePositions(const Graph &g)
{
    QHash<QString, QPointF> out;
    for (const Node &n : g.nodes)
        out.insert(n.id, n.pos);
    return out;
}

// Nodes A at the origin and B at (distance, 0), joined by the relation e from A to B.
inline void addLinkedPair(Graph &g, double distance = 200)
{
    addNode(g, makeNode(QStringLiteral("A")));
    addNode(g, makeNode(QStringLiteral("B"), QPointF(distance, 0)));
    addEdge(g, makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B")));
}
