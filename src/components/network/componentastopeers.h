#pragma once

#include "asneighbourcomponent.h"

// Options of one run of ComponentAsToPeers.
using AsToPeersOptions = AsNeighbourOptions;

// The kind of ComponentAsToPeers: its request path, answer keys, writes and texts.
const AsNeighbourKind &asPeersKind();

// Adds to the selected AS nodes the autonomous systems that each selected AS peers with, related by undirected relations, as reported by the AS lookup service
// (Service::AsLookup).
class ComponentAsToPeers : public AsNeighbourComponent
{
    Q_OBJECT

public:
    using AsEntry = ::AsEntry;

    ComponentAsToPeers(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent = nullptr);
};
