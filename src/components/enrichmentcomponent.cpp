#include "enrichmentcomponent.h"

EnrichmentComponent::EnrichmentComponent(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                                         QObject *parent)
    : QObject(parent)
    , parentWidget(parentWidget)
    , graph(graph)
    , nodeIds(nodeIds)
{
}

EnrichmentComponent::~EnrichmentComponent() = default;
