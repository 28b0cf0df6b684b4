/*
 * Keeps group nodes and their members consistent: a group lists member ids in groupMembers, and
 * each member points back through parentGroup and keeps groupOffset, its place relative to the
 * group's pos. addNodesToGroup is the single entry for membership: it sets the offsets, takes the
 * nodes out of their former groups and then calls addBridgeRelations. addBridgeRelations copies
 * each relation that crosses the group's boundary onto the group node, under an id derived from
 * the group and the relation, and records these ids in the group's kBridgeEdgesKey attribute.
 * Dissolving and expanding put members back at group pos plus offset, and the cycle routines keep
 * the group nesting free of loops.
 */
#include "groupoperations.h"

#include "recordids.h"

#include <QCoreApplication>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace {

// Compares two relations field by field, leaving out the id. An older bridge with an id of its own
// still stands for a relation when it matches the fresh copy this way.
bool sameRelationApartFromId(const Edge &a, const Edge &b)
{
    return a.src == b.src && a.dst == b.dst && a.label == b.label && a.showLabel == b.showLabel
           && a.type == b.type && a.direction == b.direction && sameAttributeTexts(a.attrs, b.attrs)
           && a.attrMap == b.attrMap && a.description == b.description
           && a.validity.start == b.validity.start && a.validity.end == b.validity.end
           && a.color == b.color && a.width == b.width && a.visible == b.visible
           && a.hypothesis == b.hypothesis;
}

// The returned pointer points into group.attrs, so appending to that list can leave it dangling;
// recordBridges uses it before any append.
Attribute *bridgeAttribute(Node &group)
{
    for (Attribute &a : group.attrs) {
        if (a.key == QLatin1String(kBridgeEdgesKey))
            return &a;
    }
    return nullptr;
}

// Appends to the comma-separated list of the first bridge attribute, or creates the attribute with
// a fresh row id. Example: value "a" with ids {b, c} gives "a,b,c"; a blank value becomes "b,c".
// An empty list adds no empty attribute.
void recordBridges(Node &group, const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    const QString joined = ids.join(QLatin1Char(','));
    if (Attribute *a = bridgeAttribute(group)) {
        a->value = a->value.trimmed().isEmpty() ? joined : a->value + QLatin1Char(',') + joined;
        return;
    }
    group.attrs.append({newRecordId(), QString::fromLatin1(kBridgeEdgesKey), joined});
}

// Namespace of the bridge ids: the bridge of a relation in a group has one id, derived from
// both, so that it is found again whatever was edited in it or in the relation since.
const QUuid kBridgeNamespace(QStringLiteral("{6f1d2c3a-8b47-4e0e-9a55-3c2b7d9e4f10}"));

