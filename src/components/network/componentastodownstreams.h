#pragma once

#include "asneighbourcomponent.h"

// Options of one run of ComponentAsToDownstreams.
using AsToDownstreamsOptions = AsNeighbourOptions;

// The kind of ComponentAsToDownstreams: its request path, answer keys, writes and texts.
const AsNeighbourKind &asDownstreamsKind();

// Adds to the selected AS nodes the autonomous systems that each selected AS provides traffic to (its downstreams), as reported by the AS lookup service
// (Service::AsLookup).
class ComponentAsToDownstreams : public AsNeighbourComponent
{
    Q_OBJECT

public:
    using AsEntry = ::AsEntry;

    ComponentAsToDownstreams(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent = nullptr);
};
