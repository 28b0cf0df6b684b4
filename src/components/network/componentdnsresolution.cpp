#include "componentdnsresolution.h"

#include "componentdnsresolutiondialog.h"
#include "components/componentrun.h"
#include "components/graphindex.h"
#include "components/nodeattributes.h"
#include "dnsquery.h"
#include "model/graph.h"
#include "ui/dialogseam.h"

#include <QEventLoop>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>

namespace {

// The summary's words for the hosts that gave no address, by DnsCode, in this order.
QString dnsSummaryDetail(const QMap<int, int> &failures)
{
    struct Cause
    {
        int code;
        const char *one;
        const char *many;
    };
    static const Cause causes[] = {
        {DnsCode::NameError, QT_TRANSLATE_NOOP("ComponentDnsResolution", "%1 nom inexistant (NXDOMAIN)"),
         QT_TRANSLATE_NOOP("ComponentDnsResolution", "%1 noms inexistants (NXDOMAIN)")},
        {DnsCode::ServerFailure, QT_TRANSLATE_NOOP("ComponentDnsResolution", "%1 échec du serveur (SERVFAIL)"),
         QT_TRANSLATE_NOOP("ComponentDnsResolution", "%1 échecs du serveur (SERVFAIL)")},
        {DnsCode::Refused, QT_TRANSLATE_NOOP("ComponentDnsResolution", "%1 refus du serveur (REFUSED)"),
         QT_TRANSLATE_NOOP("ComponentDnsResolution", "%1 refus du serveur (REFUSED)")},
        {DnsCode::TimedOut, QT_TRANSLATE_NOOP("ComponentDnsResolution", "%1 sans réponse dans le délai"),
         QT_TRANSLATE_NOOP("ComponentDnsResolution", "%1 sans réponse dans le délai")},
        {DnsCode::NoError, QT_TRANSLATE_NOOP("ComponentDnsResolution", "%1 sans adresse"),
         QT_TRANSLATE_NOOP("ComponentDnsResolution", "%1 sans adresse")},
    };
    QStringList parts;
    int counted = 0;
    for (const Cause &cause : causes) {
        const int n = failures.value(cause.code);
        if (n > 0)
            parts.append(ComponentDnsResolution::tr(n > 1 ? cause.many : cause.one).arg(n));
        counted += n;
    }
    int others = 0;
    for (const int n : failures)
        others += n;
    others -= counted;
    if (others > 0)
        parts.append(ComponentDnsResolution::tr(others > 1 ? "%1 autres erreurs" : "%1 autre erreur").arg(others));
    if (parts.isEmpty())
        return QString();
    return ComponentDnsResolution::tr("DNS : %1").arg(parts.join(QStringLiteral(", ")));
}

} // namespace

ComponentDnsResolution::ComponentDnsResolution(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                                               QObject *parent)
    : EnrichmentComponent(parentWidget, graph, nodeIds, parent)
{
}

ComponentDnsResolution::~ComponentDnsResolution() = default;

bool ComponentDnsResolution::askOptions(DnsOptions &options)
{
    ComponentDnsResolutionDialog dialog(parentWidget);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return false;
    static_cast<ComponentOptions &>(options) = dialog.options();
    options.server = dialog.server();
    options.includeIpv6 = dialog.includeIpv6();
    return true;
}

void ComponentDnsResolution::run()
{
    DnsOptions options;
    if (!graph || !askOptions(options))
        return;

    const QHostAddress server = options.server.isEmpty() ? QHostAddress() : QHostAddress(options.server);
    bool serverNoticePending = !options.server.isEmpty() && server.isNull();
    QMap<int, int> failures; // hosts without address, by cause

    runOverNodes(QStringLiteral("FQDN"), tr("Résolution DNS…"),
                 [&](ComponentRun &progress, const Node &node, int position, int total) {
        const QString host = hostFromLabel(node.label);
        if (host.isEmpty()) {
            progress.log(tr("[IGNORÉ] Label vide pour le nœud %1").arg(node.id));
            progress.pauseAfterNode();
            return;
        }
        progress.progress(position, total, tr("Résolution"), host);
        progress.pauseAfterNode();
        if (serverNoticePending) {
            // QDnsLookup would quietly ask the system's resolver instead: say so once.
            progress.log(tr("[ATTENTION] Serveur DNS invalide : %1 — résolveur du système utilisé").arg(options.server));
            serverNoticePending = false;
        }
        const DnsResolution resolution = resolveHostAddresses(host, options, server);
        const QStringList &addresses = resolution.addresses;
        if (progress.cancelled())
            return; // the loop ends here: nothing written, nothing logged for this node
        if (addresses.isEmpty()) {
            progress.log(tr("[AUCUNE RÉPONSE] %1 — %2")
                             .arg(host, dnsFailureText(resolution.code, options.includeIpv6, options.timeoutMs)));
            ++failures[resolution.code];
            progress.setSummaryDetail(dnsSummaryDetail(failures));
        } else {
            addIpAttributes(graph, node.id, addresses);
            if (options.createNodes)
                createIpNodesAndEdges(graph, node.id, addresses, options);
            progress.log(tr("[OK] %1 → %2").arg(host, addresses.join(QStringLiteral(", "))));
        }
        progress.pauseAfterNode();
    });
}

