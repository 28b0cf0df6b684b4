#pragma once

#include "asneighbourcomponent.h"

// Options of one run of ComponentAsToUpstreams.
using AsToUpstreamsOptions = AsNeighbourOptions;

// The kind of ComponentAsToUpstreams: its request path, answer keys, writes and texts.
const AsNeighbourKind &asUpstreamsKind();

// Adds to the selected AS nodes the autonomous systems that each selected AS receives traffic from (its upstreams), as reported by the AS lookup service
// (Service::AsLookup).
class ComponentAsToUpstreams : public AsNeighbourComponent
{
    Q_OBJECT

public:
    using AsEntry = ::AsEntry;

    ComponentAsToUpstreams(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent = nullptr);
};
