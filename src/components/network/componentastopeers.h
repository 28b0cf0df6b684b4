#pragma once

#include "asneighbourcomponent.h"

// Options of one run of ComponentAsToPeers.
using AsToPeersOptions = AsNeighbourOptions;

// The kind of ComponentAsToPeers: its request path, answer keys, writes and texts.
const AsNeighbourKind &asPeersKind();

// Adds to the selected AS nodes their possible upstreams: the neighbours that the AS lookup
// service (Service::AsLookup, RIPEstat) calls "uncertain", seen only as direct peers of its own
// route collectors. Written under "peer" (the key earlier graphs use), related by directed
// relations "reçoit peut-être du trafic de".
class ComponentAsToPeers : public AsNeighbourComponent
{
    Q_OBJECT

public:
    using AsEntry = ::AsEntry;

    ComponentAsToPeers(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent = nullptr);
};