QString hostFromLabel(const QString &label)
{
    static const QRegularExpression hostPart(QStringLiteral("^\\s*(?:[a-zA-Z]+://)?([^/\\s?#:]+)"));
    const QString trimmed = label.trimmed();
    const QRegularExpressionMatch m = hostPart.match(trimmed);
    return m.hasMatch() ? m.captured(1) : trimmed;
}

int lookupAddresses(const QString &host, QDnsLookup::Type type, const QHostAddress &server, int timeoutMs,
                    QStringList *addresses)
{
    const std::unique_ptr<DnsQuery> query = DnsQuery::create(host, type, server);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool answered = false;
    int code = DnsCode::TimedOut;
    QList<QHostAddress> received;
    QObject::connect(query.get(), &DnsQuery::finished, &loop, [&](int answerCode, const QList<QHostAddress> &found) {
        answered = true;
        code = answerCode;
        received = found;
        loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    query->start();
    if (!answered) { // an answer may come at once
        timer.start(timeoutMs);
        loop.exec(QEventLoop::AllEvents);
    }
    if (!answered)
        return DnsCode::TimedOut; // a late answer is dropped with the query
    if (code != DnsCode::NoError)
        return code;
    const auto wanted = type == QDnsLookup::AAAA ? QAbstractSocket::IPv6Protocol : QAbstractSocket::IPv4Protocol;
    for (const QHostAddress &address : std::as_const(received)) {
        if (address.protocol() == wanted)
            addresses->append(address.toString());
    }
    return DnsCode::NoError;
}

DnsResolution resolveHostAddresses(const QString &host, const DnsOptions &options, const QHostAddress &server)
{
    DnsResolution resolution;
    resolution.code = lookupAddresses(host, QDnsLookup::A, server, options.timeoutMs, &resolution.addresses);
    if (options.includeIpv6) {
        const int v6 = lookupAddresses(host, QDnsLookup::AAAA, server, options.timeoutMs, &resolution.addresses);
        if (resolution.code == DnsCode::NoError)
            resolution.code = v6;
    }
    resolution.addresses.removeDuplicates();
    return resolution;
}

QString dnsFailureText(int code, bool ipv6Asked, int timeoutMs)
{
    switch (code) {
    case DnsCode::NoError:
        return ipv6Asked ? ComponentDnsResolution::tr("le nom existe mais n'a pas d'adresse IPv4 ni IPv6")
                         : ComponentDnsResolution::tr("le nom existe mais n'a pas d'adresse IPv4");
    case DnsCode::NameError:
        return ComponentDnsResolution::tr("nom inexistant (NXDOMAIN)");
    case DnsCode::ServerFailure:
        return ComponentDnsResolution::tr("échec du serveur DNS (SERVFAIL) : réessayez plus tard ou choisissez un "
                                          "autre serveur");
    case DnsCode::Refused:
        return ComponentDnsResolution::tr("requête refusée par le serveur DNS (REFUSED) : choisissez un autre "
                                          "serveur");
    case DnsCode::TimedOut:
        return ComponentDnsResolution::tr("pas de réponse du serveur DNS dans le délai (%1 ms) : vérifiez le "
                                          "serveur ou augmentez le délai")
            .arg(timeoutMs);
    case DnsCode::InvalidName:
        return ComponentDnsResolution::tr("nom invalide pour le DNS");
    case DnsCode::NotSent:
        return ComponentDnsResolution::tr("requête DNS impossible à envoyer : vérifiez la connexion réseau");
    default:
        return ComponentDnsResolution::tr("erreur du serveur DNS (code %1)").arg(code);
    }
}

void addIpAttributes(Graph *graph, const QString &nodeId, const QStringList &addresses)
{
    if (Node *node = nodeOf(graph, nodeId))
        appendMissingValues(*node, QStringLiteral("ip"), addresses);
}

void createIpNodesAndEdges(Graph *graph, const QString &nodeId, const QStringList &addresses,
                           const DnsOptions &options)
{
    QList<ResultNode> results;
    for (const QString &address : addresses)
        results.append({address, {}, {}});
    linkResultNodes(graph, nodeId, results, {options.nodeType, options.nodeColor, options.edgeLabel});
}
