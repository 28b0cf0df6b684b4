#pragma once

#include "graph.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Changes to a Graph shared by the window, the components, the REST API and the assistant, so
// that each leaves the same graph behind. None of them asks anything or touches a scene: the
// caller asks first and rebuilds its items afterwards. Group routines: groupoperations.h.

// How many relations have at least one end among `nodeIds`.
int countTouchingEdges(const Graph &graph, const QSet<QString> &nodeIds);

// The ids of the relations that have at least one end among `nodeIds`.
QSet<QString> touchingEdgeIds(const Graph &graph, const QSet<QString> &nodeIds);

// Removes the nodes and every relation that touches one of them. A deleted group's members are
// let go rather than left naming a group that no longer exists, which would hide them from the
// canvas for good: a member of an expanded group stays where it is shown, a member of a
// collapsed one comes out at its place in the group, as when the group is dissolved. Ids the
// graph does not hold are passed over.
void removeNodesAndTheirEdges(Graph &graph, const QSet<QString> &nodeIds);
// The same when the relations that touch the nodes are known already (touchingEdgeIds of the
// same graph): no pass over every relation.
void removeNodesAndTheirEdges(Graph &graph, const QSet<QString> &nodeIds, const QSet<QString> &touching);

// Removes the relations `ids`; ids the graph does not hold are passed over. How many went.
int removeEdges(Graph &graph, const QStringList &ids);

// A copy of `node` ready to go into `graph` beside it: its id when that is free and not empty,
// otherwise a fresh one; new attribute row ids (the originals are keys of the project
// database). `graph` is not changed. (A node from the clipboard: prepareNodeForPaste.)
Node prepareNodeClone(const Node &node, const Graph &graph);

// What createRelationsFromSource did.
struct RelationsCreated
{
    QStringList ids; // the new relations, in target order
    int ignored = 0; // targets missing from the graph or equal to the source
};

// One relation from `templ.src` to each of `targets`, each a copy of `templ` with that target
// as end and a fresh id (the id of `templ` is never used). Targets the graph does not hold, and
// the source itself, are ignored; nothing is made when the source is missing (every target
// then counts as ignored).
RelationsCreated createRelationsFromSource(Graph &graph, const Edge &templ,
                                           const QStringList &targets);

// Makes every text of `graph` whole, as the project store writes it: each lone surrogate (half
// of a pair, which a service's JSON can send) becomes U+FFFD (withWholeCharacters). Records whose
// ids become one are one record: the last in id order takes the place of the others, as a record
// takes the place of one of the same id (a whole id is the last, U+FFFD coming after every
// surrogate); a node that gives way lets its members go and leaves its groups' lists, and the
// relations that named it name the one that stays. Attributes that become the same (key, value)
// pair are kept once, a member listed twice once. Whether anything changed.
bool makeTextsWhole(Graph &graph);
// The same for the nodes `nodeIds` and the relations `edgeIds` of `graph` alone, what a
// component's run wrote (ids the graph does not hold are passed over). The other records are
// left as they are, but for the relation ends, members and parent groups that named one of
// those nodes by an id that was not whole: they name the node that stays.
bool makeTextsWhole(Graph &graph, const QSet<QString> &nodeIds, const QSet<QString> &edgeIds);
