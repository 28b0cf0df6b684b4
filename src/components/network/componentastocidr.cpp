/*
 * Finds the prefixes an AS announces and writes them to the graph through the AsNodeComponent
 * hooks. askRunOptions keeps the dialog's choices in options_, fetchResults runs one paced GET per
 * node and parses the reply into prefixes_, and applyResults writes those prefixes as "cidr"
 * attributes, as linked prefix nodes, or both. prefixes_ is the state shared between fetch and
 * apply, so each apply uses the list of the last fetch. The free functions read replies and write
 * to the graph.
 */
#include "componentastocidr.h"

#include "componentastocidrconfirmdialog.h"
#include "componentastocidrdialog.h"
#include "pacedrequests.h"
#include "net/boundedrequest.h"
#include "components/graphindex.h"
#include "components/nodeattributes.h"
#include "model/graph.h"
#include "ui/dialogseam.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString componentAsToCidrTr(const char *text)
{
    return QCoreApplication::translate("ComponentAsToCidr", text);
}

void appendTrimmed(const QString &text, QStringList *prefixes)
{
    const QString prefix = text.trimmed();
    if (!prefix.isEmpty() && !prefixes->contains(prefix))
        prefixes->append(prefix);
}

// The "prefix" of each object element of the array `key`; other elements are skipped.
void parsePrefixes(const QJsonObject &object, const QString &key, QStringList *prefixes)
{
    const QJsonValue array = object.value(key);
    // A missing key or a non-array value adds nothing and is not an error.
    if (!array.isArray())
        return;
    const QJsonArray items = array.toArray();
    for (const QJsonValue &item : items) {
        if (item.isObject())
            appendTrimmed(item.toObject().value(QLatin1String("prefix")).toString(), prefixes);
    }
}

} // namespace

bool readPrefixAnswer(const QByteArray &body, QStringList *prefixes, QString *error)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        *error = componentAsToCidrTr("Réponse invalide");
        return false;
    }
    const QJsonObject root = doc.object();
    // Collected apart so that *prefixes is left untouched when the answer is rejected.
    QStringList read;
    const QJsonValue data = root.value(QLatin1String("data"));
    const QJsonValue second = root.value(QLatin1String("prefixes"));
    if (data.toObject().value(QLatin1String("prefixes")).isArray()) {
        // RIPEstat announced-prefixes.
        parsePrefixes(data.toObject(), QStringLiteral("prefixes"), &read);
    } else if (root.value(QLatin1String("status")).toString().toLower() == QLatin1String("ok") && data.isObject()) {
        // A status ok whose data lacks both arrays still succeeds, with no prefixes.
        parsePrefixes(data.toObject(), QStringLiteral("ipv4_prefixes"), &read);
        parsePrefixes(data.toObject(), QStringLiteral("ipv6_prefixes"), &read);
    } else if (second.isArray()) {
        const QJsonArray items = second.toArray();
        for (const QJsonValue &item : items) {
            if (item.isString())
                appendTrimmed(item.toString(), &read);
        }
    } else {
        *error = componentAsToCidrTr("Format provider inconnu");
        return false;
    }
    *prefixes = read;
    return true;
}

bool fetchPrefixes(ComponentRun &run, const QString &number, const AsToCidrOptions &options, QStringList *prefixes,
                   QString *error)
{
    // `number` holds digits only (normaliseAsn): it cannot change the URL's host or path.
    const QUrl url = fillUrlTemplate(options.providerUrl, number, UrlValue::Validated);
    QByteArray body;
    // On a failed GET the error text comes from pacedGetBody and no reply is parsed.
    if (!pacedGetBody(run, servicePacer(url), url, options.timeoutMs, &body, error))
        return false;
    return readPrefixAnswer(body, prefixes, error);
}

void addCidrAttributes(Graph *graph, const QString &nodeId, const QStringList &prefixes)
{
    if (Node *node = nodeOf(graph, nodeId))
        appendMissingValues(*node, QStringLiteral("cidr"), prefixes);
}

void createCidrNodes(Graph *graph, const QString &nodeId, const QStringList &prefixes,
                     const AsToCidrOptions &options)
{
    QList<ResultNode> results;
    // Each prefix becomes a result labelled by itself with one "cidr" attribute; the style and
    // relation label come from the options.
    for (const QString &prefix : prefixes)
        results.append({prefix, {{QStringLiteral("cidr"), prefix}}, {}});
    linkResultNodes(graph, nodeId, results, {options.nodeType, options.nodeColor, options.edgeLabel});
}

// texts_ fills AsNodeRunTexts in field order: title, phase, then the empty and OK log lines, whose
// %1 is the AS text and %2 the count.
ComponentAsToCidr::ComponentAsToCidr(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                                     QObject *parent)
    : AsNodeComponent(parentWidget, graph, nodeIds, parent)
    , texts_{componentAsToCidrTr("Récupération des CIDR depuis l'AS…"), componentAsToCidrTr("Interrogation CIDR"),
             componentAsToCidrTr("[INFO] %1 — aucun CIDR trouvé"), componentAsToCidrTr("[OK] %1 → %2 CIDR (appliqués selon votre choix)")}
{
}

ComponentAsToCidr::~ComponentAsToCidr() = default;

bool ComponentAsToCidr::askOptions(AsToCidrOptions &options)
{
    ComponentAsToCidrDialog dialog(parentWidget);
    // options keeps its old value when the dialog is not accepted.
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return false;
    options = dialog.options();
    return true;
}

bool ComponentAsToCidr::askRunOptions()
{
    return askOptions(options_);
}

const AsNodeRunTexts &ComponentAsToCidr::runTexts() const
{
    return texts_;
}

bool ComponentAsToCidr::fetchResults(ComponentRun &run, const QString &number, int *found, QString *error)
{
    // Cleared first so a failed fetch leaves nothing of the previous node for applyResults;
    // readPrefixAnswer assigns only on success, so found is 0 on failure.
    prefixes_.clear();
    const bool ok = fetchPrefixes(run, number, options_, &prefixes_, error);
    *found = int(prefixes_.size());
    return ok;
}

std::unique_ptr<ComponentConfirmDialog> ComponentAsToCidr::makeConfirmDialog(const QString &label, int count)
{
    // options_.createNodes decides whether the dialog offers node creation.
    return std::make_unique<ComponentAsToCidrConfirmDialog>(label, count, options_.createNodes, parentWidget);
}

void ComponentAsToCidr::applyResults(const QString &nodeId, bool addAttributes, bool createNodes)
{
    // The two writes are independent; attributes are written first, then nodes.
    if (addAttributes)
        addCidrAttributes(graph, nodeId, prefixes_);
    if (createNodes)
        createCidrNodes(graph, nodeId, prefixes_, options_);
}
