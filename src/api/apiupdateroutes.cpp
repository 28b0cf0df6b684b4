#include "apiupdateroutes.h"

#include "apibodyrules.h"
#include "model/graphoperations.h"
#include "model/groupoperations.h"
#include "model/projectpaths.h"
#include "model/projectrecords.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace {

const QString kIdKey = QStringLiteral("id");

// The shared shape of the update rules: a key the body holds is converted, stored and its
// name listed; a flag or number of another JSON type keeps the field and is listed all the same.
class Updater
{
public:
    explicit Updater(const QJsonObject &body) : body_(body) {}

    void text(const char *key, QString &field)
    {
        if (body_.contains(QLatin1String(key))) {
            field = apiTrimmedText(body_.value(QLatin1String(key)));
            updated_.append(QLatin1String(key));
        }
    }
    void flag(const char *key, bool &field)
    {
        if (!body_.contains(QLatin1String(key)))
            return;
        const QJsonValue value = body_.value(QLatin1String(key));
        if (value.isBool())
            field = value.toBool();
        updated_.append(QLatin1String(key));
    }
    void number(const QJsonObject &object, const char *key, const QString &listed,
                const std::function<void(double)> &store)
    {
        if (!object.contains(QLatin1String(key)))
            return;
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isDouble())
            store(value.toDouble());
        updated_.append(listed);
    }
    void number(const char *key, double &field)
    {
        number(body_, key, QLatin1String(key), [&field](double v) { field = v; });
    }
    void point(const char *key, QPointF &field)
    {
        const QJsonValue value = body_.value(QLatin1String(key));
        if (!value.isObject())
            return;
        const QString prefix = QLatin1String(key) + QLatin1Char('.');
        number(value.toObject(), "x", prefix + QLatin1Char('x'), [&field](double v) { field.setX(v); });
        number(value.toObject(), "y", prefix + QLatin1Char('y'), [&field](double v) { field.setY(v); });
    }
    void color(QColor &field)
    {
        const QColor color = apiColor(body_.value(QLatin1String("color")));
        if (color.isValid()) {
            field = color;
            updated_.append(QStringLiteral("color"));
        }
    }
    // Null or an empty object clears both ends; an object sets or clears the ends it holds.
    void validity(ValidityRange &field)
    {
        const QJsonValue value = body_.value(QLatin1String("validity"));
        if (value.isNull() || (value.isObject() && value.toObject().isEmpty())) {
            field = ValidityRange();
            updated_.append(QStringLiteral("validity"));
            return;
        }
        if (!value.isObject())
            return;
        const QJsonObject range = value.toObject();
        if (range.contains(QLatin1String("start"))) {
            field.start = apiDate(range.value(QLatin1String("start")));
            updated_.append(QStringLiteral("validity.start"));
        }
        if (range.contains(QLatin1String("end"))) {
            field.end = apiDate(range.value(QLatin1String("end")));
            updated_.append(QStringLiteral("validity.end"));
        }
    }
    void listed(const QString &name) { updated_.append(name); }
    const QStringList &updated() const { return updated_; }

private:
    const QJsonObject &body_;
    QStringList updated_;
};

// The node keys of the body up to "hypothesis", in table order.
QStringList applyNodeFields(Node &node, const QJsonObject &body)
{
    Updater u(body);
    u.text("label", node.label);
    u.text("type", node.type);
    u.text("mediaPath", node.mediaPath);
    u.text("description", node.description);
    if (body.contains(QLatin1String("shape"))) {
        node.shape = shapeFromName(apiText(body.value(QLatin1String("shape"))));
        u.listed(QStringLiteral("shape"));
    }
    u.color(node.color);
    u.number("size", node.size);
    u.point("pos", node.pos);
    u.validity(node.validity);
    u.flag("showLabel", node.showLabel);
    u.flag("anchored", node.anchored);
    u.flag("visible", node.visible);
    u.flag("hypothesis", node.hypothesis);
    return u.updated();
}

// The keys after the group keys: the expanded flag (the open tabs keep it; the project has no
// place for it) and the investigation link (kept in the project's side table).
QStringList applyNodeLinkFields(Node &node, const QJsonObject &body)
{
    Updater u(body);
    u.flag("expanded", node.expanded);
    u.flag("isInvestigationLink", node.isInvestigationLink);
    u.text("investigationPath", node.investigationPath);
    return u.updated();
}

QStringList applyEdgeFields(Edge &edge, const QJsonObject &body)
{
    Updater u(body);
    u.text("label", edge.label);
    u.text("type", edge.type);
    if (body.contains(QLatin1String("dir"))) {
        edge.direction = directionFromName(apiText(body.value(QLatin1String("dir"))));
        u.listed(QStringLiteral("dir"));
    }
    u.text("description", edge.description);
    u.validity(edge.validity);
    u.color(edge.color);
    u.number("width", edge.width);
    u.flag("showLabel", edge.showLabel);
    u.flag("visible", edge.visible);
    u.flag("hypothesis", edge.hypothesis);
    return u.updated();
}

// The group fields of a node, as the membership rows of the project give them back.
struct GroupFields
{
    bool isGroup = false;
    QStringList members;
    QString parent;
    QPointF offset;

