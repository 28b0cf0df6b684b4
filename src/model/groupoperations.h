#pragma once

#include "graph.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>

// The group routines of a graph, shared by the canvas background menu and the group commands
// so that both leave the same graph behind.
//
// A group is a node with its group flag set; its members name it as their parent group and
// keep their offset from the group's position. A bridge relation is a copy of a relation
// joining a member to an outside node, with the member's end replaced by the group node; the
// group's attribute "bridge_edges" lists the bridges' ids joined by ",". A relation gets at
// most one bridge per group, however often members are added: the bridge's id is derived from
// the group's and the relation's (bridgeIdFor), so editing either leaves it recognised.

inline constexpr char kBridgeEdgesKey[] = "bridge_edges";

// The bridge ids the group's "bridge_edges" attribute records, trimmed, empty parts left out.
QStringList bridgeRelationIds(const Node &group);

// One node going into a new group, with the position it has on the canvas.
struct GroupMember
{
    QString id;
    QPointF pos;
};

// A new group node for `members`, not yet in `graph`: a fresh id, label "Groupe", type
// "groupe", the group flag, the centroid of the members' positions as position (the origin
// for none) and the members' ids as member list. `graph` is not changed, so an abandoned group
// leaves nothing behind.
Node makeGroupNode(const Graph &graph, const QList<GroupMember> &members);

// Inserts `group` (as made by makeGroupNode, possibly edited) into `graph` and gives it its
// members as addNodesToGroup does; the number of bridge relations made.
int insertGroupNode(Graph &graph, Node group);

// Adds the nodes `ids` to the existing group `groupId`: ids the graph does not hold, the
// group's own id and groups that contain it (a cycle, groupCycleThrough) are passed over; a node leaves its former group's member list; each node
// takes the group as parent with its offset from the group's position; the member list is
// made distinct; then the bridges the group lacks are added. The new bridges' ids; nothing
// when `groupId` names no group node.
QStringList addNodesToGroup(Graph &graph, const QStringList &ids, const QString &groupId);

// The id of the bridge of relation `relationId` in group `groupId` (a UUID without braces).
QString bridgeIdFor(const QString &groupId, const QString &relationId);

// Makes the bridges that the group `groupId` lacks: one for every relation with exactly one
// end among its members (relations touching the group node are not bridged), unless the graph
// holds its bridge (bridgeIdFor), or a bridge the group recorded under an id of its own that
// copies it field for field (bridges of older projects). Their ids are appended to the group's
// "bridge_edges" attribute (created when missing). The new bridges' ids.
QStringList addBridgeRelations(Graph &graph, const QString &groupId);

// Dissolves the group `groupId`: each member it holds goes back to the group's position plus
// its offset, without parent group and with a zero offset; every relation touching the group
// node (its bridges among them) and the group node go. False, and nothing changed, when
// `groupId` names no group node.
bool dissolveGroup(Graph &graph, const QString &groupId);

// Expands the group `groupId`: its flag is set and each member it lists goes to the group's
// position plus its offset. False, and nothing changed, when `groupId` names no group node or
// the group is already expanded.
bool expandGroup(Graph &graph, const QString &groupId);

// Collapses the group `groupId`. The members keep their positions and offsets: the next
// expansion puts them back at their offsets from the group. False, and nothing changed, when
// `groupId` names no group node or the group is already collapsed.
bool collapseGroup(Graph &graph, const QString &groupId);

// The members of the group `groupId` (those it lists and the graph holds) as a graph of their
// own, without parent group and with a zero offset, with the relations whose two ends are
// members. Empty when `groupId` names no group node.
Graph groupSubgraph(const Graph &graph, const QString &groupId);

// Group cycles. A group may not contain itself, directly or through the groups it contains:
// the canvas hides the members of a collapsed group, so a cycle hides all of its groups.

// The chain by which the group `groupId` would contain itself with `members` as its members:
// the group, the groups on the way and the group again ("C", "B", "C"); empty when it would
// not. The members of the other groups come from `membersOf`.
QStringList groupCycleThrough(const QString &groupId, const QStringList &members,
                              const std::function<QStringList(const QString &groupId)> &membersOf);
// The same on a graph, whose groups are its group nodes and their member lists.
QStringList groupCycleThrough(const Graph &graph, const QString &groupId, const QStringList &members);

// Breaks every cycle of the graph's groups: the member that closes a cycle leaves the list of
// the group that names it (and that group as its parent), and the groups of the cycle are
// expanded so that all their nodes show. One French line per membership removed; none for a
// graph without cycles. Groups are walked in the order of their ids.
QStringList breakGroupCycles(Graph &graph);
