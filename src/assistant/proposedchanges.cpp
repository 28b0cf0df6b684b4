#include "proposedchanges.h"

#include "model/recordids.h"
#include "model/rowids.h"
#include "model/storabletext.h"
#include "model/storerows.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QSet>
#include <QVariant>

namespace {

// Relations listed by name under a deleted node; the rest are counted.
constexpr int kListedRelations = 20;

QString proposedChangesTr(const char *text)
{
    return QCoreApplication::translate("ProposedChanges", text);
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString idOf(const QJsonObject &change, const char *member)
{
    const QString id = change.value(QLatin1String("id")).toString();
    return id.isEmpty() ? change.value(QLatin1String(member)).toObject().value(QLatin1String("id")).toString() : id;
}

// "[label] (id)" of a node end as the graph holds it.
QString endText(const Graph &graph, const QString &id)
{
    const auto it = graph.nodes.constFind(id);
    return QStringLiteral("[%1] (%2)").arg(it == graph.nodes.cend() ? QString() : it->label, id);
}

QString relationText(const Graph &graph, const Edge &e)
{
    return proposedChangesTr("[%1] (type=%2, id=%3)\n  %4 -> %5")
        .arg(e.label, e.type, e.id, endText(graph, e.src), endText(graph, e.dst));
}

// The attributes of a new record, in key order; "attributs : k=\"v\", ..." or empty.
QList<Attribute> attributesOf(const QJsonObject &record, QString *listed)
{
    QList<Attribute> attrs;
    const QJsonValue value = record.value(QLatin1String("attributes"));
    if (!value.isObject())
        return attrs;
    const QJsonObject map = value.toObject();
    QStringList parts;
    for (auto it = map.begin(); it != map.end(); ++it) {
        attrs.append(Attribute{newRecordId(), it.key(), attributeText(it.value())});
        parts.append(it.key() + QLatin1Char('=') + quoted(attrs.last().value));
    }
    if (!parts.isEmpty())
        *listed = proposedChangesTr("\n  attributs : %1").arg(parts.join(QStringLiteral(", ")));
    return attrs;
}

// The members of the group `group` (about to go) come out of it: a member of an expanded
// group stays where it is shown, one of a collapsed group comes out at its place in the
// group. Left naming a group that no longer exists, they would be hidden for good.
int letGroupMembersGo(Graph &graph, const Node &group)
{
    int released = 0;
    for (Node &member : graph.nodes) {
        if (member.parentGroup != group.id || member.id == group.id)
            continue;
        if (!group.expanded)
            member.pos = group.pos + member.groupOffset;
        member.parentGroup.clear();
        member.groupOffset = QPointF(0, 0);
        ++released;
    }
    return released;
}

// A node leaving its place (replaced whole) leaves its group's member list too.
void leaveParentGroup(Graph &graph, const Node &node)
{
    if (node.parentGroup.isEmpty())
        return;
    const auto it = graph.nodes.find(node.parentGroup);
    if (it != graph.nodes.end())
        it->groupMembers.removeAll(node.id);
}

struct Patch
{
    QStringList lines;
};

// Applies the label, type and description members of `patch` to the three fields; one line
// per field that changes.
void patchFields(const QJsonObject &patch, QString *label, QString *type, QString *description, Patch *out)
{
    const std::pair<const char *, QString *> fields[] = {
        {"label", label}, {"type", type}, {"description", description}};
    for (const auto &[name, field] : fields) {
        if (!patch.contains(QLatin1String(name)))
            continue;
        const QString value = patch.value(QLatin1String(name)).toString();
        if (value == *field)
            continue;
        out->lines.append(proposedChangesTr("  %1 : %2 → %3").arg(QLatin1String(name), quoted(*field), quoted(value)));
        *field = value;
    }
}

// Applies the "attributes" member of `patch` to an attribute list: null removes every
// attribute of that key, any other value sets the first one (or appends one). The keys set
// and removed are reported through `set` and `removed`.
void patchAttributes(const QJsonObject &patch, QList<Attribute> &attrs, Patch *out, QStringList *set,
                     QStringList *removed)
{
    const QJsonValue value = patch.value(QLatin1String("attributes"));
    if (!value.isObject())
        return;
    const QJsonObject map = value.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString &key = it.key();
        if (it.value().isNull()) {
            const qsizetype before = attrs.size();
            attrs.removeIf([&key](const Attribute &a) { return a.key == key; });
            if (attrs.size() != before) {
                out->lines.append(proposedChangesTr("  attribut %1 supprimé").arg(quoted(key)));
                removed->append(key);
            }
            continue;
        }
        const QString text = attributeText(it.value());
        auto found = std::find_if(attrs.begin(), attrs.end(), [&key](const Attribute &a) { return a.key == key; });
        if (found == attrs.end()) {
            attrs.append(Attribute{newRecordId(), key, text});
        } else if (found->value == text) {
            continue;
        } else {
            found->value = text;
            // The project keeps one row per key and value: one the row set now repeats goes.
            const QString id = found->id;
            keepPairsOnce(attrs, id);
        }
        out->lines.append(proposedChangesTr("  attribut %1 = %2").arg(quoted(key), quoted(text)));
        set->append(key);
    }
}

class Applier
{
public:
    explicit Applier(Graph &graph)
        : graph_(graph)
    {
    }

