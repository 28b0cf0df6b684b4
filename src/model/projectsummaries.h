#pragma once

#include "attribute.h"
#include "edge.h"
#include "media.h"

#include <QFlags>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class QSqlDatabase;

// Light reads of a project database for the lists of the REST API: only the tables and columns
// a list needs, into small records, with the conversions and rules of SqlProjectStore::loadGraph
// (a later row of an id replaces an earlier one; attributes and medias of missing records are
// skipped; a relation's attribute map keeps the first value of a name), so a list built from
// them is the list a whole load gives.

// What a list knows of a node.
struct NodeSummary
{
    QString id;
    QString label;
    QString type;
    QList<Attribute> attrs;
    // Name, file (as stored, relative to the project folder) and SHA-256 of each media.
    QList<Media> medias;
};

// What a list knows of a relation.
struct EdgeSummary
{
    QString id;
    QString src;
    QString dst;
    QString label;
    QString type;
    EdgeDirection direction = EdgeDirection::Directed;
    QMap<QString, QVariant> attrMap;
};

struct GraphSummary
{
    QHash<QString, NodeSummary> nodes;
    QHash<QString, EdgeSummary> edges;
    // The types of the nodes (relations), each stored text once, for lists that need no more.
    QStringList nodeTypes;
    QStringList edgeTypes;
};

enum class SummaryPart {
    Nodes = 0x1,           // id, label, type
    NodeAttributes = 0x2,  // with Nodes
    NodeMedias = 0x4,      // with Nodes
    Edges = 0x8,           // id, src, dst, label, type, direction
    EdgeAttributes = 0x10, // the attribute map, with Edges
    NodeLabels = 0x20,     // id and label only (instead of Nodes)
    EdgeLabels = 0x40,     // id and label only (instead of Edges)
    NodeTypes = 0x80,      // GraphSummary::nodeTypes
    EdgeTypes = 0x100      // GraphSummary::edgeTypes
};
Q_DECLARE_FLAGS(SummaryParts, SummaryPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(SummaryParts)

// Fills `summary` (emptied first) with the parts asked for; false with the driver's text on a
// failed query.
bool loadGraphSummary(const QSqlDatabase &db, SummaryParts parts, GraphSummary &summary, QString *error = nullptr);

// The nodes, or the relations, holding an attribute named `key` (stored keys compared as they
// are) and, when `value` is not empty, of that value (for a relation, the first value of that
// name, the one its attribute map holds; for a node, any of its attributes of that name): only
// their rows are read, into `summary` (emptied first), with the columns of SummaryPart::Nodes
// (Edges). False with the driver's text on a failed query.
bool loadAttributeMatches(const QSqlDatabase &db, bool relations, const QString &key, const QString &value,
                          GraphSummary &summary, QString *error = nullptr);

// The query loadAttributeMatches runs, and the values it binds.
QString attributeMatchSql(bool relations);
QVariantList attributeMatchValues(bool relations, const QString &key, const QString &value);
