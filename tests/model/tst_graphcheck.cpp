/*
 * Checks checkGraph against a table of graphs. Each row starts from one sound graph, applies a
 * single breaking change through changed(), and names the exact list of messages checkGraph must
 * return. The list is empty when the graph keeps every rule, as it must be for the sound graph and
 * for the empty graph. brokenRules fetches each row's graph and expected list and compares them
 * whole, so both the wording and the order of the messages matter.
 */
#include "common/graphfixtures.h"
#include "common/testregistry.h"

#include "model/graphcheck.h"

#include <QTest>

#include <functional>

// Registers Graph with the meta-type system, so that QTest::addColumn<Graph> and QFETCH can carry
// it through the data table.
Q_DECLARE_METATYPE(Graph)

namespace {

// Builds an attribute with an empty id; only the key and the value take part in the checks below.
Attribute attribute(const QString &key, const QString &value)
{
    return Attribute{QString(), key, value};
}

// A sound graph: A and B in the collapsed group G, the outside node X, the relation ax (A → X,
// with one attribute in both forms) and its bridge gx (G → X) recorded by G.
Graph sound()
{
    Graph g;
    addNode(g, makeNode(QStringLiteral("A")));
    addNode(g, makeNode(QStringLiteral("B")));
    addNode(g, makeNode(QStringLiteral("X")));
    Node group = makeNode(QStringLiteral("G"));
    group.isGroup = true;
    group.groupMembers = {QStringLiteral("A"), QStringLiteral("B")};
    group.attrs = {attribute(QStringLiteral("bridge_edges"), QStringLiteral("gx"))};
    addNode(g, group);
    g.nodes[QStringLiteral("A")].parentGroup = QStringLiteral("G");
    g.nodes[QStringLiteral("B")].parentGroup = QStringLiteral("G");
    Edge ax = makeEdge(QStringLiteral("ax"), QStringLiteral("A"), QStringLiteral("X"));
    ax.attrs = {attribute(QStringLiteral("port"), QStringLiteral("443"))};
    ax.attrMap.insert(QStringLiteral("port"), QStringLiteral("443"));
    addEdge(g, ax);
    addEdge(g, makeEdge(QStringLiteral("gx"), QStringLiteral("G"), QStringLiteral("X")));
    return g;
}

// Returns a copy of sound() with one change applied, so each row differs from the passing graph by
// that change alone.
Graph changed(const std::function<void(Graph &)> &change)
{
    Graph g = sound();
    change(g);
    return g;
}

} // namespace

