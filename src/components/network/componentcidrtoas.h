#pragma once

#include "components/componentoptionsdialog.h"
#include "components/enrichmentcomponent.h"

#include <QList>
#include <QString>
#include <QUrl>

class ComponentRun;
class QByteArray;
struct Node;

// Options of one run of ComponentCidrToAs: the provider URL's "%1" takes the prefix; the node
// type (dialog default "AS") is matched and written.
using CidrToAsOptions = ComponentOptions;

// Finds the autonomous systems that announce the prefixes of the selected CIDR nodes, as
// reported by the AS lookup service (Service::AsLookup): "asn", "asn_name" and "asn_org"
// attributes on the CIDR node and, when asked, AS nodes related by "appartient à". No
// confirmation per node.
class ComponentCidrToAs : public EnrichmentComponent
{
    Q_OBJECT

public:
    // One AS announcing a prefix.
    struct AsInfo
    {
        QString asn;  // "AS" and its digits, upper case, never empty
        QString name; // trimmed, may be empty
        QString org;  // trimmed, may be empty
    };

    ComponentCidrToAs(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent = nullptr);
    ~ComponentCidrToAs() override;

    // Options dialog, nodes of type "CIDR", progress window "CIDR → AS", then per node: its
    // prefix (else a "[SKIP]" line), request, attributes, nodes when asked, one line, pause.
    // A prefix that no AS announces gets "[OK] <prefix> → aucun AS trouvé" and counts as
    // without result.
    void run() override;

private:
    bool askOptions(CidrToAsOptions &options);
};

// `text` trimmed and lower-cased: the form in which this component keys the type of an AS node
// (trimmed, case ignored) for its lookups.
QString trimmedLower(const QString &text);

// The node's prefix: the first "cidr" attribute (key trimmed, any case) whose trimmed value
// is not empty, taken as it is; else the trimmed label when it ends with "/" and one to three
// digits after at least one character; else empty.
QString cidrFromNode(const Node &node);

// The request URL for `prefix`: the prefix goes in as written only when it is a prefix
// (QHostAddress::parseSubnet) made of nothing but hexadecimal digits, ".", ":" and "/";
// any other text is percent-encoded as one path segment, so it cannot change path or query.
QUrl prefixRequestUrl(const QString &urlTemplate, const QString &prefix);

// Reads one answer: first form ("status" ok, any case, and "data"."asns" objects with a
// numeric "asn", "name" and "description"), else second form (a root "asns" array of objects
// with a text "asn", "asn_name" and "asn_org"). The first record of each AS is kept, in the
// reply's order. False with "Réponse invalide" or "Format provider inconnu".
bool readAsnAnswer(const QByteArray &body, QList<ComponentCidrToAs::AsInfo> *asns, QString *error);

// One GET for the prefix at the service's pace (pacedGetBody) and its reading; false with
// "Réseau: %1" or the text of readAsnAnswer.
bool fetchAsns(ComponentRun &run, const QString &prefix, const CidrToAsOptions &options,
               QList<ComponentCidrToAs::AsInfo> *asns, QString *error);

// Appends "asn", "asn_name" (when known) and "asn_org" (when known) for each AS unless the node
// has that key (trimmed, any case) with that exact value. Nothing when the node is gone.
void applyAsAttrsToCidrNode(Graph *graph, const QString &nodeId, const QList<ComponentCidrToAs::AsInfo> &asns);

// For each AS: finds its node (findAsNodeId) or creates it (label "<name> -- AS…" or the AS,
// colour, the CIDR node's size, "asn", "asn_name", "asn_org"); a found node takes the missing
// attributes, and the label "<name> -- AS…" when the service named the AS. Then relates the
// CIDR node to it unless any relation from the one to the other exists. Nothing when the CIDR node is gone.
// One pass over the graph per call.
void createAsNodesAndEdges(Graph *graph, const QString &nodeId, const QList<ComponentCidrToAs::AsInfo> &asns,
                           const CidrToAsOptions &options);

// The first node, in node-table order, of type `type` (trimmed, case ignored) that carries
// `asn` (trimmed, case ignored) in an "asn" attribute, as its label, or at the end of its label
// after " -- "; empty when none.
QString findAsNodeId(const Graph *graph, const QString &type, const QString &asn);
