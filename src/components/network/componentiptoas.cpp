/*
 * Finds the autonomous system of IP nodes through the IP-information service. run asks for
 * options, then walks the nodes of type "IP" with runOverNodes; for each one, ipFromLabel extracts
 * an address, fetchAsInfo sends one paced GET, and readIpAsAnswer parses the JSON. On success
 * applyAsAttributes writes the attributes, and createAsNodeAndEdge links an AS node when
 * createNodes is set. The pacer is looked up by URL through servicePacer, so its pace carries over
 * from one request, and one run, to the next.
 */
#include "componentiptoas.h"

#include "componentiptoasdialog.h"
#include "asnumber.h"
#include "pacedrequests.h"
#include "net/boundedrequest.h"
#include "components/componentrun.h"
#include "components/graphindex.h"
#include "model/graph.h"
#include "components/nodeattributes.h"
#include "ui/dialogseam.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

ComponentIpToAs::ComponentIpToAs(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent)
    : EnrichmentComponent(parentWidget, graph, nodeIds, parent)
{
}

ComponentIpToAs::~ComponentIpToAs() = default;

// Returns false on Cancel and leaves `options` untouched; otherwise copies the dialog's choices.
bool ComponentIpToAs::askOptions(IpToAsOptions &options)
{
    ComponentIpToAsDialog dialog(parentWidget);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return false;
    options = dialog.options();
    return true;
}

void ComponentIpToAs::run()
{
    IpToAsOptions options;
    // A null graph or a cancelled dialog ends the run before any node is visited.
    if (!graph || !askOptions(options))
        return;

    runOverNodes(QStringLiteral("IP"), tr("Recherche d’AS…"),
                 [&](ComponentRun &progress, const Node &node, int position, int total) {
        const QString ip = ipFromLabel(node.label);
        // A hostname, or an address with a zone id, lands here; the skipped node still goes
        // through pauseAfterNode.
        if (ip.isEmpty()) {
            progress.log(tr("[SKIP] Label non-IP pour le nœud %1").arg(node.id));
            progress.pauseAfterNode();
            return;
        }
        progress.progress(position, total, tr("Interrogation AS"), ip);
        IpAsInfo info;
        QString error;
        // On false, `error` holds either the network text or the reading text.
        const bool fetched = fetchAsInfo(progress, ip, options, &info, &error);
        if (progress.cancelled())
            return; // Cancel ended the request: this node is left as it was, without a line
        if (!fetched) {
            progress.log(tr("[ERREUR] %1 — %2").arg(ip, error));
        } else {
            // Attributes are written before the optional AS node, so the IP node carries "asn"
            // even when node creation is off.
            applyAsAttributes(graph, node.id, info);
            if (options.createNodes)
                createAsNodeAndEdge(graph, node.id, info, options);
            progress.log(tr("[OK] %1 → %2 (%3)").arg(ip, info.number, info.name));
        }
        progress.pauseAfterNode();
    });
}

// Returns the trimmed text as typed, not QHostAddress's rewritten form, so the request carries the
// address exactly as written in the label.
QString ipFromLabel(const QString &label)
{
    const QString text = label.trimmed();
    // QHostAddress takes a zone id of any text ("fe80::1%x/../y?z"), which would move the
    // template's query into the fragment.
    if (text.isEmpty() || text.contains(QLatin1Char('%')))
        return QString();
    QHostAddress address;
    if (!address.setAddress(text))
        return QString();
    const auto protocol = address.protocol();
    return protocol == QAbstractSocket::IPv4Protocol || protocol == QAbstractSocket::IPv6Protocol ? text : QString();
}

bool readIpAsAnswer(const QByteArray &body, IpAsInfo *info, QString *error)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        *error = ComponentIpToAs::tr("Réponse invalide");
        return false;
    }
    const QJsonObject root = doc.object();
    // The comparison ignores case, so "SUCCESS" passes; a missing "status" reads as empty and
    // fails.
    if (root.value(QLatin1String("status")).toString().compare(QLatin1String("success"), Qt::CaseInsensitive) != 0) {
        const QString message = root.value(QLatin1String("message")).toString();
        *error = message.isEmpty() ? ComponentIpToAs::tr("Echec provider") : message;
        return false;
    }
    const QString as = root.value(QLatin1String("as")).toString();
    const QString t = as.trimmed();
    QString number;
    // "AS64500 Example Net" gives "AS64500" through the regex; "as64500 x" gives "as64500", with
    // the case kept.
    if (t.startsWith(QLatin1String("AS"), Qt::CaseInsensitive)) {
        static const QRegularExpression leading(QStringLiteral("^\\s*(AS\\d+)"),
                                                QRegularExpression::CaseInsensitiveOption);
        number = leading.match(t).captured(1);
    }
    // Fallback when no leading "AS<digits>" matched: if "AS" appears anywhere but is not the whole
    // text, the first space-separated word is taken, so "64500 EXAMPLE-AS" gives "64500". Empty
    // text fails here.
    if (number.isEmpty() && t.compare(QLatin1String("AS"), Qt::CaseInsensitive) != 0
        && t.contains(QLatin1String("AS"), Qt::CaseInsensitive))
        number = t.section(QLatin1Char(' '), 0, 0);
    if (number.isEmpty()) {
        *error = ComponentIpToAs::tr("Numéro d'AS introuvable");
        return false;
    }
    const QString asname = root.value(QLatin1String("asname")).toString();
    info->number = number;
    // Without "asname", the whole untrimmed "as" text becomes the name, e.g. "AS64500 Example
    // Net".
    info->name = asname.isEmpty() ? as : asname;
    info->org = root.value(QLatin1String("org")).toString();
    return true;
}

bool fetchAsInfo(ComponentRun &run, const QString &ip, const IpToAsOptions &options, IpAsInfo *info,
                 QString *error)
{
    // `ip` passed ipFromLabel: an address without zone id cannot change host, path or query.
    const QUrl url = fillUrlTemplate(options.providerUrl, ip, UrlValue::Validated);
    RequestPacer &pacer = servicePacer(url);
    // Set to the service's interval before every request, since this component's options carry no
    // delay of their own.
    pacer.setMinIntervalMs(ipApiIntervalMs());
    QByteArray body;
    // A network failure returns here with `error` already filled; only a received body is parsed.
    if (!pacedGetBody(run, pacer, url, options.timeoutMs, &body, error))
        return false;
    return readIpAsAnswer(body, info, error);
}

void applyAsAttributes(Graph *graph, const QString &nodeId, const IpAsInfo &info)
{
    // nodeOf gives null for a node that has been removed, and then nothing is written.
    if (Node *node = nodeOf(graph, nodeId)) {
        // Keys lower-cased but not trimmed: " asn" is another key.
        for (const auto &[key, value] : asAttributes(info.number, info.name, info.org))
            appendMissingValues(*node, key, {value}, false, false);
    }
}

void createAsNodeAndEdge(Graph *graph, const QString &nodeId, const IpAsInfo &info, const IpToAsOptions &options)
{
    // Label "NAME -- AS64500", or just "AS64500" when the name is empty; the same three AS
    // attributes go on the new node.
    const ResultNode as{info.name.isEmpty() ? info.number : QStringLiteral("%1 -- %2").arg(info.name, info.number),
                        asAttributes(info.number, info.name, info.org), {}};
    linkResultNodes(graph, nodeId, {as}, {options.nodeType, options.nodeColor, options.edgeLabel});
}
