#include "componentdnsresolution.h"

#include "componentdnsresolutiondialog.h"
#include "components/componentrun.h"
#include "components/graphindex.h"
#include "dnsquery.h"
#include "model/graph.h"
#include "model/graphlayouts.h"
#include "model/recordids.h"
#include "ui/dialogseam.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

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

    runOverNodes(QStringLiteral("FQDN"), tr("Résolution DNS…"),
                 [&](ComponentRun &progress, const Node &node, int position, int total) {
        const QString host = hostFromLabel(node.label);
        if (host.isEmpty()) {
            progress.log(tr("[SKIP] Label vide pour le nœud %1").arg(node.id));
            progress.pauseAfterNode();
            return;
        }
        progress.progress(position, total, tr("Résolution"), host);
        progress.pauseAfterNode();
        if (serverNoticePending) {
            // QDnsLookup would quietly ask the system's resolver instead: say so once.
            progress.log(tr("[WARN] Serveur DNS invalide : %1 — résolveur du système utilisé").arg(options.server));
            serverNoticePending = false;
        }
        const QStringList addresses = resolveHostAddresses(host, options, server);
        if (progress.cancelled())
            return; // the loop ends here: nothing written, nothing logged for this node
        if (addresses.isEmpty()) {
            progress.log(tr("[AUCUNE RÉPONSE] %1").arg(host));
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

void lookupAddresses(const QString &host, QDnsLookup::Type type, const QHostAddress &server, int timeoutMs,
                     QStringList *addresses)
{
    const std::unique_ptr<DnsQuery> query = DnsQuery::create(host, type, server);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool answered = false;
    bool ok = false;
    QList<QHostAddress> received;
    QObject::connect(query.get(), &DnsQuery::finished, &loop,
                     [&](bool success, const QList<QHostAddress> &found) {
                         answered = true;
                         ok = success;
                         received = found;
                         loop.quit();
                     });
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    query->start();
    if (!answered) { // an answer may come at once
        timer.start(timeoutMs);
        loop.exec(QEventLoop::AllEvents);
    }
    if (!answered || !ok)
        return; // a late answer is dropped with the query
    const auto wanted = type == QDnsLookup::AAAA ? QAbstractSocket::IPv6Protocol : QAbstractSocket::IPv4Protocol;
    for (const QHostAddress &address : std::as_const(received)) {
        if (address.protocol() == wanted)
            addresses->append(address.toString());
    }
}

QStringList resolveHostAddresses(const QString &host, const DnsOptions &options, const QHostAddress &server)
{
    QStringList addresses;
    lookupAddresses(host, QDnsLookup::A, server, options.timeoutMs, &addresses);
    if (options.includeIpv6)
        lookupAddresses(host, QDnsLookup::AAAA, server, options.timeoutMs, &addresses);
    addresses.removeDuplicates();
    return addresses;
}

void addIpAttributes(Graph *graph, const QString &nodeId, const QStringList &addresses)
{
    Node *found = nodeOf(graph, nodeId);
    if (!found || addresses.isEmpty())
        return;
    Node &node = *found;
    QStringList held;
    for (const Attribute &a : std::as_const(node.attrs)) {
        if (a.key.compare(QLatin1String("ip"), Qt::CaseInsensitive) == 0)
            held.append(a.value);
    }
    for (const QString &address : addresses) {
        if (held.contains(address))
            continue;
        node.attrs.append(Attribute{newRecordId(), QStringLiteral("ip"), address});
        held.append(address);
    }
}

void createIpNodesAndEdges(Graph *graph, const QString &nodeId, const QStringList &addresses,
                           const DnsOptions &options)
{
    const Node *fqdnNode = nodeOf(graph, nodeId);
    if (!fqdnNode || addresses.isEmpty())
        return;
    // A copy: the insertions below may move the records of the node table.
    const double size = fqdnNode->size;

    NodeLookup nodes(graph, [](const Node &n) { return typeLabelKey(n.type, n.label); });
    EdgeLookup edges(graph, [](const Edge &e) { return directedEdgeKey(e); });
    QStringList created;
    for (const QString &address : addresses) {
        QString targetId = nodes.find(typeLabelKey(options.nodeType, address));
        if (targetId.isEmpty()) {
            const Node n = newResultNode(address, options.nodeType, options.nodeColor, size);
            graph->nodes.insert(n.id, n);
            nodes.add(n);
            targetId = n.id;
            created.append(n.id);
        }
        insertEdgeUnless(graph, edges, directedEdgeKey(nodeId, targetId, options.edgeLabel), nodeId, targetId,
                         options.edgeLabel);
    }
    placeAroundNode(*graph, nodeId, created);
}