    void apply(const QJsonValue &value, qsizetype index)
    {
        if (!value.isObject()) {
            ++outcome.skipped;
            return;
        }
        // Nothing of a change is kept when one of its texts cannot be.
        const QString unstorable = jsonTextRefusal(value);
        if (!unstorable.isEmpty()) {
            ++outcome.skipped;
            outcome.refusals.append(proposedChangesTr("Changement n° %1 ignoré : %2").arg(index + 1).arg(unstorable));
            return;
        }
        const QJsonObject change = value.toObject();
        const QString kind = change.value(QLatin1String("kind")).toString();
        bool done = false;
        if (kind == QLatin1String("add_node"))
            done = addNode(change);
        else if (kind == QLatin1String("add_edge") || kind == QLatin1String("add_relation"))
            done = addEdge(change);
        else if (kind == QLatin1String("update_node"))
            done = updateNode(change);
        else if (kind == QLatin1String("update_edge"))
            done = updateEdge(change);
        else if (kind == QLatin1String("delete_node"))
            done = deleteNode(change);
        else if (kind == QLatin1String("delete_edge") || kind == QLatin1String("delete_relation"))
            done = deleteEdge(change);
        if (!done)
            ++outcome.skipped;
    }

    ProposedChangesOutcome outcome;

private:
    bool addNode(const QJsonObject &change)
    {
        const QJsonObject record = change.value(QLatin1String("node")).toObject();
        if (record.isEmpty())
            return false;
        Node node;
        node.id = record.value(QLatin1String("id")).toString();
        if (node.id.isEmpty())
            node.id = newRecordId();
        node.label = record.value(QLatin1String("label")).toString();
        node.type = record.value(QLatin1String("type")).toString();
        node.description = record.value(QLatin1String("description")).toString();
        QString listed;
        node.attrs = attributesOf(record, &listed);

        QString line;
        const auto old = graph_.nodes.constFind(node.id);
        if (old == graph_.nodes.cend()) {
            line = proposedChangesTr("Ajouter nœud: [%1] (type=%2, id=%3)").arg(node.label, node.type, node.id);
        } else {
            const Node previous = *old;
            line = proposedChangesTr("Remplacer nœud: [%1] (type=%2, id=%3) par [%4] (type=%5)")
                       .arg(previous.label, previous.type, node.id, node.label, node.type);
            leaveParentGroup(graph_, previous);
            if (previous.isGroup) {
                const int released = letGroupMembersGo(graph_, previous);
                if (released > 0)
                    line += proposedChangesTr("\n  groupe remplacé : %1 membre(s) en sortent").arg(released);
            }
        }
        graph_.nodes.insert(node.id, node);
        outcome.lines.append(line + listed);
        outcome.changed = true;
        return true;
    }