    explicit GroupFields(const Node &n)
        : isGroup(n.isGroup), members(n.groupMembers), parent(n.parentGroup), offset(n.groupOffset)
    {
    }
    bool operator==(const GroupFields &o) const
    {
        return isGroup == o.isGroup && members == o.members && parent == o.parent && offset == o.offset;
    }
    void applyTo(Node &n) const
    {
        n.isGroup = isGroup;
        n.groupMembers = members;
        n.parentGroup = parent;
        n.groupOffset = offset;
    }
};

const char *const kGroupKeys[] = {"isGroup", "groupMembers", "parentGroup", "groupOffset"};

bool hasGroupKey(const QJsonObject &body)
{
    for (const char *key : kGroupKeys) {
        if (body.contains(QLatin1String(key)))
            return true;
    }
    return false;
}

// The group keys applied as the membership rows will keep them: member ids as sent (not
// trimmed), empty, unknown and repeated ones dropped (the group's own id is a cycle, refused
// before). The names listed are those of the keys the body holds, whatever the rows keep.
QStringList applyGroupKeys(Node &node, const QJsonObject &body, const Graph &graph)
{
    Updater u(body);
    u.flag("isGroup", node.isGroup);
    const QJsonValue members = body.value(QLatin1String("groupMembers"));
    if (members.isArray()) {
        QStringList kept;
        for (const QJsonValue &member : members.toArray()) {
            const QString id = apiText(member);
            if (!id.isEmpty() && graph.nodes.contains(id) && !kept.contains(id))
                kept.append(id);
        }
        node.groupMembers = kept;
        u.listed(QStringLiteral("groupMembers"));
    }
    u.text("parentGroup", node.parentGroup);
    u.point("groupOffset", node.groupOffset);
    return u.updated();
}

// Whether the file `path` names, which does not exist, would lie in `dir`: the longest part of
// the path that exists (links and ".." resolved by the system) is `dir` or a folder below it,
// and plain names follow it, none of them a link (a dangling one may lead anywhere).
bool wouldLieInside(const QString &path, const QString &dir)
{
    QStringList parts = QDir::fromNativeSeparators(path).split(QLatin1Char('/'));
    QStringList missing;
    while (!parts.isEmpty() && !QFileInfo::exists(parts.join(QLatin1Char('/')) + QLatin1Char('/'))) {
        missing.prepend(parts.takeLast());
    }
    if (parts.isEmpty() || missing.isEmpty())
        return false;
    for (const QString &name : std::as_const(missing)) {
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return false;
    }
    const QString existing = parts.join(QLatin1Char('/')) + QLatin1Char('/');
    return !QFileInfo(existing + missing.first()).isSymLink() && isInsideDir(existing, dir);
}

} // namespace

int apiCheckNodeUpdate(ApiRequest &request)
{
    // A value of another type would erase the stored text or date with a 200.
    const QJsonObject &body = request.body;
    if (apiTextsRefused(body, {"label", "type", "mediaPath", "description", "parentGroup", "investigationPath"})
        || apiGeometryRefused(body) || apiPointRefused(body, "groupOffset") || apiValidityRefused(body))
        return 400;
    // The save copies the main media into the project: only a file of the project itself, a
    // built-in picture or a web link (kept as it is) may be named, never any readable file of
    // the machine.
    const QString path = apiTrimmedText(request.body.value(QLatin1String("mediaPath")));
    if (path.isEmpty() || isResourcePath(path) || isBuiltInIconPath(path))
        return 0;
    if (isLinkPath(path)) {
        const QString scheme = path.section(QLatin1Char(':'), 0, 0).toLower();
        return scheme == QLatin1String("http") || scheme == QLatin1String("https") ? 0 : 400;
    }
    const QString file = QDir::isAbsolutePath(path) ? path : QDir(request.projectDir).filePath(path);
    if (QFileInfo::exists(file))
        return QFileInfo(file).isFile() && isInsideDir(file, request.projectDir) ? 0 : 400;
    return wouldLieInside(file, request.projectDir) ? 0 : 400;
}

int apiCheckEdgeUpdate(ApiRequest &request)
{
    const QJsonObject &body = request.body;
    return apiEdgeFieldsRefused(body) || apiTextRefused(body, "description") || apiValidityRefused(body) ? 400 : 0;
}

