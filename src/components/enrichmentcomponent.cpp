/*
 * Turns a component's held graph and selection into the shared node loop. runOverNodes filters the
 * ids down to the wanted types and, only when some remain, builds a ComponentRun on its stack,
 * whose destructor ends the run once the loop returns.
 */
#include "enrichmentcomponent.h"

#include "componentrun.h"

EnrichmentComponent::EnrichmentComponent(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                                         QObject *parent)
    : QObject(parent)
    , parentWidget(parentWidget)
    , graph(graph)
    , nodeIds(nodeIds)
{
}

EnrichmentComponent::~EnrichmentComponent() = default;

void EnrichmentComponent::runOverNodes(const QString &type, const QString &title, const RunStep &step)
{
    runOverNodes(QStringList{type}, title, step);
}

void EnrichmentComponent::runOverNodes(const QStringList &types, const QString &title, const RunStep &step)
{
    const QStringList eligible = eligibleNodeIds(graph, nodeIds, types);
    if (eligible.isEmpty())
        return;
    ComponentRun run(parentWidget, graph, title);
    // The step gets the run by reference to log, pause and send through it.
    run.forEachNode(eligible, [&](const Node &node, int position, int total) { step(run, node, position, total); });
}
