/*
 * Enriches the selected CIDR nodes with the autonomous systems that announce their prefixes. run()
 * walks the nodes through runOverNodes. For each one, fetchAsns builds the URL with
 * prefixRequestUrl, waits for the paced GET and gives the body to readAsnAnswer, whose list
 * without duplicates feeds applyAsAttrsToCidrNode and, when asked, createAsNodesAndEdges. asKey
 * and asKeysOf share one key form (type trimmed and lower-cased, AS text trimmed and upper-cased),
 * so an existing node and a freshly read AS compute the same key.
 */
#include "componentcidrtoas.h"

#include "asnumber.h"
#include "componentcidrtoasdialog.h"
#include "pacedrequests.h"
#include "net/boundedrequest.h"
#include "components/componentrun.h"
#include "components/graphindex.h"
#include "components/nodeattributes.h"
#include "model/graph.h"
#include "ui/dialogseam.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// The spaces belong to the separator, so "Name--AS1" holds none and gives no extra key in
// asKeysOf.
const QString kSeparator = QStringLiteral(" -- ");

// Key of "an AS node of this type answering to this AS text".
QString asKey(const QString &type, const QString &asText)
{
    // The two parts are case-folded in opposite directions before lookupKey joins them: type " AS
    // " with "as13335 " and type "as" with "AS13335" give the same key.
    return lookupKey({trimmedLower(type), asText.trimmed().toUpper()});
}

// Every AS text a node answers to: its "asn" values, its label, and what follows each " -- "
// of its label (the label "Name -- AS13335" answers to AS13335).
QStringList asKeysOf(const Node &node)
{
    QStringList keys;
    for (const Attribute &a : node.attrs) {
        if (equalsTrimmed(a.key, QStringLiteral("asn")))
            keys.append(asKey(node.type, a.value));
    }
    const QString label = node.label.trimmed();
    // The whole trimmed label is a key too, so a node labelled just "AS13335" matches without any
    // "asn" attribute.
    keys.append(asKey(node.type, label));
    // Every occurrence is tried, restarting one character past the last match: "A -- B -- AS1"
    // adds keys for "B -- AS1" and "AS1", so only the text after the last separator is a bare AS.
    for (qsizetype at = label.indexOf(kSeparator); at >= 0; at = label.indexOf(kSeparator, at + 1))
        keys.append(asKey(node.type, label.mid(at + kSeparator.size())));
    return keys;
}

QString labelOf(const ComponentCidrToAs::AsInfo &as)
{
    // Without a name the label is the AS alone ("AS1"); with name "X" it is "X -- AS1", which
    // asKeysOf reads back as AS1 through its separator scan.
    return as.name.isEmpty() ? as.asn : as.name + kSeparator + as.asn;
}

} // namespace

ComponentCidrToAs::ComponentCidrToAs(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                                     QObject *parent)
    : EnrichmentComponent(parentWidget, graph, nodeIds, parent)
{
}

ComponentCidrToAs::~ComponentCidrToAs() = default;

// On any result but Accepted the options are left untouched and false tells run() to stop before
// touching the graph.
bool ComponentCidrToAs::askOptions(CidrToAsOptions &options)
{
    ComponentCidrToAsDialog dialog(parentWidget);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return false;
    options = dialog.options();
    return true;
}

