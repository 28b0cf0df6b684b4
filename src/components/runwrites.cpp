#include "runwrites.h"

#include <QMultiHash>

namespace {

// Of every graph a run is writing into, the RunWrites noting it (runs on one graph may nest).
QMultiHash<const Graph *, RunWrites *> &notingRuns()
{
    static QMultiHash<const Graph *, RunWrites *> runs;
    return runs;
}

} // namespace

RunWrites::RunWrites(const Graph *graph)
    : graph_(graph)
{
    if (graph_)
        notingRuns().insert(graph_, this);
}

RunWrites::~RunWrites()
{
    if (graph_)
        notingRuns().remove(graph_, this);
}

void RunWrites::noteNode(const Graph *graph, const QString &id)
{
    for (auto it = notingRuns().constFind(graph); it != notingRuns().cend() && it.key() == graph; ++it)
        (*it)->nodes_.insert(id);
}

void RunWrites::noteEdge(const Graph *graph, const QString &id)
{
    for (auto it = notingRuns().constFind(graph); it != notingRuns().cend() && it.key() == graph; ++it)
        (*it)->edges_.insert(id);
}
