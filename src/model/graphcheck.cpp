/*
 * Checks a Graph against its consistency rules and collects one readable line per broken rule.
 * checkGraph walks nodes and then relations in sorted key order, so the report comes out in the
 * same order whatever the hash order. Each node is checked for its id, the two-way link with its
 * parent group, group cycles, recorded bridge relations and duplicate attributes. Each relation is
 * checked for its id, both ends and its attribute map against its attribute list. The helpers only
 * append to the shared problems list and never stop early, so every problem is reported.
 */
#include "graphcheck.h"

#include "groupoperations.h"

#include <QPair>
#include <QSet>

#include <algorithm>

namespace {

// Sorting fixes the order of the report, since QHash iteration order is not stable.
template<class Records>
QStringList sortedKeys(const Records &records)
{
    QStringList keys = records.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

void checkDuplicateAttributes(const QString &what, const QList<Attribute> &attrs,
                              QStringList &problems)
{
    // Duplicates are judged on the (key, value) pair, so one key with two different values is
    // allowed; a pair present three times is reported twice.
    QSet<QPair<QString, QString>> seen;
    for (const Attribute &a : attrs) {
        if (seen.contains({a.key, a.value}))
            problems.append(QStringLiteral("%1 holds the attribute (%2, %3) twice").arg(what, a.key, a.value));
        seen.insert({a.key, a.value});
    }
}

void checkAttributeMap(const QString &what, const Edge &e, QStringList &problems)
{
    // All values of a key are gathered first so that the map may hold any row's value: rows
    // (colour, red) and (colour, blue) accept either one in the map.
    QHash<QString, QStringList> listed; // key -> the values of its rows
    for (const Attribute &a : e.attrs)
        listed[a.key].append(a.value);
    // A key shared by several rows is checked only once.
    QSet<QString> seen;
    for (const Attribute &a : e.attrs) { // in list order, for a stable report
        if (seen.contains(a.key))
            continue;
        seen.insert(a.key);
        // Map values are compared as text through toString against the listed strings.
        const auto entry = e.attrMap.constFind(a.key);
        // The attribute editor leaves rows without a name out of the map.
        if (entry == e.attrMap.cend() && a.key.trimmed().isEmpty())
            continue;
        if (entry == e.attrMap.cend())
            problems.append(QStringLiteral("%1: attribute %2 is listed but not in the map").arg(what, a.key));
        else if (!listed.value(a.key).contains(entry.value().toString()))
            problems.append(QStringLiteral("%1: attribute %2 is %3 in the map, not a listed value")
                                .arg(what, a.key, entry.value().toString()));
    }
    // With an empty list, map keys that no row names are not reported.
    if (e.attrs.isEmpty())
        return;
    for (auto it = e.attrMap.cbegin(); it != e.attrMap.cend(); ++it) {
        if (!listed.contains(it.key()))
            problems.append(QStringLiteral("%1: attribute %2 is in the map but not listed").arg(what, it.key()));
    }
}

} // namespace

QStringList checkGraph(const Graph &graph)
{
    QStringList problems;
    const QStringList nodeKeys = sortedKeys(graph.nodes);
    const QStringList edgeKeys = sortedKeys(graph.edges);

    for (const QString &key : nodeKeys) {
        const Node &n = *graph.nodes.constFind(key);
        const QString what = QStringLiteral("node %1").arg(key);
        if (n.id != key)
            problems.append(QStringLiteral("%1 holds the id %2").arg(what, n.id));
        // An empty parentGroup is not checked; a named one is tested in turn for existing, being a
        // group, and listing this node, and only the first failure is reported.
        if (!n.parentGroup.isEmpty()) {
            const auto group = graph.nodes.constFind(n.parentGroup);
            if (group == graph.nodes.cend())
                problems.append(QStringLiteral("%1: parent group %2 is not a node").arg(what, n.parentGroup));
            else if (!group->isGroup)
                problems.append(QStringLiteral("%1: parent group %2 is not a group").arg(what, n.parentGroup));
            else if (!group->groupMembers.contains(key))
                problems.append(QStringLiteral("%1: group %2 does not list it").arg(what, n.parentGroup));
        }
        // The reverse direction: each listed member must exist and point back to this node as its
        // parent group.
        for (const QString &member : n.groupMembers) {
            const auto it = graph.nodes.constFind(member);
            if (it == graph.nodes.cend())
                problems.append(QStringLiteral("%1 lists the member %2, which is not a node").arg(what, member));
            else if (it->parentGroup != key)
                problems.append(QStringLiteral("%1 lists the member %2, whose parent group is '%3'")
                                    .arg(what, member, it->parentGroup));
        }
        if (n.isGroup) {
            // Only group nodes start a cycle search; the returned path is shown joined with " > ".
            const QStringList cycle = groupCycleThrough(graph, key, n.groupMembers);
            if (!cycle.isEmpty())
                problems.append(QStringLiteral("%1 contains itself through %2").arg(what, cycle.join(QStringLiteral(" > "))));
        }
        for (const QString &bridge : bridgeRelationIds(n)) {
            if (!graph.edges.contains(bridge))
                problems.append(QStringLiteral("%1 records the bridge %2, which is not a relation").arg(what, bridge));
        }
        checkDuplicateAttributes(what, n.attrs, problems);
    }

    for (const QString &key : edgeKeys) {
        const Edge &e = *graph.edges.constFind(key);
        const QString what = QStringLiteral("relation %1").arg(key);
        if (e.id != key)
            problems.append(QStringLiteral("%1 holds the id %2").arg(what, e.id));
        // Both ends are checked separately, so a relation whose two ends are both missing gives
        // two lines.
        if (!graph.nodes.contains(e.src))
            problems.append(QStringLiteral("%1: source %2 is not a node").arg(what, e.src));
        if (!graph.nodes.contains(e.dst))
            problems.append(QStringLiteral("%1: target %2 is not a node").arg(what, e.dst));
        checkAttributeMap(what, e, problems);
        checkDuplicateAttributes(what, e.attrs, problems);
    }
    return problems;
}
