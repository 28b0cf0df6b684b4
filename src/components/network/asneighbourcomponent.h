#pragma once

#include "asneighbours.h"

#include <QObject>
#include <QStringList>

class QWidget;
struct Graph;

// The run shared by the AS neighbour components: for each selected AS node, one request for
// its neighbours, a confirmation, then attributes and, when asked, nodes and relations.
// Built on its launcher's stack for one run; the graph is changed in place, never saved.
class AsNeighbourComponent : public QObject
{
    Q_OBJECT

public:
    ~AsNeighbourComponent() override;

    // Options dialog (cancelled: return), nodes of type "AS", progress window, then per node:
    // Cancel check, AS number, request, confirmation, writes, log line and paced pause. Every
    // node is looked up again by id after each wait; one that is gone is skipped or left alone.
    void run();

protected:
    AsNeighbourComponent(const AsNeighbourKind &kind, QWidget *parentWidget, Graph *graph,
                         const QStringList &nodeIds, QObject *parent);

    // The options dialog, modal on `parentWidget`; false (options unchanged) unless accepted.
    bool askOptions(AsNeighbourOptions &options);

    QWidget *parentWidget;
    Graph *graph;
    QStringList nodeIds;

private:
    const AsNeighbourKind &kind_;
};