void ComponentCidrToAs::run()
{
    CidrToAsOptions options;
    // The graph is checked first, so without one no dialog is shown.
    if (!graph || !askOptions(options))
        return;

    runOverNodes(QStringLiteral("CIDR"), tr("CIDR → AS"),
                 [&](ComponentRun &progress, const Node &node, int position, int total) {
        const QString prefix = cidrFromNode(node);
        if (prefix.isEmpty()) {
            progress.log(tr("[SKIP] %1 — pas de CIDR exploitable (type:%2, label:%3)")
                             .arg(node.id, node.type, node.label));
            // A skipped node still gets the pause that ends every node.
            progress.pauseAfterNode();
            return;
        }
        progress.progress(position, total, tr("Interrogation AS"), prefix);

        QList<AsInfo> asns;
        QString error;
        // False both when the GET fails and when the answer cannot be read; in both cases error
        // holds the text logged below.
        const bool fetched = fetchAsns(progress, prefix, options, &asns, &error);
        if (progress.cancelled())
            return; // Cancel ended the request: this node is left as it was, without a line
        if (!fetched) {
            progress.log(tr("[ERREUR] %1 — %2").arg(prefix, error));
        } else {
            qDebug().noquote() << "[DEBUG] applyAsAttrsToCidrNode -> nid:" << node.id << "AS count:" << asns.size();
            // Called with an empty list too, in which case its loop writes nothing.
            applyAsAttrsToCidrNode(graph, node.id, asns);
            if (options.createNodes)
                createAsNodesAndEdges(graph, node.id, asns, options);
            if (asns.isEmpty()) {
                // Nothing was written: the node is without result, not enriched.
                progress.logWithoutResult(tr("[OK] %1 → aucun AS trouvé").arg(prefix));
            } else {
                QStringList found;
                for (const AsInfo &as : std::as_const(asns))
                    found.append(as.name.isEmpty() ? as.asn : QStringLiteral("%1 (%2)").arg(as.asn, as.name));
                progress.log(tr("[OK] %1 → %2").arg(prefix, found.join(QStringLiteral(", "))));
            }
        }
        progress.pauseAfterNode();
    });
}

QString trimmedLower(const QString &text)
{
    return text.trimmed().toLower();
}

QString cidrFromNode(const Node &node)
{
    for (const Attribute &a : node.attrs) {
        if (equalsTrimmed(a.key, QStringLiteral("cidr")) && !a.value.trimmed().isEmpty())
            return a.value.trimmed();
    }
    static const QRegularExpression prefixLabel(QStringLiteral("(.+)\\/\\d{1,3}\\s*$"));
    const QString label = node.label.trimmed();
    return prefixLabel.match(label).hasMatch() ? label : QString();
}

QUrl prefixRequestUrl(const QString &urlTemplate, const QString &prefix)
{
    // parseSubnet alone would let a zone id through ("fe80::1%x?y/64").
    static const QRegularExpression plain(QStringLiteral("^[0-9A-Fa-f.:/]+$"));
    const bool asWritten = !QHostAddress::parseSubnet(prefix).first.isNull() && plain.match(prefix).hasMatch();
    return fillUrlTemplate(urlTemplate, prefix, asWritten ? UrlValue::Validated : UrlValue::Encoded);
}

bool readAsnAnswer(const QByteArray &body, QList<ComponentCidrToAs::AsInfo> *asns, QString *error)
{
    // Malformed input gives a null document and a top-level array a non-object one, and both are
    // refused here.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        *error = ComponentCidrToAs::tr("Réponse invalide");
        return false;
    }
    const QJsonObject root = doc.object();
    QList<ComponentCidrToAs::AsInfo> read;
    const QJsonValue data = root.value(QLatin1String("data"));
    const QJsonValue firstForm = data.toObject().value(QLatin1String("asns"));
    const QJsonValue secondForm = root.value(QLatin1String("asns"));
    // The first form is used only when status, data and its "asns" array all fit. Otherwise the
    // root "asns" array is tried, even when status was "ok".
    if (root.value(QLatin1String("status")).toString().toLower() == QLatin1String("ok") && data.isObject()
        && firstForm.isArray()) {
        const QJsonArray items = firstForm.toArray();
        for (const QJsonValue &item : items) {
            const QJsonObject element = item.toObject();
            // A whole JSON number within 32 bits; anything else (an element that is no object
            // included) reads as 0 and is skipped.
            const int number = element.value(QLatin1String("asn")).toInt();
            if (number < 1)
                continue;
            // The number becomes "AS" plus its digits: 13335 gives "AS13335", already upper case
            // for the duplicate check below.
            read.append({QStringLiteral("AS") + QString::number(number),
                         element.value(QLatin1String("name")).toString().trimmed(),
                         element.value(QLatin1String("description")).toString().trimmed()});
        }
    } else if (secondForm.isArray()) {
        const QJsonArray items = secondForm.toArray();
        for (const QJsonValue &item : items) {
            const QJsonObject element = item.toObject();
            QString asn = element.value(QLatin1String("asn")).toString().trimmed();
            // In this form "asn" must be a JSON string: a numeric one reads as empty and the
            // record is skipped.
            if (!item.isObject() || asn.isEmpty())
                continue;
            // A bare "13335" becomes "AS13335", and "as13335" keeps its prefix and is upper-cased
            // next, so both spellings compare equal when duplicates are removed.
            if (!asn.startsWith(QLatin1String("AS"), Qt::CaseInsensitive))
                asn.prepend(QStringLiteral("AS"));
            read.append({asn.toUpper(), element.value(QLatin1String("asn_name")).toString().trimmed(),
                         element.value(QLatin1String("asn_org")).toString().trimmed()});
        }
    } else {
        *error = ComponentCidrToAs::tr("Format provider inconnu");
        return false;
    }
    // The output list is cleared only after a form was recognised, so on either error the caller's
    // list stays as it was.
    asns->clear();
    QStringList seen;
    // Duplicates are compared on the asn text alone, so a second record of "AS1" is dropped with
    // its name and org, whatever they say.
    for (const ComponentCidrToAs::AsInfo &as : std::as_const(read)) {
        if (seen.contains(as.asn))
            continue; // the first record of an AS wins
        seen.append(as.asn);
        asns->append(as);
    }
    return true;
}