    bool addEdge(const QJsonObject &change)
    {
        const QJsonObject record = change.value(QLatin1String("edge")).toObject();
        if (record.isEmpty())
            return false;
        Edge edge;
        edge.id = record.value(QLatin1String("id")).toString();
        if (edge.id.isEmpty())
            edge.id = newRecordId();
        edge.label = record.value(QLatin1String("label")).toString();
        edge.type = record.value(QLatin1String("type")).toString();
        edge.src = record.value(QLatin1String("source")).toString();
        edge.dst = record.value(QLatin1String("target")).toString();
        edge.description = record.value(QLatin1String("description")).toString();
        // Its ends are not looked up: a relation to an id that is no node is kept (the scene
        // draws it once both ends are nodes).
        QString listed;
        edge.attrs = attributesOf(record, &listed);
        for (const Attribute &a : std::as_const(edge.attrs)) {
            if (!edge.attrMap.contains(a.key))
                edge.attrMap.insert(a.key, a.value);
        }
        const bool replaces = graph_.edges.contains(edge.id);
        const QString line = (replaces ? proposedChangesTr("Remplacer relation: %1") : proposedChangesTr("Ajouter relation: %1"))
                                 .arg(relationText(graph_, edge));
        graph_.edges.insert(edge.id, edge);
        outcome.lines.append(line + listed);
        outcome.changed = true;
        return true;
    }

    bool updateNode(const QJsonObject &change)
    {
        const QString id = change.value(QLatin1String("id")).toString();
        const auto it = id.isEmpty() ? graph_.nodes.end() : graph_.nodes.find(id);
        if (it == graph_.nodes.end())
            return false;
        outcome.changed = true;
        const QJsonObject patch = change.value(QLatin1String("patch")).toObject();
        const QString before = it->label;
        Patch out;
        QStringList set, removed;
        patchFields(patch, &it->label, &it->type, &it->description, &out);
        patchAttributes(patch, it->attrs, &out, &set, &removed);
        if (out.lines.isEmpty())
            return false;
        outcome.lines.append(proposedChangesTr("Mise à jour nœud: [%1] (id=%2)\n").arg(before, id) + out.lines.join(QLatin1Char('\n')));
        return true;
    }

    bool updateEdge(const QJsonObject &change)
    {
        const QString id = change.value(QLatin1String("id")).toString();
        const auto it = id.isEmpty() ? graph_.edges.end() : graph_.edges.find(id);
        if (it == graph_.edges.end())
            return false;
        outcome.changed = true;
        const QJsonObject patch = change.value(QLatin1String("patch")).toObject();
        Edge edge = *it;
        // A save writes the list whenever it is not empty: entries only in the map go into
        // the list first, or a patch that fills the list would lose them. A relation without a
        // list takes the rows the store writes for its map, with their ids.
        if (edge.attrs.isEmpty())
            edge.attrs = edgeAttributeRows(edge);
        for (auto m = edge.attrMap.cbegin(); m != edge.attrMap.cend(); ++m) {
            const QString &key = m.key();
            if (std::none_of(edge.attrs.cbegin(), edge.attrs.cend(), [&key](const Attribute &a) { return a.key == key; }))
                edge.attrs.append(Attribute{newRecordId(), key, m.value().toString()});
        }
        const QString before = edge.label;
        Patch out;
        QStringList set, removed;
        patchFields(patch, &edge.label, &edge.type, &edge.description, &out);
        patchAttributes(patch, edge.attrs, &out, &set, &removed);
        if (out.lines.isEmpty())
            return false;
        for (const QString &key : std::as_const(removed))
            edge.attrMap.remove(key);
        for (const QString &key : std::as_const(set)) {
            const auto first = std::find_if(edge.attrs.cbegin(), edge.attrs.cend(),
                                            [&key](const Attribute &a) { return a.key == key; });
            edge.attrMap.insert(key, first->value);
        }
        *it = edge;
        outcome.lines.append(proposedChangesTr("Mise à jour relation: [%1] (id=%2)\n").arg(before, id) + out.lines.join(QLatin1Char('\n')));
        return true;
    }