class TestGraphCheck : public QObject
{
    Q_OBJECT

private slots:
    // In each row with two or more messages, the messages are in alphabetical order ("node" before
    // "relation", A before G before X). QCOMPARE on string lists is order-sensitive, so checkGraph
    // has to report them in that order.
    void brokenRules_data()
    {
        QTest::addColumn<Graph>("graph");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("sound") << sound() << QStringList();
        QTest::newRow("empty") << Graph() << QStringList();
        // X stays stored under the key X but claims the id Y; the message names the node by its
        // key and quotes the stray id.
        QTest::newRow("node key") << changed([](Graph &g) { g.nodes[QStringLiteral("X")].id = QStringLiteral("Y"); })
                                  << QStringList{"node X holds the id Y"};
        QTest::newRow("relation key") << changed([](Graph &g) { g.edges[QStringLiteral("gx")].id = QStringLiteral("other"); })
                                      << QStringList{"relation gx holds the id other"};
        QTest::newRow("relation ends") << changed([](Graph &g) {
            g.edges[QStringLiteral("ax")].src = QStringLiteral("gone");
            // An empty target still yields a message, with nothing between the two spaces where
            // the id would be.
            g.edges[QStringLiteral("gx")].dst = QString();
        }) << QStringList{"relation ax: source gone is not a node", "relation gx: target  is not a node"};
        QTest::newRow("member not listed") << changed([](Graph &g) {
            // B still names G as its parent, so dropping B from G's list is reported from B's
            // side.
            g.nodes[QStringLiteral("G")].groupMembers = {QStringLiteral("A")};
        }) << QStringList{"node B: group G does not list it"};
        QTest::newRow("listed member elsewhere") << changed([](Graph &g) {
            // B no longer points at G while G still lists it, and "gone" is listed but is no node,
            // so G's side reports one message for each.
            g.nodes[QStringLiteral("B")].parentGroup.clear();
            g.nodes[QStringLiteral("G")].groupMembers.append(QStringLiteral("gone"));
        }) << QStringList{"node G lists the member B, whose parent group is ''",
                          "node G lists the member gone, which is not a node"};
        QTest::newRow("parent missing or not a group") << changed([](Graph &g) {
            // Both breaks show: A's parent does not exist, which also makes G's listing of A
            // inconsistent, and X's parent A exists but is not a group.
            g.nodes[QStringLiteral("X")].parentGroup = QStringLiteral("A");
            g.nodes[QStringLiteral("A")].parentGroup = QStringLiteral("gone");
        }) << QStringList{"node A: parent group gone is not a node",
                          "node G lists the member A, whose parent group is 'gone'",
                          "node X: parent group A is not a group"};
        QTest::newRow("attribute listed only") << changed([](Graph &g) {
            g.edges[QStringLiteral("ax")].attrs.append(attribute(QStringLiteral("proto"), QStringLiteral("tcp")));
        }) << QStringList{"relation ax: attribute proto is listed but not in the map"};
        QTest::newRow("attribute in the map only") << changed([](Graph &g) {
            g.edges[QStringLiteral("ax")].attrMap.insert(QStringLiteral("proto"), QStringLiteral("tcp"));
        }) << QStringList{"relation ax: attribute proto is in the map but not listed"};
        QTest::newRow("attribute values differ") << changed([](Graph &g) {
            // Replaces the map's "443" with the number 80, which matches no listed value for port.
            g.edges[QStringLiteral("ax")].attrMap.insert(QStringLiteral("port"), 80);
        }) << QStringList{"relation ax: attribute port is 80 in the map, not a listed value"};
        // A map without a list (as the REST API writes it) and a repeated key are in step.
        QTest::newRow("map alone, repeated key") << changed([](Graph &g) {
            // The ax change lists port as both 443 and 8443 while the map holds 443; one listed
            // value matching the map is enough.
            g.edges[QStringLiteral("gx")].attrMap.insert(QStringLiteral("note"), QStringLiteral("n"));
            g.edges[QStringLiteral("ax")].attrs.append(attribute(QStringLiteral("port"), QStringLiteral("8443")));
        }) << QStringList();
        QTest::newRow("bridge record") << changed([](Graph &g) {
            // Only "gone" is reported, so the space after the comma and the empty piece after the
            // trailing comma are accepted.
            g.nodes[QStringLiteral("G")].attrs = {attribute(QStringLiteral("bridge_edges"), QStringLiteral("gx, gone,"))};
        }) << QStringList{"node G records the bridge gone, which is not a relation"};
        // H and G each list the other and name the other as parent, so each group reports its own
        // loop, as a path that starts from itself.
        QTest::newRow("group cycle") << changed([](Graph &g) {
            Node inner = makeNode(QStringLiteral("H"));
            inner.isGroup = true;
            inner.groupMembers = {QStringLiteral("G")};
            inner.parentGroup = QStringLiteral("G");
            addNode(g, inner);
            g.nodes[QStringLiteral("G")].groupMembers.append(QStringLiteral("H"));
            g.nodes[QStringLiteral("G")].parentGroup = QStringLiteral("H");
        }) << QStringList{"node G contains itself through G > H > G", "node H contains itself through H > G > H"};
        QTest::newRow("duplicate attributes") << changed([](Graph &g) {
            // (k, v) occurs twice and is reported once; (k, w) shares the key but not the value,
            // so it is no duplicate.
            g.nodes[QStringLiteral("X")].attrs = {attribute(QStringLiteral("k"), QStringLiteral("v")),
                                                  attribute(QStringLiteral("k"), QStringLiteral("w")),
                                                  attribute(QStringLiteral("k"), QStringLiteral("v"))};
            // A second (port, 443) row in the list; the map still holds 443, so only the duplicate
            // is reported.
            g.edges[QStringLiteral("ax")].attrs.append(attribute(QStringLiteral("port"), QStringLiteral("443")));
        }) << QStringList{"node X holds the attribute (k, v) twice", "relation ax holds the attribute (port, 443) twice"};
    }

    void brokenRules()
    {
        QFETCH(Graph, graph);
        QFETCH(QStringList, expected);
        // The whole list is compared, so an extra, missing or reordered message fails the row.
        QCOMPARE(checkGraph(graph), expected);
    }
};

// Registers the class with the shared test registry; the moc include supplies the Q_OBJECT code
// for a class defined in a .cpp file.
KALVIO_TEST(TestGraphCheck)
#include "tst_graphcheck.moc"
