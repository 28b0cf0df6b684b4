#pragma once

#include "components/componentoptionsdialog.h"
#include "components/enrichmentcomponent.h"

class ComponentRun;
class QByteArray;

// Options of one run of ComponentIpToAs: the provider URL's "%1" takes the address; the node
// type (dialog default "AS") is matched and written.
using IpToAsOptions = ComponentOptions;

// What the IP-information service says of an address's AS.
struct IpAsInfo
{
    QString number; // "AS15169", in the letter case received
    QString name;   // "asname", else the whole "as" text
    QString org;    // may be empty
};

// Finds the autonomous system of the selected IP nodes through the IP-information service
// (Service::IpInfo): "asn", "asn_name" and "asn_org" attributes on the IP node and, when
// asked, an AS node "<name> -- AS…" related by "appartient à". No confirmation per node.
class ComponentIpToAs : public EnrichmentComponent
{
    Q_OBJECT

public:
    ComponentIpToAs(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent = nullptr);
    ~ComponentIpToAs() override;

    // Options dialog, nodes of type "IP", progress window, then per node: its address (else a
    // "[SKIP]" line), request, attributes, the AS node when asked, one line, paced pause. The
    // requests keep the service's pace (servicePacer): 45 a minute, and the waits its "X-Rl" /
    // "X-Ttl" headers and its 429 answers ask for.
    void run() override;

private:
    bool askOptions(IpToAsOptions &options);
};

// The address of an IP node's label for the IP-information requests: the trimmed label when
// QHostAddress reads it as an IPv4 or IPv6 address without a zone id ("%" would reach the
// URL), else empty.
QString ipFromLabel(const QString &label);

// Reads one answer: false with "Réponse invalide" (not a JSON object), the service's "message"
// for a "status" other than "success" (case ignored; "Echec provider" when it has none),
// or "Numéro d'AS introuvable".
bool readIpAsAnswer(const QByteArray &body, IpAsInfo *info, QString *error);

// One GET for the address at the service's pace (pacedGetBody) and its reading; false with
// "Réseau: %1" or the text of readIpAsAnswer.
bool fetchAsInfo(ComponentRun &run, const QString &ip, const IpToAsOptions &options, IpAsInfo *info, QString *error);

// Appends "asn", "asn_name" and "asn_org" unless empty or already held under that key
// (lower-cased, not trimmed) with that exact value. Nothing when the node is gone.
void applyAsAttributes(Graph *graph, const QString &nodeId, const IpAsInfo &info);

// Finds the AS node of the options' type (trimmed, case ignored) labelled "<name> -- <number>"
// (or the number alone), or creates it (colour, the IP node's size, "asn", "asn_name",
// "asn_org"); then relates the IP node to it unless that directed relation exists. Nothing
// when the IP node is gone.
void createAsNodeAndEdge(Graph *graph, const QString &nodeId, const IpAsInfo &info, const IpToAsOptions &options);
