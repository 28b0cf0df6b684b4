#pragma once

#include "asneighbours.h"
#include "asnodecomponent.h"

// The run shared by the AS neighbour components: for each selected AS node, one request for
// its neighbours, a confirmation, then attributes and, when asked, nodes and relations.
class AsNeighbourComponent : public AsNodeComponent
{
    Q_OBJECT

public:
    ~AsNeighbourComponent() override;

protected:
    AsNeighbourComponent(const AsNeighbourKind &kind, QWidget *parentWidget, Graph *graph,
                         const QStringList &nodeIds, QObject *parent);

    // The options dialog, modal on `parentWidget`; false (options unchanged) unless accepted.
    bool askOptions(AsNeighbourOptions &options);

    bool askRunOptions() override;
    const AsNodeRunTexts &runTexts() const override;
    bool fetchResults(ComponentRun &run, const QString &number, int *found, QString *error) override;
    std::unique_ptr<ComponentConfirmDialog> makeConfirmDialog(const QString &label, int count) override;
    void applyResults(const QString &nodeId, bool addAttributes, bool createNodes) override;

private:
    const AsNeighbourKind &kind_;
    AsNodeRunTexts texts_;
    AsNeighbourOptions options_;
    QList<AsEntry> entries_;
};
