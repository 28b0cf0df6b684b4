#pragma once

#include <QSet>
#include <QString>

struct Graph;

// The records an enrichment run writes into its graph, for the end of the run: only those are
// made whole (makeTextsWhole), not the whole graph. The helpers through which a component
// changes a graph (graphindex.h: nodeOf, insertNode, insertEdge and those built on them) name
// what they write to every RunWrites of that graph; a component writes through them only.
class RunWrites
{
public:
    // Notes the writes into `graph` (none for a null graph) until destroyed.
    explicit RunWrites(const Graph *graph);
    ~RunWrites();
    RunWrites(const RunWrites &) = delete;
    RunWrites &operator=(const RunWrites &) = delete;

    const QSet<QString> &nodes() const { return nodes_; }
    const QSet<QString> &edges() const { return edges_; }

    // The node or relation `id` of `graph` was (or is about to be) written.
    static void noteNode(const Graph *graph, const QString &id);
    static void noteEdge(const Graph *graph, const QString &id);

private:
    const Graph *graph_;
    QSet<QString> nodes_;
    QSet<QString> edges_;
};