// The relation ids of `graph` with exactly one end among `members` (none at the group node),
// sorted, so that the recorded list does not depend on the hash order.
QStringList bridgedRelationIds(const Graph &graph, const QString &groupId, const QSet<QString> &members)
{
    QStringList ids;
    for (auto it = graph.edges.cbegin(); it != graph.edges.cend(); ++it) {
        const Edge &e = *it;
        // Relations already at the group node (its bridges among them) are never bridged again.
        if (e.src == groupId || e.dst == groupId)
            continue;
        // Exactly one end inside: a relation with both ends among the members, or neither, is
        // skipped.
        if (members.contains(e.src) != members.contains(e.dst))
            ids.append(it.key());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// Only the first attribute with the bridge key is read. "a, ,b" gives {a, b}, because blank parts
// are dropped. A group without that attribute gives an empty list.
QStringList bridgeRelationIds(const Node &group)
{
    for (const Attribute &a : group.attrs) {
        if (a.key != QLatin1String(kBridgeEdgesKey))
            continue;
        QStringList ids;
        for (const QString &part : a.value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString id = part.trimmed();
            if (!id.isEmpty())
                ids.append(id);
        }
        return ids;
    }
    return {};
}

// Name-based UUID version 5: the same group and relation ids always give the same bridge id. The
// newline sits between the two parts of the name.
QString bridgeIdFor(const QString &groupId, const QString &relationId)
{
    return QUuid::createUuidV5(kBridgeNamespace, groupId + QLatin1Char('\n') + relationId)
        .toString(QUuid::WithoutBraces);
}

// The group sits at the mean of the member positions, or at (0, 0) when there are none. Members
// are only listed here; insertGroupNode sets their parentGroup and offsets.
Node makeGroupNode(const Graph &graph, const QList<GroupMember> &members)
{
    QPointF centroid;
    for (const GroupMember &m : members)
        centroid += m.pos;
    if (!members.isEmpty())
        centroid /= members.size();

    Node group;
    group.id = freeNodeId(graph);
    group.label = QStringLiteral("Groupe");
    group.type = QStringLiteral("groupe");
    group.pos = centroid;
    group.isGroup = true;
    for (const GroupMember &m : members)
        group.groupMembers.append(m.id);
    return group;
}

// The members are taken out of the list before insertion so that addNodesToGroup treats them as
// new, with offsets, departures from former groups and bridges. The count returned is the number
// of bridge ids newly listed, not the number of members.
int insertGroupNode(Graph &graph, Node group)
{
    const QStringList members = group.groupMembers;
    group.groupMembers.clear();
    group.isGroup = true;
    graph.nodes.insert(group.id, group);
    return addNodesToGroup(graph, members, group.id).size();
}

// Returns only ids newly added to the recorded list. Missing or non-group ids change nothing.
QStringList addBridgeRelations(Graph &graph, const QString &groupId)
{
    const auto git = graph.nodes.find(groupId);
    if (git == graph.nodes.end() || !git->isGroup)
        return {};
    const QSet<QString> members(git->groupMembers.cbegin(), git->groupMembers.cend());
    const QStringList listed = bridgeRelationIds(*git);
    const QSet<QString> recorded(listed.cbegin(), listed.cend());

    // Each relation's bridge is found by its derived id. Bridges made before ids were derived
    // carry ids of their own: those still stand for a relation they copy field for field.
    QList<Edge> pending;
    QSet<QString> derived;
    QStringList ids;
    for (const QString &rid : bridgedRelationIds(graph, groupId, members)) {
        const QString id = bridgeIdFor(groupId, rid);
        derived.insert(id);
        // A bridge already in the graph is not rebuilt, so edits made to it since stay.
        if (graph.edges.contains(id)) {
            // There, but dropped from the list (an edited attribute): listed again.
            if (!recorded.contains(id))
                ids.append(id);
            continue;
        }
        // The copy keeps every field of the relation; only the inside end is swapped for the group
        // node.
        Edge bridge = graph.edges.value(rid);
        if (members.contains(bridge.src))
            bridge.src = groupId;
        else
            bridge.dst = groupId;
        bridge.id = id;
        pending.append(bridge);
    }
    using Ends = QPair<QString, QString>;
    // Listed bridges whose ids are not derived, grouped by their two ends so that a pending bridge
    // is compared only with those sharing its ends.
    QHash<Ends, QList<Edge>> older;
    for (const QString &id : listed) {
        const auto eit = graph.edges.constFind(id);
        if (!derived.contains(id) && eit != graph.edges.cend())
            older[Ends(eit->src, eit->dst)].append(*eit);
    }

    for (const Edge &bridge : std::as_const(pending)) {
        if (!older.isEmpty()) {
            QList<Edge> &sameEnds = older[Ends(bridge.src, bridge.dst)];
            const auto match = std::find_if(sameEnds.begin(), sameEnds.end(), [&bridge](const Edge &b) {
                return sameRelationApartFromId(b, bridge);
            });
            // A matched older bridge is used up, so that two identical pending copies cannot both
            // be absorbed by one older bridge.
            if (match != sameEnds.end()) {
                sameEnds.erase(match);
                continue;
            }
        }
        graph.edges.insert(bridge.id, bridge);
        // A bridge deleted by hand and made again is listed once.
        if (!recorded.contains(bridge.id))
            ids.append(bridge.id);
    }
    // The insertions above may have moved the group's record in the hash.
    recordBridges(graph.nodes[groupId], ids);
    return ids;
}

// Passed over: the group itself, missing nodes and any node that would close a nesting cycle.
// Example: node at (110, 50), group at (100, 100), offset (10, -50). A node already in this group
// gets its offset recomputed and is listed once.
QStringList addNodesToGroup(Graph &graph, const QStringList &ids, const QString &groupId)
{
    {
        const auto git = graph.nodes.constFind(groupId);
        if (git == graph.nodes.cend() || !git->isGroup)
            return {};
    }
    const QPointF groupPos = graph.nodes[groupId].pos;
    QStringList added;
    // The nodes leaving each former group, taken out of its member list once at the end.
    QHash<QString, QSet<QString>> leaving;
    for (const QString &id : ids) {
        if (id == groupId)
            continue;
        const auto it = graph.nodes.find(id);
        if (it == graph.nodes.end() || !groupCycleThrough(graph, groupId, {id}).isEmpty())
            continue;
        const QString former = it->parentGroup;
        if (!former.isEmpty() && former != groupId)
            leaving[former].insert(id);
        Node &node = graph.nodes[id];
        node.parentGroup = groupId;
        node.groupOffset = node.pos - groupPos;
        added.append(id);
    }
    // A former group that is gone or no longer a group is skipped.
    for (auto lit = leaving.cbegin(); lit != leaving.cend(); ++lit) {
        const auto fit = graph.nodes.find(lit.key());
        if (fit == graph.nodes.end() || !fit->isGroup)
            continue;
        const QSet<QString> &gone = lit.value();
        fit->groupMembers.removeIf([&gone](const QString &m) { return gone.contains(m); });
    }
    Node &group = graph.nodes[groupId];
    group.groupMembers.append(added);
    group.groupMembers.removeDuplicates();
    // The result is the list of new bridge ids, not the nodes that were added.
    return addBridgeRelations(graph, groupId);
}

// The group is copied before the hash changes. Every relation at the group node goes, its bridges
// included, and the bridge attribute goes with the node.
bool dissolveGroup(Graph &graph, const QString &groupId)
{
    const auto git = graph.nodes.constFind(groupId);
    if (git == graph.nodes.cend() || !git->isGroup)
        return false;
    const Node group = *git;
    for (const QString &id : group.groupMembers) {
        const auto it = graph.nodes.find(id);
        if (it == graph.nodes.end())
            continue;
        it->pos = group.pos + it->groupOffset;
        it->parentGroup.clear();
        it->groupOffset = QPointF(0, 0);
    }
    for (auto it = graph.edges.begin(); it != graph.edges.end();) {
        if (it->src == groupId || it->dst == groupId)
            it = graph.edges.erase(it);
        else
            ++it;
    }
    graph.nodes.remove(groupId);
    return true;
}

// Only a collapsed group expands; each member returns to group pos plus its offset, and missing
// members are passed over.
bool expandGroup(Graph &graph, const QString &groupId)
{
    const auto git = graph.nodes.find(groupId);
    if (git == graph.nodes.end() || !git->isGroup || git->expanded)
        return false;
    git->expanded = true;
    const QPointF origin = git->pos;
    const QStringList members = git->groupMembers;
    for (const QString &id : members) {
        const auto it = graph.nodes.find(id);
        if (it != graph.nodes.end())
            it->pos = origin + it->groupOffset;
    }
    return true;
}

// Collapsing only clears the flag; member positions are left as they are.
bool collapseGroup(Graph &graph, const QString &groupId)
{
    const auto git = graph.nodes.find(groupId);
    if (git == graph.nodes.end() || !git->isGroup || !git->expanded)
        return false;
    git->expanded = false;
    return true;
}

// The group node itself is not copied. Members become top-level in the copy, and only relations
// with both ends among the members come along. A missing group gives an empty graph.
Graph groupSubgraph(const Graph &graph, const QString &groupId)
{
    Graph part;
    const auto git = graph.nodes.constFind(groupId);
    if (git == graph.nodes.cend() || !git->isGroup)
        return part;
    const QSet<QString> members(git->groupMembers.cbegin(), git->groupMembers.cend());
    for (auto it = graph.nodes.cbegin(); it != graph.nodes.cend(); ++it) {
        if (!members.contains(it.key()))
            continue;
        Node copy = *it;
        copy.parentGroup.clear();
        copy.groupOffset = QPointF(0, 0);
        part.nodes.insert(it.key(), copy);
    }
    for (auto it = graph.edges.cbegin(); it != graph.edges.cend(); ++it) {
        if (members.contains(it->src) && members.contains(it->dst))
            part.edges.insert(it.key(), *it);
    }
    return part;
}

// Walks depth first; reachedFrom maps each node to the group that reached it, with the starting
// members mapped to groupId. Example: members {A}, A holds {G}: A reaches G, and the chain is
// rebuilt back as {G, A, G}. A member equal to groupId gives {G, G}. Without a cycle the result is
// empty.
QStringList groupCycleThrough(const QString &groupId, const QStringList &members,
                              const std::function<QStringList(const QString &groupId)> &membersOf)
{
    // Depth first from each member, remembering how each group was reached.
    QHash<QString, QString> reachedFrom;
    QStringList stack;
    for (const QString &member : members) {
        if (reachedFrom.contains(member))
            continue;
        reachedFrom.insert(member, groupId);
        stack.append(member);
    }
    while (!stack.isEmpty()) {
        const QString current = stack.takeLast();
        if (current == groupId) {
            QStringList chain{groupId};
            for (QString at = reachedFrom.value(current); at != groupId; at = reachedFrom.value(at))
                chain.prepend(at);
            chain.prepend(groupId);
            return chain;
        }
        const QStringList inside = membersOf(current);
        // Pushed in reverse so that the stack pops members in list order.
        for (auto it = inside.crbegin(); it != inside.crend(); ++it) {
            if (!reachedFrom.contains(*it)) {
                reachedFrom.insert(*it, current);
                stack.append(*it);
            }
        }
    }
    return {};
}

QStringList groupCycleThrough(const Graph &graph, const QString &groupId, const QStringList &members)
{
    // Only existing group nodes have members; any other id ends the walk there.
    return groupCycleThrough(groupId, members, [&graph](const QString &id) {
        const auto it = graph.nodes.constFind(id);
        return it != graph.nodes.cend() && it->isGroup ? it->groupMembers : QStringList();
    });
}

namespace {

QString groupCycleTr(const char *text)
{
    return QCoreApplication::translate("GroupOperations", text);
}

// "« label »", or the id when the node has no label.
QString quotedNodeName(const Graph &graph, const QString &id)
{
    const QString label = graph.nodes.value(id).label.trimmed();
    return QStringLiteral("« %1 »").arg(label.isEmpty() ? id : label);
}

} // namespace

// Roots are visited in sorted order, so the same graph always loses the same memberships. Each
// message names the member that was taken out and its group.
QStringList breakGroupCycles(Graph &graph)
{
    QStringList groups;
    for (const Node &n : std::as_const(graph.nodes)) {
        if (n.isGroup)
            groups.append(n.id);
    }
    std::sort(groups.begin(), groups.end());
    enum class Mark { Open, Done };
    QHash<QString, Mark> marks;
    QStringList removed;
    // Iterative depth first walk; a member met while still open closes a cycle.
    for (const QString &root : std::as_const(groups)) {
        if (marks.contains(root))
            continue;
        struct Frame
        {
            QString id;
            qsizetype next = 0;
        };
        QList<Frame> path{{root, 0}};
        marks.insert(root, Mark::Open);
        while (!path.isEmpty()) {
            Frame &top = path.last();
            // Every id on the path exists: roots come from the hash, and members are pushed only
            // when present, so operator[] adds no node.
            Node &group = graph.nodes[top.id];
            if (!group.isGroup || top.next >= group.groupMembers.size()) {
                marks.insert(top.id, Mark::Done);
                path.removeLast();
                continue;
            }
            const QString member = group.groupMembers.at(top.next);
            const auto mark = marks.constFind(member);
            if (mark != marks.cend() && *mark == Mark::Open) {
                // The groups of the cycle open, so that every node of it shows.
                const auto first = std::find_if(path.cbegin(), path.cend(), [&member](const Frame &f) { return f.id == member; });
                for (auto f = first; f != path.cend(); ++f)
                    graph.nodes[f->id].expanded = true;
                // next is not advanced: removeAt shifts the following member into the same index.
                group.groupMembers.removeAt(top.next);
                const auto it = graph.nodes.find(member);
                // The member's parentGroup is cleared only when it named this group; another
                // group's claim on it is left alone.
                if (it != graph.nodes.end() && it->parentGroup == top.id) {
                    it->parentGroup.clear();
                    it->groupOffset = QPointF();
                }
                removed.append(groupCycleTr("%1 retiré du groupe %2, qu'il contenait déjà.")
                                   .arg(quotedNodeName(graph, member), quotedNodeName(graph, top.id)));
                continue;
            }
            ++top.next;
            // Members already Done, or missing from the graph, are not walked again but stay in
            // the list.
            if (mark == marks.cend() && graph.nodes.contains(member)) {
                marks.insert(member, Mark::Open);
                path.append({member, 0});
            }
        }
    }
    return removed;
}
