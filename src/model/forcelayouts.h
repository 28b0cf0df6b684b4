#pragma once

#include "graph.h"

#include <QStringList>

#include <functional>

// Called after each iteration of a long layout with the iterations done and their total; return
// false to stop. A stopped layout leaves every position as it was.
using LayoutProgress = std::function<bool(int done, int total)>;

// Spreads the target nodes (every node when empty): all pairs repel, relations pull their ends
// together, gravity pulls towards the mean, and each free node steps by a falling temperature at
// every iteration. Anchored nodes stay put but still push, pull and weigh in the mean. Positions
// are computed apart and written into the graph only after the last iteration; the set then goes
// back to its former centroid. Returns false when stopped through `progress`.
bool forceDirectedLayout(Graph &graph, double repC, double attC, double gravity, double kMul,
                         int iterations, const QStringList &ids,
                         const LayoutProgress &progress = {});

// Threads that share the repulsion of each iteration (0, the default: one per core). Every node's
// repulsion is summed in the same order whatever the number of threads, so the positions are
// the same, bit for bit, with one thread or many.
void setForceLayoutThreads(int threads);
// The number of threads a layout of n nodes runs on (small layouts stay on the calling thread).
int forceLayoutThreads(int n);

// The three presets (fast, compact, spaced); their iteration counts grow with the number of
// targets up to a cap.
bool forceDirectedLayoutDefault(Graph &graph, const QStringList &ids,
                                const LayoutProgress &progress = {});
bool forceDirectedLayoutCompact(Graph &graph, const QStringList &ids,
                                const LayoutProgress &progress = {});
bool forceDirectedLayoutSpaced(Graph &graph, const QStringList &ids,
                               const LayoutProgress &progress = {});
