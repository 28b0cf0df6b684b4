#pragma once

#include "components/componentoptionsdialog.h"
#include "components/enrichmentcomponent.h"

#include <QDnsLookup>
#include <QHostAddress>
#include <QStringList>

// Options of one run of ComponentDnsResolution (its providerUrl is not used).
struct DnsOptions : ComponentOptions
{
    QString server;           // name server address; empty: the system's resolver
    bool includeIpv6 = false; // AAAA lookups besides A
};

// Resolves the selected FQDN nodes through DNS (DnsQuery): every address becomes an "ip"
// attribute and, when asked, an address node (type "IP") related by "résoud en". No HTTP
// request and no confirmation per node.
class ComponentDnsResolution : public EnrichmentComponent
{
    Q_OBJECT

public:
    ComponentDnsResolution(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent = nullptr);
    ~ComponentDnsResolution() override;

    // Options dialog, nodes of type "FQDN", progress window, then per node: its host (else a
    // "[SKIP]" line), a pause, the A (and AAAA) lookups, Cancel read again, writes, one line,
    // a pause. A server text that is not an address is not refused: the lookups go to what it
    // parses to, the system's resolver for nothing. A host without address gets
    // "[AUCUNE RÉPONSE] <host>", and the run's summary counts the causes (NXDOMAIN, SERVFAIL,
    // REFUSED, time-out, …).
    void run() override;

private:
    bool askOptions(DnsOptions &options);
};

// The host of a label: after an optional "scheme://", up to the first "/", blank, "?", "#" or
// ":"; a trailing dot, user information and letter case stay. Empty only for a blank label.
QString hostFromLabel(const QString &label);

// One lookup of `type` records (A or AAAA) of `host` on `server` (null: the system's
// resolver), bounded by `timeoutMs`: appends the addresses of the asked kind in answer order
// and returns what the lookup came to (DnsCode; DnsCode::TimedOut when no answer came in time).
int lookupAddresses(const QString &host, QDnsLookup::Type type, const QHostAddress &server, int timeoutMs,
                    QStringList *addresses);

// The addresses of a host, and why there are none.
struct DnsResolution
{
    QStringList addresses;
    // DnsCode of the lookup that tells why no address came: the A lookup's failure, else the
    // AAAA lookup's; NoError when the name exists but has no address of the kinds asked.
    int code = 0;
};

// The A lookup, then the AAAA lookup when asked, duplicates removed (first occurrence kept).
DnsResolution resolveHostAddresses(const QString &host, const DnsOptions &options, const QHostAddress &server);

// Appends an "ip" attribute for each address the node does not hold under a key "ip" (any
// case, key not trimmed). Nothing when the node is gone.
void addIpAttributes(Graph *graph, const QString &nodeId, const QStringList &addresses);

// For each address: finds the node of the options' type (trimmed, case ignored) labelled with
// it, or creates it (colour, the FQDN node's size, no attribute), then relates the FQDN node
// to it unless that directed relation exists. Nothing when the FQDN node is gone.
void createIpNodesAndEdges(Graph *graph, const QString &nodeId, const QStringList &addresses,
                           const DnsOptions &options);
