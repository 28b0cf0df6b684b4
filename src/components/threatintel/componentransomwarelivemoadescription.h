#pragma once

#include "components/enrichmentcomponent.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

class QJsonValue;
struct BoundedReply;
struct BoundedRequest;
struct Node;

// The display name of the ransomware-group tracking service, in every text that names it.
QString ransomwareServiceLabel();

// Options of one run of ComponentRansomwareLiveMoaDescription, from its dialog.
struct RansomwareLiveOptions
{
    QString endpoint; // every "%1" stands for the group's name, one encoded path segment
    int timeoutMs = 5000;
};

// The group a node names: the trimmed value of the first attribute, with a value, whose key
// (trimmed, case ignored) is "moa" or contains "intrusion set", "mode opératoire" or
// "mode operatoire"; empty when none.
QString groupNameFromNode(const Node &node);
// Appends to `out` the "fqdn" (else "FQDN") of each object of the array `value` whose "type" is
// empty or "DLS" (case ignored); anything else is passed over.
void parseLocations(QStringList *out, const QJsonValue &value);
// The wait, in milliseconds, that a limit answer of the keyless API asks for: a successful
// reply whose "message" or "error" reads "<n> per <m> <second|minute|hour|day>" ("1 per 1
// minute": 60000); -1 for any other reply.
int limitAnswerWaitMs(const BoundedReply &reply);

// Asks the tracking service about the group each selected node names (an intrusion-set, "MOA"
// or "mode opératoire" attribute) and writes it into the graph: the group's own "MOA" node
// (found by its label, else created beside the node) gets the description and "MOA" and "DLS"
// attributes, and a "lié à" relation links the node to it.
class ComponentRansomwareLiveMoaDescription : public EnrichmentComponent
{
    Q_OBJECT

public:
    struct GroupInfo
    {
        QString name;
        QString description;
        QStringList locations; // leak-site domains, without repeats
        QJsonObject raw;
    };

    ComponentRansomwareLiveMoaDescription(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                                          QObject *parent = nullptr);
    ~ComponentRansomwareLiveMoaDescription() override;

    // Options, nodes naming a group (none: return, no window), then per node: request at the
    // keyless API's pace (a 429 or a limit answer waits as it says, then asks again), group
    // node, relation, log line.
    void run() override;

    // The bounded GET of the endpoint with the name as the service's id (trimmed, lower case)
    // in one encoded path segment.
    static BoundedRequest groupRequest(const QString &name, const RansomwareLiveOptions &options);
    // Reads the reply to groupRequest for `name`. False with "Réseau: %1 (HTTP %2)" for a failed
    // request (Qt's error number, the HTTP status or 0), the shared French sentence of a
    // refusal the service wrapped in a successful answer ("message" or
    // "error": its limit answer among them), "Réponse JSON invalide" (not a JSON object), or
    // "Groupe inconnu du service" for an object without name, description and leak sites.
    static bool readGroup(const QString &name, const BoundedRequest &request, const BoundedReply &reply,
                          GroupInfo *out, QString *error);
    // The group's description, its "MOA" name and its "DLS" domains merged into `node`.
    static void mergeDescription(Node &node, const QString &name, const GroupInfo &group);

protected:
    bool askOptions(RansomwareLiveOptions &options);

private:
    // Finds or creates the group node of `name`, merges `group` into it and links the node
    // `nodeId` to it (unless it is that node); nothing when the node is gone.
    void ensureMoaNode(const QString &nodeId, const QString &name, const GroupInfo &group);
    // The first node (hash order) labelled `name` (trimmed, case ignored) whose type names a
    // group ("MOA", "Intrusion set", "mode opératoire d'attaque", ...); empty when none.
    QString findMoaNodeId(const QString &name) const;
};
