#include "componentransomwarelivemoadescription.h"

#include "componentransomwarelivemoadescriptiondialog.h"
#include "nodeattributes.h"
#include "relatedto.h"
#include "net/boundedrequest.h"
#include "net/requestfailure.h"
#include "components/componentrun.h"
#include "components/graphindex.h"
#include "model/graph.h"
#include "model/recordids.h"
#include "ui/dialogseam.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

[[maybe_unused]] QString tr(const char *text)
{
    return QCoreApplication::translate("ComponentRansomwareLiveMoaDescription", text);
}

QString lowerTrimmed(const QString &text)
{
    return text.trimmed().toLower();
}

// The first of `keys` whose value, as text and trimmed, is not empty.
QString firstText(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString text = object.value(QLatin1String(key)).toString().trimmed();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

} // namespace

QString ransomwareServiceLabel()
{
    return QStringLiteral("Ransomware.live");
}

QString groupNameFromNode(const Node &node)
{
    for (const Attribute &attribute : node.attrs) {
        const QString key = lowerTrimmed(attribute.key);
        const bool namesGroup = key == QLatin1String("moa") || key.contains(QLatin1String("intrusion set")) ||
                                key.contains(QStringLiteral("mode opératoire")) ||
                                key.contains(QLatin1String("mode operatoire"));
        if (namesGroup && !attribute.value.trimmed().isEmpty())
            return attribute.value.trimmed();
    }
    return QString();
}

void parseLocations(QStringList *out, const QJsonValue &value)
{
    const QJsonArray items = value.toArray();
    for (const QJsonValue &item : items) {
        if (!item.isObject())
            continue;
        const QJsonObject location = item.toObject();
        const QString type = location.value(QLatin1String("type")).toString().trimmed();
        QString domain = location.value(QLatin1String("fqdn")).toString().trimmed();
        if (domain.isEmpty())
            domain = location.value(QLatin1String("FQDN")).toString().trimmed();
        if (domain.isEmpty() || (!type.isEmpty() && type.compare(QLatin1String("DLS"), Qt::CaseInsensitive) != 0))
            continue;
        out->append(domain);
    }
}

ComponentRansomwareLiveMoaDescription::ComponentRansomwareLiveMoaDescription(QWidget *parentWidget, Graph *graph,
                                                                             const QStringList &nodeIds,
                                                                             QObject *parent)
    : EnrichmentComponent(parentWidget, graph, nodeIds, parent)
{
}

ComponentRansomwareLiveMoaDescription::~ComponentRansomwareLiveMoaDescription() = default;

bool ComponentRansomwareLiveMoaDescription::askOptions(RansomwareLiveOptions &options)
{
    ComponentRansomwareLiveMoaDescriptionDialog dialog(parentWidget);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return false;
    options.endpoint = dialog.providerUrl();
    options.timeoutMs = dialog.timeoutMs();
    return true;
}

void ComponentRansomwareLiveMoaDescription::run()
{
    if (!graph)
        return;
    RansomwareLiveOptions options;
    if (!askOptions(options))
        return;
    QStringList work;
    for (const QString &id : std::as_const(nodeIds)) {
        const auto it = graph->nodes.constFind(id);
        if (it != graph->nodes.cend() && !groupNameFromNode(it.value()).isEmpty())
            work.append(id);
    }
    if (work.isEmpty())
        return;

    ComponentRun run(parentWidget, graph, tr("Intrusion set / MOA → %1").arg(ransomwareServiceLabel()));
    run.forEachNode(work, [&](const Node &node, int position, int total) {
        const QString name = groupNameFromNode(node);
        if (name.isEmpty()) {
            run.log(tr("[SKIP] %1 — pas d'attribut MOA / intrusion set").arg(node.id));
            run.pauseAfterNode(150, 3);
            return;
        }
        // Percent-encoding keeps "." and "..", which the URL would then read as path steps.
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            run.log(tr("[ERREUR] %1 — Nom de groupe invalide").arg(name));
            run.pauseAfterNode(150, 3);
            return;
        }
        run.progress(position, total, tr("Interrogation %1").arg(ransomwareServiceLabel()), name);
        GroupInfo group;
        QString error;
        if (!fetchGroup(name, options, &group, &error)) {
            run.log(tr("[ERREUR] %1 — %2").arg(name, error));
            run.pauseAfterNode(150, 3);
            return;
        }
        ensureMoaNode(node.id, name, group);
        run.log(tr("[OK] %1 → %2")
                    .arg(name, QStringList{QStringLiteral("desc:%1 chars").arg(group.description.size()),
                                           QStringLiteral("DLS:%1").arg(group.locations.size())}
                                   .join(QStringLiteral(", "))));
        run.pauseAfterNode(200, 3);
    });
}

