#pragma once

#include "graph.h"

#include <QFlags>
#include <QString>

class QSqlDatabase;

// Light reads of a project database for the lists of the REST API: only the tables and columns
// a list needs, read with the conversions and rules of SqlProjectStore::loadGraph (a later row
// of an id replaces an earlier one; attributes and medias of missing records are skipped; a
// relation's attribute map keeps the first value of a name), so a list built from them is the
// list a whole load gives. Fields not read keep their defaults.
enum class SummaryPart {
    Nodes = 0x1,          // id, label, type
    NodeAttributes = 0x2, // Node::attrs (with Nodes)
    NodeMedias = 0x4,     // name, file (as stored) and sha256 of each media, in stored order (with Nodes)
    Edges = 0x8,          // id, src, dst, label, type, direction
    EdgeAttributes = 0x10 // Edge::attrs and Edge::attrMap (with Edges)
};
Q_DECLARE_FLAGS(SummaryParts, SummaryPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(SummaryParts)

// Fills `graph` (emptied first) with the parts asked for; false with the driver's text on a
// failed query.
bool loadGraphSummary(const QSqlDatabase &db, SummaryParts parts, Graph &graph, QString *error = nullptr);