    bool deleteNode(const QJsonObject &change)
    {
        const QString id = idOf(change, "node");
        if (id.isEmpty())
            return false;
        outcome.changed = true;
        QStringList relations;
        int count = 0;
        for (const Edge &e : std::as_const(graph_.edges)) {
            if (e.src != id && e.dst != id)
                continue;
            if (++count <= kListedRelations)
                relations.append(proposedChangesTr("\n  avec la relation [%1] (type=%2, id=%3) : %4 -> %5")
                                     .arg(e.label, e.type, e.id, endText(graph_, e.src), endText(graph_, e.dst)));
        }
        const auto node = graph_.nodes.constFind(id);
        if (node == graph_.nodes.cend() && count == 0)
            return false;
        QString line = node == graph_.nodes.cend()
                           ? proposedChangesTr("Suppression des relations du nœud absent id=%1").arg(id)
                           : proposedChangesTr("Suppression nœud: [%1] (type=%2, id=%3)").arg(node->label, node->type, id);
        line += relations.join(QString());
        if (count > kListedRelations)
            line += proposedChangesTr("\n  … et %1 autre(s) relation(s)").arg(count - kListedRelations);
        for (auto e = graph_.edges.begin(); e != graph_.edges.end();) {
            if (e->src == id || e->dst == id)
                e = graph_.edges.erase(e);
            else
                ++e;
        }
        if (node != graph_.nodes.cend()) {
            const Node removed = *node;
            graph_.nodes.remove(id);
            if (removed.isGroup) {
                const int released = letGroupMembersGo(graph_, removed);
                if (released > 0)
                    line += proposedChangesTr("\n  groupe supprimé : %1 membre(s) en sortent").arg(released);
            }
        }
        outcome.lines.append(line);
        return true;
    }

    bool deleteEdge(const QJsonObject &change)
    {
        const QString id = idOf(change, "edge");
        if (id.isEmpty())
            return false;
        outcome.changed = true;
        const auto it = graph_.edges.find(id);
        if (it == graph_.edges.end())
            return false;
        outcome.lines.append(proposedChangesTr("Suppression relation: %1").arg(relationText(graph_, *it)));
        graph_.edges.erase(it);
        return true;
    }

    Graph &graph_;
};

} // namespace

QString attributeText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        // A JSON integer within 64 bits is held exactly: every digit of it (a tweet's id).
        const QVariant exact = value.toVariant();
        if (exact.typeId() == QMetaType::LongLong)
            return QString::number(exact.toLongLong());
        // Written out in full, never in exponent form ("1.7e+09" is no Unix time a user
        // recognises): the shortest plain decimal that reads back as the same number.
        const double number = value.toDouble();
        if (number == 0)
            return QStringLiteral("0"); // -0 as well
        return QString::number(number, 'f', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

ProposedChangesOutcome applyProposedChanges(Graph &graph, const QJsonArray &changes)
{
    Applier applier(graph);
    for (qsizetype i = 0; i < changes.size(); ++i)
        applier.apply(changes.at(i), i);
    return applier.outcome;
}

QString proposedChangesSummary(const ProposedChangesOutcome &outcome)
{
    QString text = outcome.lines.join(QLatin1Char('\n'));
    if (outcome.skipped > 0) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += proposedChangesTr("%1 changement(s) ignoré(s)").arg(outcome.skipped);
        for (const QString &refusal : outcome.refusals)
            text += QLatin1Char('\n') + refusal;
    }
    return text;
}
