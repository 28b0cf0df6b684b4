/*
 * Times GraphScene::rebuildItems on a seeded random graph against a plain QGraphicsScene holding
 * one ellipse per node and one path per relation. makeGraph builds the graph once, fillBaseline
 * gives the reference cost, and each round of benchScene times the plain fill and refill, a first
 * and a repeated rebuild, the index fill after it, and then both sides again with the scene's
 * deferred work included. Every measure keeps its median over the rounds, and rebuild times are
 * printed beside ratios to the matching baseline.
 */
#include "benchregistry.h"

#include "canvas/graphscene.h"
#include "model/graph.h"

#include <QCoreApplication>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A graph of `nodes` labelled nodes on a grid and `edges` labelled relations, a quarter of
// them doubling an earlier pair (half of those reversed) so that parallel relations occur.
Graph makeGraph(int nodes, int edges)
{
    Graph g;
    // A fixed seed makes every run and every round time the same graph.
    QRandomGenerator rng(42);
    // Nodes lie on a grid of side floor(sqrt(nodes)), at least 1, spaced 120 apart; with 10 nodes
    // the side is 3 and node 7 sits at (120, 240).
    const int side = qMax(1, int(std::sqrt(double(nodes))));
    g.nodes.reserve(nodes);
    for (int i = 0; i < nodes; ++i) {
        Node n;
        n.id = QStringLiteral("n%1").arg(i);
        n.label = QStringLiteral("Nœud %1").arg(i);
        n.type = i % 3 == 0 ? QStringLiteral("IP") : QStringLiteral("FQDN");
        // Shapes cycle through values 0 to 5, and every third node, starting at n0, is typed IP.
        n.shape = NodeShape(i % 6);
        n.pos = QPointF((i % side) * 120.0, (i / side) * 120.0);
        g.nodes.insert(n.id, n);
    }
    g.edges.reserve(edges);
    std::vector<std::pair<int, int>> pairs;
    pairs.reserve(edges);
    for (int i = 0; i < edges; ++i) {
        int a, b;
        // Every fourth relation (i = 3, 7, 11, ...) reuses a pair already drawn, possibly itself a
        // reuse; those with i % 8 == 7 swap its ends, so relation 7 runs opposite to the pair it
        // copies.
        if (i % 4 == 3 && !pairs.empty()) {
            const auto &p = pairs[rng.bounded(int(pairs.size()))];
            a = (i % 8 == 7) ? p.second : p.first;
            b = (i % 8 == 7) ? p.first : p.second;
        } else {
            a = rng.bounded(nodes);
            b = rng.bounded(nodes);
            // Self-loops are avoided by moving the target to the next node, wrapping to n0 after
            // the last.
            if (a == b)
                b = (b + 1) % nodes;
        }
        // Every pair is recorded, reused ones included, so later reuses can pick them too.
        pairs.emplace_back(a, b);
        Edge e;
        e.id = QStringLiteral("e%1").arg(i);
        e.src = QStringLiteral("n%1").arg(a);
        e.dst = QStringLiteral("n%1").arg(b);
        e.label = QStringLiteral("relation %1").arg(i);
        // Direction cycles through values 0 to 3 by index.
        e.direction = EdgeDirection(i % 4);
        g.edges.insert(e.id, e);
    }
    return g;
}

// Plain items of the same number on a plain scene: what the rebuild is measured against.
void fillBaseline(QGraphicsScene &scene, const Graph &g)
{
    for (const Node &n : g.nodes) {
        // One 50 by 50 ellipse centred on each node position.
        auto *item = new QGraphicsEllipseItem(-25, -25, 50, 50);
        item->setPos(n.pos);
        scene.addItem(item);
    }
    for (const Edge &e : g.edges) {
        // Each relation is a straight path between its two node positions, with no label, arrow or
        // offset for parallel relations.
        QPainterPath path(g.nodes.value(e.src).pos);
        path.lineTo(g.nodes.value(e.dst).pos);
        scene.addItem(new QGraphicsPathItem(path));
    }
}

} // namespace

static void benchScene(const QStringList &args)
{
    const int nodes = args.value(0, QStringLiteral("10000")).toInt();
    const int edges = args.value(1, QStringLiteral("20000")).toInt();
    // Rounds are raised to at least 1 so every median has data; node and relation counts are used
    // as given.
    const int rounds = qMax(1, args.value(2, QStringLiteral("5")).toInt());
    Graph g = makeGraph(nodes, edges);

    std::vector<double> base, baseRefill, first, again, baseSettled, settled, indexFill;
    for (int r = 0; r < rounds; ++r) {
        QGraphicsScene plain;
        // With NoIndex the plain scene keeps no spatial index while items are added.
        plain.setItemIndexMethod(QGraphicsScene::NoIndex);
        base.push_back(kalviobench::timeMs([&] { fillBaseline(plain, g); }));
        // The refill clears the scene just filled, so it is the reference for a rebuild that
        // replaces existing items.
        baseRefill.push_back(kalviobench::timeMs([&] {
            plain.clear();
            fillBaseline(plain, g);
        }));

        GraphScene scene;
        scene.setGraph(&g);
        // The first rebuild starts from an empty GraphScene; the second replaces what the first
        // made.
        first.push_back(kalviobench::timeMs([&] { scene.rebuildItems(); }));
        again.push_back(kalviobench::timeMs([&] { scene.rebuildItems(); }));
        // The drawing's index of the items, filled at the first picture after a rebuild.
        indexFill.push_back(kalviobench::timeMs([&] { (void)scene.graphItemCount(); }));

        // The same, with the scene's deferred work (bounding rectangles, polish) done too.
        QGraphicsScene plain2;
        plain2.setItemIndexMethod(QGraphicsScene::NoIndex);
        // Processing events lets queued scene work run inside the timing, and itemsBoundingRect
        // makes the bounds of every item be computed.
        baseSettled.push_back(kalviobench::timeMs([&] {
            fillBaseline(plain2, g);
            QCoreApplication::processEvents();
            plain2.itemsBoundingRect();
        }));
        // A fresh scene, so the settled rebuild also starts empty like plain2.
        GraphScene scene2;
        scene2.setGraph(&g);
        settled.push_back(kalviobench::timeMs([&] {
            scene2.rebuildItems();
            QCoreApplication::processEvents();
            scene2.itemsBoundingRect();
        }));
    }
    // The empty-scene rebuild is divided by the plain fill and the replacing rebuild by the
    // refill.
    const double b = kalviobench::median(base), b2 = kalviobench::median(baseRefill);
    const double f = kalviobench::median(first), a = kalviobench::median(again);
    std::printf("graph: %d nodes, %d relations, median of %d rounds\n", nodes, edges, rounds);
    std::printf("baseline (plain items)      %9.1f ms   refill %9.1f ms\n", b, b2);
    std::printf("rebuildItems (empty scene)  %9.1f ms   ratio %.2f\n", f, f / b);
    std::printf("rebuildItems (replacing)    %9.1f ms   ratio %.2f\n", a, a / b2);
    std::printf("items' index filled after it %9.1f ms\n", kalviobench::median(indexFill));
    const double bs = kalviobench::median(baseSettled), s = kalviobench::median(settled);
    std::printf("with deferred scene work:  baseline %9.1f ms   rebuildItems %9.1f ms   ratio %.2f\n",
                bs, s, s / bs);
    std::fflush(stdout);
}

KALVIO_BENCH_CASE(scene, "[nodes] [relations] [rounds]", benchScene)
