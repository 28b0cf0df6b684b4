/*
 * Checks that loadGraphSummary, the partial read behind the list endpoints, reports the same
 * records and fields as a whole SqlProjectStore::loadGraph of one project. A small graph is saved
 * through the test fixture, then rows that a whole load treats in its own way are added by raw
 * SQL, and the two reads are compared field by field. A second pass adds node rows without an id
 * and compares a summary of types and labels only. A last read asks for edges alone, to show that
 * parts not asked for stay empty.
 */
#include "common/projectstorefixture.h"
#include "common/testregistry.h"

#include "model/projectsummaries.h"
#include "model/sqlprojectstore.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The light reads of the REST API's lists give the fields a whole load gives.
class TestProjectSummaries : public QObject
{
    Q_OBJECT

private slots:
    void summaryFieldsAreThoseOfTheWholeLoad();
};

void TestProjectSummaries::summaryFieldsAreThoseOfTheWholeLoad()
{
    QTemporaryDir dir;
    Graph g;
    for (const char *id : {"a", "b"}) {
        Node n;
        n.id = QString::fromLatin1(id);
        n.label = QStringLiteral("label ") + n.id;
        // The blanks around the type are kept on purpose: the summary must give the type exactly
        // as the whole load does, trimmed or not.
        n.type = QStringLiteral(" IP ");
        // Both attributes have an empty id, and their keys differ only by blanks; whatever the
        // whole load makes of them, the summary must match it in count, order and text.
        n.attrs = {{"", "k", "1"}, {"", " k ", "2"}};
        g.nodes.insert(n.id, n);
    }
    Edge e;
    e.id = QStringLiteral("e");
    e.src = QStringLiteral("a");
    e.dst = QStringLiteral("b");
    e.type = QStringLiteral("T");
    e.direction = EdgeDirection::Undirected;
    // Two attributes share the key k, and one has an empty key; the checks after the loops expect
    // attrMap to keep "first" for k.
    e.attrs = {{"x1", "k", "first"}, {"x2", "k", "second"}, {"x3", "", "empty"}};
    g.edges.insert(e.id, e);
    const QString path = saveTestProject(dir.path(), QStringLiteral("p"), g);
    QVERIFY(!path.isEmpty());

    SqlProjectStore store(path);
    QVERIFY(store.open());
    // Rows a whole load passes over or reads in its own way: a NULL label, an unknown direction
    // word, medias and attributes of missing records (written without the foreign keys).
    QVERIFY(execSql(store.database(), QStringLiteral("PRAGMA foreign_keys=OFF")));
    // Medias of a are inserted m1 before m0, so the check on the first media's file can tell row
    // order from name order.
    for (const char *sql : {"INSERT INTO nodes(id,label,type) VALUES('c',NULL,'AS')",
                            "INSERT INTO node_medias(node_id,name,file,sha256) VALUES('a','m1','f1','s1')",
                            "INSERT INTO node_medias(node_id,name,file,sha256) VALUES('a','m0','f0','s0')",
                            "INSERT INTO node_medias(node_id,name,file,sha256) VALUES('gone','m','f','s')",
                            "INSERT INTO node_attrs(id,node_id,k,v) VALUES('o1','gone','k','v')",
                            "INSERT INTO edges(id,src,dst,label,type,direction) VALUES('f','a','zz',NULL,'','sideways')",
                            "INSERT INTO edge_attrs(id,edge_id,k,v) VALUES('o2','gone','k','v')"})
        QVERIFY(execSql(store.database(), QString::fromLatin1(sql)));

    Graph whole;
    QVERIFY(store.loadGraph(whole, dir.path() + QStringLiteral("/p")));
    GraphSummary summary;
    // All five detailed parts are asked for, so every field compared below is filled in.
    QVERIFY(loadGraphSummary(store.database(),
                             SummaryPart::Nodes | SummaryPart::NodeAttributes | SummaryPart::NodeMedias | SummaryPart::Edges
                                 | SummaryPart::EdgeAttributes,
                             summary));
    // Equal key lists mean the summary keeps the same records as the whole load, including c with
    // its NULL label, and adds nothing for the rows of "gone".
    QCOMPARE(summary.nodes.keys(), whole.nodes.keys());
    for (const Node &n : std::as_const(whole.nodes)) {
        const NodeSummary &s = summary.nodes[n.id];
        QCOMPARE(s.label, n.label);
        QCOMPARE(s.type, n.type);
        QCOMPARE(s.attrs.size(), n.attrs.size());
        for (qsizetype i = 0; i < n.attrs.size(); ++i)
            QCOMPARE(s.attrs.at(i).key + s.attrs.at(i).value, n.attrs.at(i).key + n.attrs.at(i).value);
        QCOMPARE(s.medias.size(), n.medias.size());
        for (qsizetype i = 0; i < n.medias.size(); ++i)
            QCOMPARE(s.medias.at(i).name + s.medias.at(i).sha256, n.medias.at(i).name + n.medias.at(i).sha256);
    }
    QCOMPARE(summary.edges.keys(), whole.edges.keys());
    for (const Edge &w : std::as_const(whole.edges)) {
        const EdgeSummary &s = summary.edges[w.id];
        // Edge f, whose dst zz does not exist and whose label is NULL, must read the same in both
        // wherever the whole load keeps it.
        QCOMPARE(s.src + s.dst + s.label + s.type, w.src + w.dst + w.label + w.type);
        QCOMPARE(s.direction, w.direction);
        QCOMPARE(s.attrMap, w.attrMap);
    }
    QCOMPARE(summary.edges[QStringLiteral("e")].attrMap.value(QStringLiteral("k")).toString(), QStringLiteral("first"));
    // Index 0 holds f1, so medias keep their insertion order (m1 before m0) instead of being
    // sorted by name.
    QCOMPARE(summary.nodes[QStringLiteral("a")].medias.at(0).file, QStringLiteral("f1"));

    // Types and labels alone, one per record as the whole load keeps it: of two rows without
    // an id the later one counts.
    QVERIFY(execSql(store.database(), QStringLiteral("INSERT INTO nodes(id,label,type) VALUES(NULL,'n1','first')")));
    QVERIFY(execSql(store.database(), QStringLiteral("INSERT INTO nodes(id,label,type) VALUES('','n2','second')")));
    QVERIFY(store.loadGraph(whole, dir.path() + QStringLiteral("/p")));
    GraphSummary light;
    // Light read: node types, edge types and node labels only, with no attributes or medias.
    QVERIFY(loadGraphSummary(store.database(), SummaryPart::NodeTypes | SummaryPart::EdgeTypes | SummaryPart::NodeLabels,
                             light));
    QStringList types;
    for (const Node &n : std::as_const(whole.nodes)) {
        types << n.type;
        QCOMPARE(light.nodes[n.id].label, n.label);
    }
    QStringList lightTypes = light.nodeTypes;
    types.sort();
    lightTypes.sort();
    // Both lists are sorted before comparing because the order of nodeTypes is not tied to the
    // order of the node map; equality shows one entry per record, with repeated types kept.
    QCOMPARE(lightTypes, types);
    QCOMPARE(light.nodes.size(), whole.nodes.size());
    // edgeTypes also holds one entry per edge that the whole load keeps.
    QCOMPARE(light.edgeTypes.size(), whole.edges.size());

    // Only the parts asked for.
    GraphSummary edgesOnly;
    QVERIFY(loadGraphSummary(store.database(), SummaryPart::Edges, edgesOnly));
    QVERIFY(edgesOnly.nodes.isEmpty());
    // Without EdgeAttributes, an edge is still listed, but its attrMap stays empty.
    QVERIFY(edgesOnly.edges[QStringLiteral("e")].attrMap.isEmpty());
}

KALVIO_TEST(TestProjectSummaries)
#include "tst_projectsummaries.moc"
