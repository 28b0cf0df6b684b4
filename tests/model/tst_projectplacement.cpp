#include "common/graphfixtures.h"
#include "common/placementchecks.h"
#include "common/projectstorefixture.h"
#include "common/testregistry.h"

#include "model/projectplacement.h"
#include "model/projectrecords.h"
#include "model/sqlprojectstore.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A project of two linked nodes and one alone, far on their left.
Graph twoLinked()
{
    Graph g;
    addNode(g, makeNode(QStringLiteral("a"), QPointF(0, 0)));
    addNode(g, makeNode(QStringLiteral("b"), QPointF(200, 0)));
    addNode(g, makeNode(QStringLiteral("alone"), QPointF(-2000, 0)));
    addEdge(g, makeEdge(QStringLiteral("ab"), QStringLiteral("a"), QStringLiteral("b")));
    return g;
}

// One node created as the REST API creates it: placed, then written in one transaction.
QString createNode(ProjectPlacement &placement, const QString &dbPath, const QString &label)
{
    SqlProjectStore store(dbPath);
    if (!store.openExisting())
        return QString();
    Node n = makeNode(label);
    QPointF spot;
    if (!placement.spotFor(store.database(), nodeFootprint(n), &spot))
        return QString();
    n.pos = spot;
    Graph after;
    addNode(after, n);
    const DatabaseStamp before = DatabaseStamp::read(dbPath);
    ProjectRecords records(store, QFileInfo(dbPath).absolutePath());
    if (!records.writeChanges(Graph(), after))
        return QString();
    placement.noteWrite(Graph(), after, before);
    return n.id;
}

// Another writer's commit: `g` saved over the project by a store of its own.
bool saveAsAnotherWriter(const QString &dbPath, const Graph &g)
{
    SqlProjectStore other(dbPath);
    return other.openExisting() && other.saveGraph(g, QFileInfo(dbPath).absolutePath());
}

} // namespace

class TestProjectPlacement : public QObject
{
    Q_OBJECT

private slots:
    // Nodes created one after the other gather beside the linked nodes, labels apart; the
    // project is read once while only these writes land, and again after another writer's.
    void followsItsOwnWritesAndReadsAgainAfterOthers()
    {
        QTemporaryDir dir;
        const QString dbPath = saveTestProject(dir.path(), QStringLiteral("p"), twoLinked());
        QVERIFY(!dbPath.isEmpty());
        ProjectPlacement placement(dbPath);
        QStringList made;
        for (int i = 0; i < 12; ++i) {
            made << createNode(placement, dbPath, QStringLiteral("update%1.malicieux-exem198.51.100.1").arg(i));
            QVERIFY(!made.last().isEmpty());
        }
        QCOMPARE(placement.reads(), 1);
        Graph g = loadTestProject(dbPath);
        for (const QString &id : std::as_const(made)) {
            QVERIFY2(whatCrowds(g, id).isEmpty(), qPrintable(whatCrowds(g, id)));
            // Right of the linked pair, not beside the lone node.
            QVERIFY2(g.nodes.value(id).pos.x() > 200, qPrintable(id));
        }

        // Another writer fills the room on the right of the graph: the next node avoids it.
        for (int x = 0; x < 40; ++x) {
            for (int y = -20; y < 20; ++y)
                addNode(g, makeNode(QStringLiteral("w%1_%2").arg(x).arg(y), QPointF(250 + 60 * x, 60 * y)));
        }
        QVERIFY(saveAsAnotherWriter(dbPath, g));
        const QString late = createNode(placement, dbPath, QStringLiteral("late.malicieux-exem198.51.100.1"));
        QVERIFY(!late.isEmpty());
        QCOMPARE(placement.reads(), 2);
        g = loadTestProject(dbPath);
        QVERIFY2(whatCrowds(g, late).isEmpty(), qPrintable(whatCrowds(g, late)));
    }

    // More nodes than a first look reads: nodes far on the left whose label or shape reaches
    // past the linked ones, or without x, are kept clear of; once the relation on the right is
    // gone, the nodes are read on down to the next ones that have relations.
    void keepsClearOfWhatReachesFromFarLeft()
    {
        QTemporaryDir dir;
        Graph g = twoLinked();
        g.nodes.remove(QStringLiteral("alone"));
        g.nodes[QStringLiteral("b")].pos = QPointF(300, 0);
        // Rows of nodes ending short of a; relations only among the leftmost.
        for (int i = 0; i < 1000; ++i) {
            const QString id = QStringLiteral("f%1").arg(i);
            addNode(g, makeNode(id, QPointF(-200 - 60 * (i % 25), 60 * (i / 25))));
            if (i % 25 >= 20 && i % 2 == 1)
                addEdge(g, makeEdge(id + QLatin1Char('-'), QStringLiteral("f%1").arg(i - 1), id));
        }
        Node label = makeNode(QStringLiteral("label"), QPointF(-1500, -40));
        label.label = QString(342, QLatin1Char('W'));
        addNode(g, label);
        Node big = makeNode(QStringLiteral("big"), QPointF(-1200, 0));
        big.size = 64;
        addNode(g, big);
        // Written by another program without x: it stands at 0, as the whole load reads it.
        Node unknown = makeNode(QStringLiteral("unknown"), QPointF(-5000, 600));
        unknown.size = 20;
        addNode(g, unknown);
        const QString dbPath = saveTestProject(dir.path(), QStringLiteral("p"), g);
        QVERIFY(!dbPath.isEmpty());
        {
            SqlProjectStore other(dbPath);
            QVERIFY(other.openExisting());
            QVERIFY(execSql(other.database(), QStringLiteral("UPDATE nodes SET x = NULL WHERE id = 'unknown'")));
        }

        ProjectPlacement placement(dbPath);
        QStringList made;
        for (int i = 0; i < 6; ++i) {
            // Halfway, another writer's commit that leaves the relations as they were.
            if (i == 3) {
                SqlProjectStore other(dbPath);
                QVERIFY(other.openExisting());
                QVERIFY(execSql(other.database(), QStringLiteral("UPDATE nodes SET label = 'f' WHERE id = 'f0'")));
            }
            made << createNode(placement, dbPath, QStringLiteral("n%1").arg(i));
            QVERIFY(!made.last().isEmpty());
        }
        QCOMPARE(placement.reads(), 2);
        g = loadTestProject(dbPath);
        for (const QString &id : std::as_const(made))
            QVERIFY2(whatCrowds(g, id).isEmpty(), qPrintable(whatCrowds(g, id)));

        g.edges.remove(QStringLiteral("ab"));
        QVERIFY(saveAsAnotherWriter(dbPath, g));
        const QString late = createNode(placement, dbPath, QStringLiteral("late"));
        QVERIFY(!late.isEmpty());
        QCOMPARE(placement.reads(), 3);
        g = loadTestProject(dbPath);
        QVERIFY2(whatCrowds(g, late).isEmpty(), qPrintable(whatCrowds(g, late)));
        // Beside the rightmost nodes that still have relations, not beyond the others.
        QVERIFY2(g.nodes.value(late).pos.x() < 0, qPrintable(whatCrowds(g, late)));
    }
};

KALVIO_TEST(TestProjectPlacement)
#include "tst_projectplacement.moc"
