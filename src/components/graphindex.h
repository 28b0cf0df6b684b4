#pragma once

#include "model/graph.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

// Per-call look-ups of a graph for the writes of one batch of results (a node's entries):
// built in one pass when first asked, then kept in step by the caller's insertions, so a batch
// of k entries costs one pass over the graph instead of k. They give the answers of the scans
// they replace: the key function holds the component's own comparison rules. Build a lookup
// per call and drop it with the call: it does not see changes made by others meanwhile.

// A lookup key made of several texts, none of which can run into its neighbour.
QString lookupKey(std::initializer_list<QStringView> parts);
// The usual key of "a node of this type and label": type trimmed and case ignored, label exact.
QString typeLabelKey(const QString &type, const QString &label);

class NodeLookup
{
public:
    // The key of a node; an empty key keeps the node out of the lookup.
    using KeyOf = std::function<QString(const Node &node)>;

    NodeLookup(const Graph *graph, KeyOf keyOf);
    // For look-ups where a node answers to several keys (its label and each of its "asn"
    // values, say): each key goes to the first node met with it; empty keys are left out.
    using KeysOf = std::function<QStringList(const Node &node)>;
    NodeLookup(const Graph *graph, KeysOf keysOf);

    // Id of the first node, in the node table's iteration order at build time, with `key`;
    // empty when none (or without a graph).
    QString find(const QString &key);
    // Records a node the caller has just inserted into the graph.
    void add(const Node &node);

private:
    void build();
    void insertKeys(const Node &node);

    const Graph *graph_;
    KeyOf keyOf_; // one of the two
    KeysOf keysOf_;
    bool built_ = false;
    QHash<QString, QString> ids_;
};

class EdgeLookup
{
public:
    // The key of a relation; an empty key keeps the relation out of the lookup.
    using KeyOf = std::function<QString(const Edge &edge)>;

    EdgeLookup(const Graph *graph, KeyOf keyOf);

    // True when some relation has `key` (false without a graph).
    bool contains(const QString &key);
    // Records a relation the caller has just inserted into the graph.
    void add(const Edge &edge);

private:
    void build();

    const Graph *graph_;
    KeyOf keyOf_;
    bool built_ = false;
    QSet<QString> keys_;
};

// The writes of a component into a graph: each names what it writes to the runs of the graph
// (RunWrites), whose end makes those records whole.

// The node `id` of `graph`, to be changed in place; null for a null graph or a missing node.
// Valid until the next insertion into the node table.
Node *nodeOf(Graph *graph, const QString &id);
// Puts `node` into `graph` under its id; nothing for a null graph.
void insertNode(Graph *graph, const Node &node);
// Puts `edge` into `graph` under its id; nothing for a null graph.
void insertEdge(Graph *graph, const Edge &edge);

// A node of the record's defaults with a fresh id, `label`, `type`, `color` and `size`: a node
// that a component creates for a result.
Node newResultNode(const QString &label, const QString &type, const QColor &color, double size);

// The key of a directed relation by its ends and label, for an EdgeLookup: `directedEdgeKey`
// of a relation is empty (left out) unless it is directed.
QString directedEdgeKey(const QString &src, const QString &dst, const QString &label);
QString directedEdgeKey(const Edge &edge);

// Inserts into `graph` a new relation from `src` to `dst` (fresh id, `label` shown, no type,
// `direction`, every other field at its default) and records it in `edges`, unless `edges`
// already holds `key`. True when it inserted.
bool insertEdgeUnless(Graph *graph, EdgeLookup &edges, const QString &key, const QString &src, const QString &dst,
                      const QString &label, EdgeDirection direction = EdgeDirection::Directed);

// One result of a processed node that stands as a node of its own (an address, a prefix, an AS).
struct ResultNode
{
    QString label;
    // What a node made for it holds, in order (key, value).
    QList<QPair<QString, QString>> attributes;
    // Its key among the keys of ResultLinks::nodeKeys; empty: typeLabelKey of the links' node
    // type and the label.
    QString key;
};

// How linkResultNodes finds, makes and links the nodes of the results.
struct ResultLinks
{
    ResultLinks(const QString &type, const QColor &color, const QString &label)
        : nodeType(type), nodeColor(color), edgeLabel(label)
    {
    }

    QString nodeType;
    QColor nodeColor;
    QString edgeLabel;
    EdgeDirection direction = EdgeDirection::Directed;
    // The keys an existing node answers to; empty: typeLabelKey of its type and label, so the
    // node of a result is one of the links' type (trimmed, case ignored) and the label exactly.
    NodeLookup::KeysOf nodeKeys;
    // True: any relation from the processed node to the result's node links them already,
    // whatever its label and direction. False: one of the label and the direction does (either
    // way round when undirected).
    bool anyRelation = false;
    // When set, a node found for a result is handed to it with the result (to take the
    // attributes it lacks, say); otherwise a found node is left as it is.
    std::function<void(Node &found, const ResultNode &result)> updateFound;
};

// For each result in order: the node that stands for it, else a new one (newResultNode of the
// links' type and colour and the processed node's size, with the result's attributes), then a
// relation from `nodeId` to it with the links' label and direction unless one links them
// already. The nodes made ring `nodeId` (placeAroundNode). Nothing without a graph or when
// `nodeId` is gone.
void linkResultNodes(Graph *graph, const QString &nodeId, const QList<ResultNode> &results, const ResultLinks &links);
