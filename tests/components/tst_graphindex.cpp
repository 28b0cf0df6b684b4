/*
 * Checks that NodeLookup and EdgeLookup, each built over a Graph with a key function, give the
 * same answers as a linear scan of that graph, including after records are inserted and announced
 * through add(). crowdedGraph builds a seeded random graph in which many nodes share a type and
 * label, so the lookup must pick the same node as the scan's first hit in the map's iteration
 * order. scanFind and scanDirected are the reference answers the lookups are compared with. The
 * keys test pins down how lookupKey keeps pieces apart, how typeLabelKey folds the type but not
 * the label, and what an empty key or a null graph yields.
 */
#include "common/testregistry.h"

#include "components/graphindex.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// A graph with many nodes sharing types and labels (in several spellings of the type) and
// relations between them, so the first match of a scan depends on the hash order.
Graph crowdedGraph()
{
    Graph g;
    // The fixed seed gives the same graph on every run, so a failing comparison can be reproduced.
    QRandomGenerator rng(42);
    // Three spellings ("AS", " as ", "As") fold to the same type once trimmed and compared without
    // case, and the empty and blank types both trim to empty.
    const QStringList types{QStringLiteral("AS"), QStringLiteral(" as "), QStringLiteral("As"),
                            QStringLiteral("CIDR"), QString(), QStringLiteral("  ")};
    for (int i = 0; i < 400; ++i) {
        Node n;
        n.id = QStringLiteral("n%1").arg(i);
        n.type = types.at(int(rng.bounded(types.size())));
        // Only 40 labels for 400 nodes: about ten nodes per label, so many nodes share both type
        // and label.
        n.label = QStringLiteral("L%1").arg(rng.bounded(40));
        g.nodes.insert(n.id, n);
    }
    for (int i = 0; i < 600; ++i) {
        Edge e;
        e.id = QStringLiteral("e%1").arg(i);
        // Ends are drawn from the first 50 nodes only, so 600 edges fall on 2500 ordered pairs and
        // some pairs repeat.
        e.src = QStringLiteral("n%1").arg(rng.bounded(50));
        e.dst = QStringLiteral("n%1").arg(rng.bounded(50));
        e.label = rng.bounded(2) ? QStringLiteral("x") : QStringLiteral("y");
        // Values 0 to 3 are cast to EdgeDirection; the edge key function below indexes only the
        // Directed ones.
        e.direction = EdgeDirection(rng.bounded(4));
        g.edges.insert(e.id, e);
    }
    return g;
}

QString scanFind(const Graph &g, const QString &type, const QString &label)
{
    for (auto it = g.nodes.cbegin(); it != g.nodes.cend(); ++it) {
        // The stored type is trimmed and compared with the query without case, while the label
        // must match exactly; the first hit in the map's iteration order is the answer.
        if (it->type.trimmed().compare(type, Qt::CaseInsensitive) == 0 && it->label == label)
            return it.key();
    }
    return QString();
}

bool scanDirected(const Graph &g, const QString &src, const QString &dst, const QString &label)
{
    for (const Edge &e : g.edges) {
        if (e.direction == EdgeDirection::Directed && e.src == src && e.dst == dst && e.label == label)
            return true;
    }
    return false;
}

} // namespace

class TestGraphIndex : public QObject
{
    Q_OBJECT

private slots:
    // The lookups answer as the scans they replace, also after the caller's insertions.
    void sameAnswersAsAScan()
    {
        Graph g = crowdedGraph();
        NodeLookup nodes(&g, [](const Node &n) { return typeLabelKey(n.type, n.label); });
        EdgeLookup edges(&g, [](const Edge &e) {
            // Undirected edges get an empty key, which keeps them out of the index, just as
            // scanDirected skips them.
            return e.direction == EdgeDirection::Directed ? lookupKey({e.src, e.dst, e.label}) : QString();
        });
        // "PEER" matches no node before the insertion below, and the null type matches nodes whose
        // type trims to empty.
        for (const QString &type : {QStringLiteral("AS"), QStringLiteral("as"), QStringLiteral("CIDR"),
                                    QString(), QStringLiteral("PEER")}) {
            // Labels L40 to L44 exist on no node, so both sides must answer with an empty id.
            for (int l = 0; l < 45; ++l) {
                const QString label = QStringLiteral("L%1").arg(l);
                QCOMPARE(nodes.find(typeLabelKey(type, label)), scanFind(g, type, label));
            }
        }
        for (int s = 0; s < 50; ++s) {
            for (int d = 0; d < 50; d += 7) {
                const QString src = QStringLiteral("n%1").arg(s);
                const QString dst = QStringLiteral("n%1").arg(d);
                QCOMPARE(edges.contains(lookupKey({src, dst, QStringLiteral("x")})),
                         scanDirected(g, src, dst, QStringLiteral("x")));
            }
        }

        Node added;
        added.id = QStringLiteral("new");
        added.type = QStringLiteral("PEER");
        added.label = QStringLiteral("L99");
        g.nodes.insert(added.id, added);
        nodes.add(added);
        // The lower-case "peer" still finds the node stored with type "PEER".
        QCOMPARE(nodes.find(typeLabelKey(QStringLiteral("peer"), QStringLiteral("L99"))), QStringLiteral("new"));
        Edge e;
        e.id = QStringLiteral("enew");
        e.src = QStringLiteral("new");
        e.dst = QStringLiteral("n1");
        e.label = QStringLiteral("z");
        g.edges.insert(e.id, e);
        edges.add(e);
        QVERIFY(edges.contains(lookupKey({QStringLiteral("new"), QStringLiteral("n1"), QStringLiteral("z")})));
        // The same pieces in the other order form another key: src then dst is part of the key.
        QVERIFY(!edges.contains(lookupKey({QStringLiteral("n1"), QStringLiteral("new"), QStringLiteral("z")})));
    }

    // Key pieces never run into each other, and an empty key keeps a record out.
    void keys()
    {
        // A colon inside a piece must not let two different piece lists produce the same key.
        QVERIFY(lookupKey({QStringLiteral("a:b"), QStringLiteral("c")})
                != lookupKey({QStringLiteral("a"), QStringLiteral("b:c")}));
        QVERIFY(lookupKey({QStringLiteral("1:a"), QString()}) != lookupKey({QString(), QStringLiteral("1:a")}));
        // Both sides fold to the same type once trimmed and compared without case.
        QCOMPARE(typeLabelKey(QStringLiteral(" As "), QStringLiteral("X")), typeLabelKey(QStringLiteral("aS"), QStringLiteral("X")));
        // Label case is kept in the key.
        QVERIFY(typeLabelKey(QStringLiteral("AS"), QStringLiteral("x")) != typeLabelKey(QStringLiteral("AS"), QStringLiteral("X")));

        Graph g;
        Node n;
        n.id = QStringLiteral("a");
        g.nodes.insert(n.id, n);
        // Every node gets the empty key, so none is indexed and looking up the empty key finds
        // nothing.
        NodeLookup none(&g, [](const Node &) { return QString(); });
        QCOMPARE(none.find(QString()), QString());
        // Without a graph the lookup answers empty ids and false, for any key.
        NodeLookup nullGraph(nullptr, [](const Node &node) { return node.id; });
        QCOMPARE(nullGraph.find(QStringLiteral("a")), QString());
        EdgeLookup noEdges(nullptr, [](const Edge &edge) { return edge.id; });
        QVERIFY(!noEdges.contains(QStringLiteral("a")));
    }
};

KALVIO_TEST(TestGraphIndex)
#include "tst_graphindex.moc"
