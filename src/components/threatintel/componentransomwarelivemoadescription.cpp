/*
 * Enriches graph nodes that name a ransomware group with what the group-tracking service reports
 * about that group. run() keeps the selected nodes for which groupNameFromNode finds a name and
 * asks the dialog for the endpoint and time-out. For each node it builds the request with
 * groupRequest and sends it through ComponentRun at the pace of a pacer tied to the endpoint;
 * limitAnswerWaitMs tells the run how long a limit answer asks it to wait. readGroup turns the
 * JSON reply into a GroupInfo, using parseLocations for leak sites. ensureMoaNode then finds or
 * creates the group node, fills it through mergeDescription and links it to the source node with a
 * related-to edge.
 */
#include "componentransomwarelivemoadescription.h"

#include "componentransomwarelivemoadescriptiondialog.h"
#include "components/nodeattributes.h"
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
#include <QRegularExpression>

#include <limits>

namespace {

// Translates in the class's own context, so these texts share the class's translations.
[[maybe_unused]] QString tr(const char *text)
{
    return QCoreApplication::translate("ComponentRansomwareLiveMoaDescription", text);
}

// Keys, labels and types are compared in this form, so " MOA " and "moa" match.
QString lowerTrimmed(const QString &text)
{
    return text.trimmed().toLower();
}

// The first of `keys` whose value, as text and trimmed, is not empty.
QString firstText(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    // A key whose value is not a string gives empty text and the next key is tried:
    // {"description": 5, "summary": "x"} gives "x".
    for (const char *key : keys) {
        const QString text = object.value(QLatin1String(key)).toString().trimmed();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

} // namespace

// The lower-case form of this label also heads the description block that mergeDescription
// appends.
QString ransomwareServiceLabel()
{
    return QStringLiteral("Ransomware.live");
}

// Keys are only lower-cased, with no accent folding, so the accented and unaccented spellings are
// both tested.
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

int limitAnswerWaitMs(const BoundedReply &reply)
{
    // A failed reply or one with status 400 or above gives -1 here; the limit read below is the
    // one wrapped in a successful answer.
    if (!reply.ok() || reply.status >= 400)
        return -1;
    const QJsonObject root = QJsonDocument::fromJson(reply.body).object();
    // The first number (the allowance) is not captured; only the optional period count and the
    // unit are. So "10 per minute" waits one minute and "5 per 30 seconds" waits 30000 ms.
    static const QRegularExpression limit(QStringLiteral("\\b\\d+\\s*per\\s*(\\d*)\\s*(second|minute|hour|day)s?\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    // "message" is tried before "error"; the first one that matches decides the wait.
    for (const char *key : {"message", "error"}) {
        const QRegularExpressionMatch match = limit.match(root.value(QLatin1String(key)).toString());
        if (!match.hasMatch())
            continue;
        // An empty period count means one unit: "1 per minute" gives count 1 and 60000 ms.
        const int count = match.captured(1).isEmpty() ? 1 : match.captured(1).toInt();
        const QString unit = match.captured(2).toLower();
        const qint64 unitMs = unit == QLatin1String("second") ? 1000
                              : unit == QLatin1String("minute") ? 60000
                              : unit == QLatin1String("hour")   ? 3600000
                                                                : 86400000;
        // Clamped to at least 1000 ms and at most the int range. "1 per 0 seconds" gives 1000; "1
        // per 30 days" (2592000000 ms) gives the int maximum.
        return int(qBound(qint64(1000), count * unitMs, qint64(std::numeric_limits<int>::max())));
    }
    return -1;
}

void parseLocations(QStringList *out, const QJsonValue &value)
{
    // A value that is not an array reads as an empty array, so nothing is appended; entries
    // already in out are kept.
    const QJsonArray items = value.toArray();
    for (const QJsonValue &item : items) {
        if (!item.isObject())
            continue;
        const QJsonObject location = item.toObject();
        const QString type = location.value(QLatin1String("type")).toString().trimmed();
        QString domain = location.value(QLatin1String("fqdn")).toString().trimmed();
        if (domain.isEmpty())
            domain = location.value(QLatin1String("FQDN")).toString().trimmed();
        // A location with any other type is skipped; an untyped one counts as a leak site.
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
    // Without a graph there is nothing to read or write, and no dialog is shown.
    if (!graph)
        return;
    RansomwareLiveOptions options;
    if (!askOptions(options))
        return;
    // Missing ids and nodes without a group attribute are dropped here, so position and total in
    // the progress count only the remaining nodes.
    QStringList work;
    for (const QString &id : std::as_const(nodeIds)) {
        const auto it = graph->nodes.constFind(id);
        if (it != graph->nodes.cend() && !groupNameFromNode(it.value()).isEmpty())
            work.append(id);
    }
    if (work.isEmpty())
        return;

    // The keyless API answers about one request a minute per endpoint, whatever the run.
    RequestPacer &pacer = servicePacer(QUrl(options.endpoint));
    pacer.setMinIntervalMs(RequestPacer::intervalFor(1));
    ComponentRun run(parentWidget, graph, tr("Intrusion set / MOA → %1").arg(ransomwareServiceLabel()));
    run.forEachNode(work, [&](const Node &node, int position, int total) {
        // The name is read again from the node as the run passes it; if the node no longer names a
        // group, it is logged and skipped.
        const QString name = groupNameFromNode(node);
        if (name.isEmpty()) {
            run.log(tr("[SKIP] %1 — pas d'attribut MOA / intrusion set").arg(node.id));
            pumpRunEvents();
            return;
        }
        // Percent-encoding keeps "." and "..", which the URL would then read as path steps.
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            run.log(tr("[ERREUR] %1 — Nom de groupe invalide").arg(name));
            pumpRunEvents();
            return;
        }
        run.progress(position, total, tr("Interrogation %1").arg(ransomwareServiceLabel()), name);
        const BoundedRequest request = groupRequest(name, options);
        // The lambda tells the run whether an answer is a limit answer. A non-negative wait marks
        // one and carries the service's message; -1 marks an ordinary answer.
        const BoundedReply reply = run.sendPacedReadingLimits(request, pacer, [](const BoundedReply &answer) {
            const int wait = limitAnswerWaitMs(answer);
            return ComponentRun::LimitAnswer{wait, wait < 0 ? QString() : serviceMessage(answer.body)};
        });
        if (reply.cancelled)
            return; // Cancel stopped a wait or the transfer: the node is not processed
        GroupInfo group;
        QString error;
        // A failed read only logs the reason; the graph is left as it was.
        if (!readGroup(name, request, reply, &group, &error)) {
            run.log(tr("[ERREUR] %1 — %2").arg(name, error));
        } else {
            // The log line counts description characters and leak sites, for example "[OK] Akira →
            // desc:812 chars, DLS:2".
            ensureMoaNode(node.id, name, group);
            run.log(tr("[OK] %1 → %2")
                        .arg(name, QStringList{QStringLiteral("desc:%1 chars").arg(group.description.size()),
                                               QStringLiteral("DLS:%1").arg(group.locations.size())}
                                       .join(QStringLiteral(", "))));
        }
        pumpRunEvents();
        // Within the node, so that a Cancel during the wait leaves the next nodes counted as
        // not processed.
        if (position < total)
            run.waitForPace(pacer, position, total);
    });
}

BoundedRequest ComponentRansomwareLiveMoaDescription::groupRequest(const QString &name,
                                                                   const RansomwareLiveOptions &options)
{
    // The time-out comes from the dialog. Only the URL gets the lower-cased name; the log and the
    // group node keep the attribute's spelling.
    BoundedRequest request;
    // The service's group ids are lower-case slugs ("lockbit3"); "LockBit3" is not found.
    request.url = fillUrlTemplate(options.endpoint, name.trimmed().toLower(), UrlValue::Encoded);
    request.timeoutMs = options.timeoutMs;
    return request;
}

bool ComponentRansomwareLiveMoaDescription::readGroup(const QString &name, const BoundedRequest &request,
                                                      const BoundedReply &reply, GroupInfo *out, QString *error)
{
    Q_UNUSED(request)
    if (!out)
        return false;
    // A null error pointer is allowed: the reason is then written to this local and dropped.
    QString ignored;
    QString &reason = error ? *error : ignored;
    if (!reply.ok()) {
        reason = tr("Réseau: %1 (HTTP %2)").arg(networkErrorCode(reply)).arg(reply.status);
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parse);
    // An array or scalar document is rejected too, even though it parsed; in that case
    // errorString() gives Qt's no-error text.
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        reason = tr("Réponse JSON invalide (%1)").arg(parse.errorString());
        return false;
    }
    const QJsonObject root = document.object();
    // The keyless API says "1 per 1 minute" (and other refusals) in a successful answer.
    const QJsonValue refusal = root.value(QLatin1String("error"));
    // "error": false and "error": null count as no refusal. Any other error value, or any string
    // "message", refuses the answer even when the object also holds group data.
    if (root.value(QLatin1String("message")).isString()
        || (!refusal.isUndefined() && !refusal.isNull() && refusal != QJsonValue(false))) {
        reason = serviceRefusalText(serviceMessage(reply.body));
        return false;
    }
    out->raw = root;
    out->description = firstText(root, {"description", "desc", "summary"});
    out->name = firstText(root, {"group", "name"});
    // All three keys are read and merged, so an answer that uses two of them gives their union.
    // The next step de-duplicates it and keeps each first occurrence.
    for (const char *key : {"locations", "known_locations", "knownLocations"}) {
        if (root.contains(QLatin1String(key)))
            parseLocations(&out->locations, root.value(QLatin1String(key)));
    }
    out->locations.removeDuplicates();
    // An object with none of the three is taken as an unknown group, for example {} or {"raw": 1}.
    if (out->name.isEmpty() && out->description.isEmpty() && out->locations.isEmpty()) {
        reason = tr("Groupe inconnu du service : réponse sans nom, description ni site de fuite");
        return false;
    }
    // Falls back to the asked name, trimmed but in its own case, unlike the lower-cased id in the
    // URL.
    if (out->name.isEmpty())
        out->name = name.trimmed();
    return true;
}

void ComponentRansomwareLiveMoaDescription::mergeDescription(Node &node, const QString &name, const GroupInfo &group)
{
    // An empty description leaves the node's text alone. A node without text takes the group's; a
    // node whose text already contains it (case ignored) is not extended, so a second run adds
    // nothing.
    if (!group.description.isEmpty()) {
        if (node.description.isEmpty())
            node.description = group.description;
        else if (!node.description.contains(group.description, Qt::CaseInsensitive))
            node.description += QStringLiteral("\n\n--- [%1] ---\n").arg(ransomwareServiceLabel().toLower()) +
                                group.description;
    }
    // An attribute is appended only when that exact key and value pair is missing, so repeated
    // runs do not pile up MOA or DLS entries.
    appendAttributeOnce(node, QStringLiteral("MOA"), name.trimmed());
    for (const QString &location : group.locations) {
        const QString domain = location.trimmed();
        if (!domain.isEmpty())
            appendAttributeOnce(node, QStringLiteral("DLS"), domain);
    }
}

QString ComponentRansomwareLiveMoaDescription::findMoaNodeId(const QString &name) const
{
    // Group types in lower case, with accent and apostrophe variants, matched against the node
    // type after lowerTrimmed: "MOA" and " Intrusion Set " both match.
    static const QStringList groupTypes{QStringLiteral("moa"),
                                        QStringLiteral("intrusion set"),
                                        QStringLiteral("intrusionset"),
                                        QStringLiteral("mode opératoire d'attaque"),
                                        QStringLiteral("mode operatoire d'attaque"),
                                        QStringLiteral("mode operatoire d attaque"),
                                        QStringLiteral("mode opératoire d attaque")};
    const QString wanted = lowerTrimmed(name);
    // A full scan of all nodes for each lookup.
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
    // When the source node's own label is the group name (a node labelled "Akira" that holds
    // MOA=akira), that node itself becomes the group node. Otherwise a group-typed node with that
    // label is looked up.
    QString groupId = lowerTrimmed(node->label) == groupName.toLower() ? nodeId : findMoaNodeId(groupName);
    if (Node *existing = groupId.isEmpty() ? nullptr : nodeOf(graph, groupId)) {
        // An existing node of another type is retyped "MOA"; a type equal to it apart from case
        // keeps its spelling.
        if (existing->type.compare(QLatin1String("MOA"), Qt::CaseInsensitive) != 0)
            existing->type = QStringLiteral("MOA");
        mergeDescription(*existing, groupName, group);
    } else {
        // The new node gets a fresh id, the group name as label and a place beside its source. It
        // is filled before insertion, so it enters the graph complete.
        Node created;
        created.id = newRecordId();
        created.label = groupName;
        created.type = QStringLiteral("MOA");
        created.pos = besideSource(node->pos);
        mergeDescription(created, groupName, group);
        groupId = created.id;
        insertNode(graph, created); // `node` is not used past this insertion
    }
    // No edge when the source node is itself the group node, since that would link the node to
    // itself.
    if (groupId == nodeId)
        return;
    insertEdge(graph, relatedToEdge(nodeId, groupId));
}
