#pragma once

#include "components/enrichmentcomponent.h"

#include <QString>

#include <memory>

class ComponentConfirmDialog;

// The texts of a run over AS nodes.
struct AsNodeRunTexts
{
    QString progressTitle; // progress window title
    QString phase;         // progress line
    QString emptyLine;     // "[INFO] %1 — …" (AS text)
    QString okLine;        // "[OK] %1 → %2 …" (AS text, number of results)
};

// The run shared by the components that ask a service about each selected AS node and let the
// user confirm the writes node by node (the AS neighbours, the AS prefixes).
class AsNodeComponent : public EnrichmentComponent
{
    Q_OBJECT

public:
    ~AsNodeComponent() override;

    // Options dialog (cancelled: return), nodes of type "AS", progress window, then per node:
    // Cancel check, AS number from its "asn" attribute, request, confirmation, writes, log line
    // and paced pause. Every node is looked up again by id after each wait; one that is gone
    // is skipped or left alone.
    void run() override;

protected:
    AsNodeComponent(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent);

    // The options dialog, modal on `parentWidget`; false (nothing kept) unless accepted.
    virtual bool askRunOptions() = 0;
    virtual const AsNodeRunTexts &runTexts() const = 0;
    // One request of `run` for the AS digits `number`: true with the number of results found
    // (kept for apply), false with a French error text.
    virtual bool fetchResults(ComponentRun &run, const QString &number, int *found, QString *error) = 0;
    // The confirmation of `count` results for the node shown as `label`.
    virtual std::unique_ptr<ComponentConfirmDialog> makeConfirmDialog(const QString &label, int count) = 0;
    // Writes the results of the last fetch as the user chose; nothing when the node is gone.
    virtual void applyResults(const QString &nodeId, bool addAttributes, bool createNodes) = 0;
};