namespace {

// The ids the body lists under "groupMembers", as sent, empty ones left out.
QStringList listedMembers(const QJsonObject &body)
{
    QStringList ids;
    for (const QJsonValue &member : body.value(QLatin1String("groupMembers")).toArray()) {
        const QString id = apiText(member);
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

} // namespace

ApiReply apiUpdateNode(ApiRequest &request)
{
    int status = 0;
    if (!request.requestedNode(&status))
        return ApiReply::failure(status);
    const QString id = request.item("id");
    const QJsonObject body = request.body;
    const bool groupKeys = hasGroupKey(body);
    // The nodes whose memberships the change may touch: the node, its members before and the
    // members it names now, read so that their rows come out as a whole save writes them.
    QStringList involved{id};
    if (groupKeys) {
        involved += request.graph.nodes.value(id).groupMembers;
        involved += listedMembers(body);
        involved.removeDuplicates();
        for (const QString &other : std::as_const(involved)) {
            if (!request.loadNode(other))
                return ApiReply::failure(500);
        }
    }

    Node &node = request.graph.nodes[id];
    const QStringList fields = applyNodeFields(node, body);
    QHash<QString, GroupFields> before;
    for (const QString &other : std::as_const(involved)) {
        const auto it = request.graph.nodes.constFind(other);
        if (it != request.graph.nodes.cend())
            before.insert(other, GroupFields(*it));
    }
    QStringList groupFields;
    if (groupKeys) {
        groupFields = applyGroupKeys(node, body, request.graph);
        // A parent that the node contains, or the node itself, would close a cycle as surely
        // as a member list does.
        const QString parent = body.contains(QLatin1String("parentGroup")) ? node.parentGroup : QString();
        if (node.isGroup || !parent.isEmpty()) {
            QHash<QString, QStringList> groups;
            if (!request.records->readGroups(groups))
                return ApiReply::failure(500);
            const auto membersOf = [&](const QString &g) {
                return g == id ? (node.isGroup ? node.groupMembers : QStringList()) : groups.value(g);
            };
            if (node.isGroup && !groupCycleThrough(id, node.groupMembers, membersOf).isEmpty())
                return ApiReply::failure(400);
            if (!parent.isEmpty() && !groupCycleThrough(parent, membersOf(parent) << id, membersOf).isEmpty())
                return ApiReply::failure(400);
        }
    }
    const QStringList linkFields = applyNodeLinkFields(node, body);

    const QStringList updated = fields + groupFields + linkFields;
    ApiReply reply = ApiReply::success(200, {{kIdKey, id}, {QStringLiteral("updated"), QJsonArray::fromStringList(updated)}});
    reply.edit = [id, body](Graph &graph) {
        const auto it = graph.nodes.find(id);
        if (it == graph.nodes.end())
            return false;
        applyNodeFields(*it, body);
        applyNodeLinkFields(*it, body);
        return true;
    };
    if (!groupKeys)
        return reply;

    // Group keys: what the membership rows keep shows only in a read of the written project.
    reply.afterSave = [before, involved](ApiRequest &req, ApiReply &out) {
        QHash<QString, GroupFields> changed;
        for (const QString &other : involved) {
            std::optional<Node> read;
            if (!req.records->readNode(other, read) || !read)
                continue;
            const GroupFields now(*read);
            const auto old = before.constFind(other);
            if (old == before.cend() || !(*old == now))
                changed.insert(other, now);
        }
        // The tabs take the group fields of every node whose membership changed.
        const ApiEdit edit = out.edit;
        out.edit = [edit, changed](Graph &graph) {
            if (!edit(graph))
                return false;
            for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
                const auto n = graph.nodes.find(it.key());
                if (n != graph.nodes.end())
                    it->applyTo(*n);
            }
            return true;
        };
    };
    return reply;
}

ApiReply apiUpdateEdge(ApiRequest &request)
{
    int status = 0;
    Edge *edge = request.requestedEdge(&status);
    if (!edge)
        return ApiReply::failure(status);
    const QString id = edge->id;
    const QJsonObject body = request.body;
    const QStringList updated = applyEdgeFields(*edge, body);
    ApiReply reply = ApiReply::success(200, {{kIdKey, id}, {QStringLiteral("updated"), QJsonArray::fromStringList(updated)}});
    reply.edit = [id, body](Graph &graph) {
        const auto it = graph.edges.find(id);
        if (it == graph.edges.end())
            return false;
        applyEdgeFields(*it, body);
        return true;
    };
    return reply;
}

ApiReply apiDeleteEdge(ApiRequest &request)
{
    int status = 0;
    if (!request.requestedEdge(&status))
        return ApiReply::failure(status);
    const QString id = request.item("id");
    request.graph.edges.remove(id);
    ApiReply reply = ApiReply::success(200, {{kIdKey, id}});
    reply.edit = [id](Graph &graph) { return removeEdges(graph, {id}) > 0; };
    return reply;
}

ApiReply apiDeleteNode(ApiRequest &request)
{
    int status = 0;
    if (!request.requestedNode(&status))
        return ApiReply::failure(status);
    const QString id = request.item("id");
    // The relations that start or end at the node go with it: their ids are enough to delete
    // them.
    QStringList incident;
    if (!request.records->edgeIdsOf(id, incident))
        return ApiReply::failure(500);
    for (const QString &edgeId : std::as_const(incident)) {
        Edge stub;
        stub.id = edgeId;
        request.before.edges.insert(edgeId, stub);
    }
    request.graph.nodes.remove(id);
    // The store removes the node's folder once the deletion is written (ProjectRecords).
    ApiReply reply = ApiReply::success(200, {{kIdKey, id}, {QStringLiteral("removed_edges"), int(incident.size())}});
    reply.edit = [id](Graph &graph) {
        if (!graph.nodes.contains(id))
            return false;
        removeNodesAndTheirEdges(graph, {id});
        return true;
    };
    return reply;
}
