/*
 * Makes brace-free UUID ids for new records; the node and relation variants keep drawing until no
 * node (relation) of the graph already has that id.
 */
#include "recordids.h"

#include "graph.h"

#include <QUuid>

QString newRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString freeNodeId(const Graph &graph)
{
    QString id = newRecordId();
    while (graph.nodes.contains(id))
        id = newRecordId();
    return id;
}

QString freeEdgeId(const Graph &graph)
{
    QString id = newRecordId();
    while (graph.edges.contains(id))
        id = newRecordId();
    return id;
}
