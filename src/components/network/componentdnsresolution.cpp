/*
 * Resolves each selected FQDN node through DnsQuery and records the addresses it gets. run() takes
 * the host from the label with hostFromLabel, then calls resolveHostAddresses, which runs one or
 * two lookupAddresses one after the other. Each lookup waits in its own event loop until an answer
 * comes or the time-out ends it. Addresses become "ip" attributes and, when asked, IP nodes. Hosts
 * with no address are counted by DnsCode in a map owned by run(), and dnsSummaryDetail rebuilds
 * the summary from that whole map after each failure.
 */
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

// The summary's words for the hosts that gave no address, by DnsCode, in this order: the
// log's "[AUCUNE RÉPONSE]" lines name the hosts, the summary why they gave nothing.
QString dnsSummaryDetail(const QMap<int, int> &failures)
{
    struct Cause
    {
        int code;
        const char *text;
    };
    // The order of this table is the order of the summary's parts; a code missing from it is only
    // counted among the other errors.
    static const Cause causes[] = {
        {DnsCode::NameError, QT_TRANSLATE_NOOP("ComponentDnsResolution", "%1 nom(s) inexistant(s) (NXDOMAIN)")},
        {DnsCode::ServerFailure, QT_TRANSLATE_NOOP("ComponentDnsResolution", "%1 échec(s) du serveur (SERVFAIL)")},
        {DnsCode::Refused, QT_TRANSLATE_NOOP("ComponentDnsResolution", "%1 refus du serveur (REFUSED)")},
        {DnsCode::TimedOut, QT_TRANSLATE_NOOP("ComponentDnsResolution", "%1 sans réponse dans le délai")},
        {DnsCode::NoError, QT_TRANSLATE_NOOP("ComponentDnsResolution", "%1 sans adresse")},
    };
    QStringList parts;
    int counted = 0;
    for (const Cause &cause : causes) {
        // QMap::value gives 0 for a code never seen, so a cause without failures adds no part.
        const int n = failures.value(cause.code);
        if (n > 0)
            parts.append(ComponentDnsResolution::tr(cause.text).arg(n));
        counted += n;
    }
    int others = 0;
    for (const int n : failures)
        others += n;
    // The other errors are the total minus the listed causes: NameError 2, TimedOut 1 and an
    // unlisted code 3 give "2 nom(s)…, 1 sans réponse…, 3 autre(s) erreur(s)".
    others -= counted;
    if (others > 0)
        parts.append(ComponentDnsResolution::tr("%1 autre(s) erreur(s)").arg(others));
    // An empty map gives an empty text rather than a bare "DNS: ".
    if (parts.isEmpty())
        return QString();
    return ComponentDnsResolution::tr("DNS: %1").arg(parts.join(QStringLiteral(", ")));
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
    // The dialog's common options fill the base part of DnsOptions, and the two DNS fields come
    // from their own getters.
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

    // Not checked: a text that is no address asks what it parses to (none: the system's resolver).
    const QHostAddress server = options.server.isEmpty() ? QHostAddress() : QHostAddress(options.server);
    QMap<int, int> failures; // hosts without address, by cause

    runOverNodes(QStringLiteral("FQDN"), tr("Résolution DNS…"),
                 [&](ComponentRun &progress, const Node &node, int position, int total) {
        const QString host = hostFromLabel(node.label);
        if (host.isEmpty()) {
            progress.log(tr("[SKIP] Label vide pour le nœud %1").arg(node.id));
            progress.pauseAfterNode();
            return;
        }
        progress.progress(position, total, tr("Résolution"), host);
        // A node with a host is paused both before and after its lookups; a skipped node is paused
        // once.
        progress.pauseAfterNode();
        const DnsResolution resolution = resolveHostAddresses(host, options, server);
        const QStringList &addresses = resolution.addresses;
        if (progress.cancelled())
            return; // the loop ends here: nothing written, nothing logged for this node
        if (addresses.isEmpty()) {
            progress.log(tr("[AUCUNE RÉPONSE] %1").arg(host));
            // operator[] creates a new code's count at 0 before the increment.
            ++failures[resolution.code];
            // Rebuilt from the whole map, so the summary always shows the totals so far.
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
    // The query lives only as long as this call.
    const std::unique_ptr<DnsQuery> query = DnsQuery::create(host, type, server);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool answered = false;
    int code = DnsCode::TimedOut;
    QList<QHostAddress> received;
    // The handler's context is the loop it quits; the captured locals live until the function
    // returns, after the loop ends.
    QObject::connect(query.get(), &DnsQuery::finished, &loop, [&](int answerCode, const QList<QHostAddress> &found) {
        answered = true;
        code = answerCode;
        received = found;
        loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    query->start();
    if (!answered) { // an answer may come at once
        // The timer starts only after start(), so the time-out counts from the request; on expiry
        // it just quits the loop, leaving answered false.
        timer.start(timeoutMs);
        // The nested loop runs every pending event, those of the user interface included, while it
        // waits.
        loop.exec(QEventLoop::AllEvents);
    }
    if (!answered)
        return DnsCode::TimedOut; // a late answer is dropped with the query
    if (code != DnsCode::NoError)
        return code;
    // Only addresses of the family matching the record type are kept: IPv4 for A, IPv6 for AAAA.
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
    // The A code is kept unless A succeeded. A NXDOMAIN followed by an AAAA time-out stays
    // NameError, while an A success with no address takes AAAA's code.
    resolution.code = lookupAddresses(host, QDnsLookup::A, server, options.timeoutMs, &resolution.addresses);
    if (options.includeIpv6) {
        // Both lookups append to the same list, so IPv4 addresses come before IPv6 ones.
        const int v6 = lookupAddresses(host, QDnsLookup::AAAA, server, options.timeoutMs, &resolution.addresses);
        if (resolution.code == DnsCode::NoError)
            resolution.code = v6;
    }
    resolution.addresses.removeDuplicates();
    return resolution;
}

void addIpAttributes(Graph *graph, const QString &nodeId, const QStringList &addresses)
{
    if (Node *node = nodeOf(graph, nodeId))
        appendMissingValues(*node, QStringLiteral("ip"), addresses, false, false);
}

void createIpNodesAndEdges(Graph *graph, const QString &nodeId, const QStringList &addresses,
                           const DnsOptions &options)
{
    QList<ResultNode> results;
    for (const QString &address : addresses)
        results.append({address, {}, {}});
    // Unlike createAsNodesAndEdges, no nodeKeys, anyRelation or updateFound are set here.
    linkResultNodes(graph, nodeId, results, {options.nodeType, options.nodeColor, options.edgeLabel});
}
