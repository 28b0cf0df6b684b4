#pragma once

#include "asnodecomponent.h"
#include "components/componentoptionsdialog.h"

#include <QStringList>

class QByteArray;

// Options of one run of ComponentAsToCidr: the provider URL's "%1" takes the AS digits; the
// node type (dialog default "CIDR") is matched and written, the relation label likewise.
using AsToCidrOptions = ComponentOptions;

// Reads one answer of the prefixes service: first form ("status" ok, any case, and a "data"
// object whose "ipv4_prefixes" then "ipv6_prefixes" arrays hold objects with a "prefix"),
// else second form (a root "prefixes" array of strings). Prefixes are trimmed; empty ones and
// repeats are dropped, the reply's order (first occurrence) kept. False with "Réponse
// invalide" (not a JSON object) or "Format provider inconnu".
bool readPrefixAnswer(const QByteArray &body, QStringList *prefixes, QString *error);

// One GET of the options' URL with the AS digits at the service's pace (pacedGetBody), and its
// reading. False with "Réseau: %1" or the text of readPrefixAnswer.
bool fetchPrefixes(ComponentRun &run, const QString &number, const AsToCidrOptions &options, QStringList *prefixes,
                   QString *error);

// Appends a "cidr" attribute to the node for each prefix it does not hold yet under a key
// "cidr" (trimmed, any case; values compared as stored). Nothing when the node is gone.
void addCidrAttributes(Graph *graph, const QString &nodeId, const QStringList &prefixes);

// For each prefix: finds the node of the options' type (trimmed, case ignored) labelled with
// it, or creates it (colour, the AS node's size, a "cidr" attribute), then relates the AS node
// to it by a directed relation with the options' label unless that relation exists. Nothing
// when the graph is null or the AS node is gone. One pass over the graph per call.
void createCidrNodes(Graph *graph, const QString &nodeId, const QStringList &prefixes,
                     const AsToCidrOptions &options);

// Finds the address prefixes (CIDR) that the selected AS nodes announce, as reported by the AS
// lookup service (Service::AsLookup): after a confirmation per node, "cidr" attributes and,
// when asked, prefix nodes related by "a la plage d'IP".
class ComponentAsToCidr : public AsNodeComponent
{
    Q_OBJECT

public:
    ComponentAsToCidr(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent = nullptr);
    ~ComponentAsToCidr() override;

protected:
    bool askOptions(AsToCidrOptions &options);

    bool askRunOptions() override;
    const AsNodeRunTexts &runTexts() const override;
    bool fetchResults(ComponentRun &run, const QString &number, int *found, QString *error) override;
    std::unique_ptr<ComponentConfirmDialog> makeConfirmDialog(const QString &label, int count) override;
    void applyResults(const QString &nodeId, bool addAttributes, bool createNodes) override;

private:
    AsNodeRunTexts texts_;
    AsToCidrOptions options_;
    QStringList prefixes_;
};