bool fetchAsns(ComponentRun &run, const QString &prefix, const CidrToAsOptions &options,
               QList<ComponentCidrToAs::AsInfo> *asns, QString *error)
{
    // The pacer is chosen from the built URL, and options.timeoutMs bounds the GET.
    const QUrl url = prefixRequestUrl(options.providerUrl, prefix);
    QByteArray body;
    // A failed GET returns here with error already filled by pacedGetBody, and no body is parsed.
    if (!pacedGetBody(run, servicePacer(url), url, options.timeoutMs, &body, error))
        return false;
    return readAsnAnswer(body, asns, error);
}

void applyAsAttrsToCidrNode(Graph *graph, const QString &nodeId, const QList<ComponentCidrToAs::AsInfo> &asns)
{
    // Looked up by id to get a node that can be changed; an id no longer in the graph leaves
    // nothing to write.
    Node *node = nodeOf(graph, nodeId);
    if (!node)
        return;
    for (const ComponentCidrToAs::AsInfo &as : asns) {
        // appendAttributeOnce skips a key and value already present, so two ASes add two "asn"
        // attributes but a second run over the same answer adds none.
        for (const auto &[key, value] : asAttributes(as.asn, as.name, as.org))
            appendAttributeOnce(*node, key, value);
    }
}

void createAsNodesAndEdges(Graph *graph, const QString &nodeId, const QList<ComponentCidrToAs::AsInfo> &asns,
                           const CidrToAsOptions &options)
{
    QList<ResultNode> results;
    for (const ComponentCidrToAs::AsInfo &as : asns)
        results.append({labelOf(as), asAttributes(as.asn, as.name, as.org), asKey(options.nodeType, as.asn)});
    ResultLinks links{options.nodeType, options.nodeColor, options.edgeLabel};
    // Existing nodes are matched on all their AS texts, not on their label alone.
    links.nodeKeys = asKeysOf;
    // Any relation from the CIDR node to the AS node, whatever its label or direction.
    links.anyRelation = true;
    // Runs on an AS node that was already in the graph; attributes it holds with the same value
    // are not added again.
    links.updateFound = [](Node &found, const ResultNode &result) {
        // A name from the service makes the label "NAME -- AS…"; without one the node keeps its own.
        if (found.label != result.label && result.label.contains(kSeparator))
            found.label = result.label;
        for (const auto &[key, value] : result.attributes)
            appendAttributeOnce(found, key, value);
    };
    linkResultNodes(graph, nodeId, results, links);
}

QString findAsNodeId(const Graph *graph, const QString &type, const QString &asn)
{
    // The same asKeysOf keys that createAsNodesAndEdges hands to linkResultNodes, so both agree on
    // which node stands for an AS.
    NodeLookup nodes(graph, NodeLookup::KeysOf(asKeysOf));
    return nodes.find(asKey(type, asn));
}