bool ComponentRansomwareLiveMoaDescription::fetchGroup(const QString &name, const RansomwareLiveOptions &options,
                                                       GroupInfo *out, QString *error)
{
    if (!out)
        return false;
    QString ignored;
    QString &reason = error ? *error : ignored;
    BoundedRequest request;
    request.url = fillUrlTemplate(options.endpoint, name.trimmed(), UrlValue::Encoded);
    request.timeoutMs = options.timeoutMs;
    const BoundedReply reply = sendBoundedRequest(request);
    reason = requestFailureText(request, reply);
    if (!reason.isEmpty())
        return false;
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        reason = tr("Réponse JSON invalide (%1)").arg(parse.errorString());
        return false;
    }
    const QJsonObject root = document.object();
    out->raw = root;
    out->description = firstText(root, {"description", "desc", "summary"});
    out->name = firstText(root, {"group", "name"});
    if (out->name.isEmpty())
        out->name = name.trimmed();
    for (const char *key : {"locations", "known_locations", "knownLocations"}) {
        if (root.contains(QLatin1String(key)))
            parseLocations(&out->locations, root.value(QLatin1String(key)));
    }
    out->locations.removeDuplicates();
    return true;
}

void ComponentRansomwareLiveMoaDescription::mergeDescription(Node &node, const QString &name, const GroupInfo &group)
{
    if (!group.description.isEmpty()) {
        if (node.description.isEmpty())
            node.description = group.description;
        else if (!node.description.contains(group.description, Qt::CaseInsensitive))
            node.description += QStringLiteral("\n\n--- [%1] ---\n").arg(ransomwareServiceLabel().toLower()) +
                                group.description;
    }
    appendAttributeOnce(node, QStringLiteral("MOA"), name.trimmed());
    for (const QString &location : group.locations) {
        const QString domain = location.trimmed();
        if (!domain.isEmpty())
            appendAttributeOnce(node, QStringLiteral("DLS"), domain);
    }
}

QString ComponentRansomwareLiveMoaDescription::findMoaNodeId(const QString &name) const
{
    static const QStringList groupTypes{QStringLiteral("moa"),
                                        QStringLiteral("intrusion set"),
                                        QStringLiteral("intrusionset"),
                                        QStringLiteral("mode opératoire d'attaque"),
                                        QStringLiteral("mode operatoire d'attaque"),
                                        QStringLiteral("mode operatoire d attaque"),
                                        QStringLiteral("mode opératoire d attaque")};
    const QString wanted = lowerTrimmed(name);
    for (auto it = graph->nodes.cbegin(); it != graph->nodes.cend(); ++it) {
        if (lowerTrimmed(it->label) == wanted && groupTypes.contains(lowerTrimmed(it->type)))
            return it.key();
    }
    return QString();
}

void ComponentRansomwareLiveMoaDescription::ensureMoaNode(const QString &nodeId, const QString &name,
                                                          const GroupInfo &group)
{
    const Node *node = nodeOf(graph, nodeId); // the node may have gone during the request
    if (!node)
        return;
    const QString groupName = name.trimmed();
    QString groupId = lowerTrimmed(node->label) == groupName.toLower() ? nodeId : findMoaNodeId(groupName);
    if (!groupId.isEmpty()) {
        Node &existing = graph->nodes[groupId];
        if (existing.type.compare(QLatin1String("MOA"), Qt::CaseInsensitive) != 0)
            existing.type = QStringLiteral("MOA");
        mergeDescription(existing, groupName, group);
    } else {
        Node created;
        created.id = newRecordId();
        created.label = groupName;
        created.type = QStringLiteral("MOA");
        created.pos = besideSource(node->pos);
        mergeDescription(created, groupName, group);
        groupId = created.id;
        graph->nodes.insert(groupId, created); // `node` is not used past this insertion
    }
    if (groupId == nodeId)
        return;
    const Edge edge = relatedToEdge(nodeId, groupId);
    graph->edges.insert(edge.id, edge);
}
