#include "app/taskbench.h"

#include "common/graphcompare.h"
#include "common/testregistry.h"

#include "canvas/edgeitem.h"
#include "canvas/nodeitem.h"
#include "model/storerows.h"

#include <QLabel>
#include <QPushButton>

#include <memory>

// A tab that says saved shows the attribute rows its file holds: each key and value once in a
// record, each row known by the one id every reader (the tab's load, the REST API, a save) gives
// it, and the ids a save renews reach the tab only once written, the record whose ids its file
// holds keeping them.

using ComponentUtils::ComponentProgressDialog;

namespace {

using kalviotest::attributeRowIds;
using kalviotest::attributeRowTexts;

// Rows "key=value" given the ids "<prefix>0", "<prefix>1", ...
QList<Attribute> idsAndPairs(const QString &prefix, const QStringList &pairs)
{
    QList<Attribute> rows;
    for (const QString &pair : pairs)
        rows.append(Attribute{prefix + QString::number(rows.size()), pair.section(QLatin1Char('='), 0, 0),
                              pair.section(QLatin1Char('='), 1)});
    return rows;
}

// The tab's rows and ids equal its file's, its items show them, and the tab says saved.
void verifyTabAsItsFile(TabContext *tab)
{
    QVERIFY(!MainWindow::hasUnsavedChanges(tab));
    const Graph file = loadTestProject(tab->dbPath);
    for (auto it = tab->graph.nodes.cbegin(); it != tab->graph.nodes.cend(); ++it) {
        QCOMPARE(attributeRowTexts(it->attrs), attributeRowTexts(file.nodes.value(it.key()).attrs));
        QCOMPARE(attributeRowIds(it->attrs), attributeRowIds(file.nodes.value(it.key()).attrs));
        QCOMPARE(attributeRowIds(tab->scene->nodeItem(it.key())->node().attrs), attributeRowIds(it->attrs));
    }
    for (auto it = tab->graph.edges.cbegin(); it != tab->graph.edges.cend(); ++it) {
        QCOMPARE(attributeRowTexts(it->attrs), attributeRowTexts(file.edges.value(it.key()).attrs));
        QCOMPARE(attributeRowIds(it->attrs), attributeRowIds(file.edges.value(it.key()).attrs));
        QCOMPARE(attributeRowIds(tab->scene->edgeItem(it.key())->edge().attrs), attributeRowIds(it->attrs));
    }
}

// alpha's relations e1..e24 hold [p=1, q=2]; the tab gets a copy "c<i>" of each, row ids included
// (as a relation copied into a group's bridge), unsaved.
void copyRelationsWithTheirRowIds(TaskBench &b, TabContext *tab)
{
    for (int i = 1; i <= 24; ++i) {
        Edge copy = tab->graph.edges.value(QStringLiteral("e%1").arg(i));
        copy.id = QStringLiteral("c%1").arg(i);
        tab->graph.edges.insert(copy.id, copy);
    }
    b.window.connectSceneItems(tab);
    b.window.markTabChanged(tab);
}

// A TaskBench on 25 nodes whose relations e1..e24 hold [p=1 (row "e<i>p"), q=2 (row "e<i>q")],
// saved, serving its API.
struct CopyBench : TaskBench
{
    CopyBench()
        : TaskBench(25)
    {
        TabContext *t = tab();
        for (auto it = t->graph.edges.begin(); it != t->graph.edges.end(); ++it) {
            it->attrs = {Attribute{it.key() + QStringLiteral("p"), QStringLiteral("p"), QStringLiteral("1")},
                         Attribute{it.key() + QStringLiteral("q"), QStringLiteral("q"), QStringLiteral("2")}};
            it->attrMap = {{QStringLiteral("p"), QStringLiteral("1")}, {QStringLiteral("q"), QStringLiteral("2")}};
        }
        window.connectSceneItems(t);
        window.saveProject();
        startApi();
    }
    // The originals keep the ids their file holds; each copy has ids of its own.
    void verifyOriginalsKeepTheirIds(const Graph &g) const
    {
        for (int i = 1; i <= 24; ++i) {
            const QString id = QStringLiteral("e%1").arg(i);
            QCOMPARE(attributeRowIds(g.edges.value(id).attrs), QStringList({id + QStringLiteral("p"), id + QStringLiteral("q")}));
            const QList<Attribute> copy = g.edges.value(QStringLiteral("c%1").arg(i)).attrs;
            QCOMPARE(attributeRowTexts(copy), QStringList({QStringLiteral("p=1"), QStringLiteral("q=2")}));
            QVERIFY(!attributeRowIds(copy).contains(id + QStringLiteral("p")) && !attributeRowIds(copy).contains(id + QStringLiteral("q")));
        }
    }
};

} // namespace

class TestRowsAsStored : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ComponentUtils::setConfig(QJsonObject()); }

    void restChangeRepeatingAPair_data();
    void restChangeRepeatingAPair();
    void aFileHoldingAPairSeveralTimes();
    void copiedRowIdsStayWithTheRecordTheFileHolds();
    void aStoppedSaveLeavesTheTabsIds();
    void twoTabsOnOneFile();
    void aSaveAsReadsTheFileItLeavesWithoutWritingIt();
    void aRowStoredWithoutAnIdIsKnownByOneId();
};

void TestRowsAsStored::restChangeRepeatingAPair_data()
{
    QTest::addColumn<bool>("relation");
    QTest::newRow("node") << false;
    QTest::newRow("relation") << true;
}

// The API gives the first k the value of the second: the project keeps the pair once, and the tab
// then holds what its file holds, before and after "Enregistrer".
void TestRowsAsStored::restChangeRepeatingAPair()
{
    QFETCH(bool, relation);
    TaskBench b;
    TabContext *tab = b.tab();
    const QList<Attribute> rows = idsAndPairs(QStringLiteral("r"), {QStringLiteral("k=1"), QStringLiteral("k=2"),
                                                               QStringLiteral("w=x")});
    if (relation) {
        Edge &e1 = tab->graph.edges[QStringLiteral("e1")];
        e1.attrs = rows;
        e1.attrMap = {{QStringLiteral("k"), QStringLiteral("1")}, {QStringLiteral("w"), QStringLiteral("x")}};
    } else {
        tab->graph.nodes[QStringLiteral("n1")].attrs = rows;
    }
    b.window.connectSceneItems(tab);
    b.window.saveProject();
    b.startApi();

    const QString target = relation ? QStringLiteral("/api/edge/attribute?db=alpha&id=e1")
                                    : QStringLiteral("/api/node/attribute?db=alpha&id=n1");
    QCOMPARE(b.call("POST", target, R"({"name":"k","value":"2"})").status, 200);
    const auto shown = [&] {
        return relation ? tab->graph.edges.value(QStringLiteral("e1")).attrs
                        : tab->graph.nodes.value(QStringLiteral("n1")).attrs;
    };
    QTRY_COMPARE(attributeRowTexts(shown()).value(0), QStringLiteral("k=2"));
    QTRY_VERIFY(outsideSettled(b.window));
    QCOMPARE(attributeRowTexts(shown()), QStringList({QStringLiteral("k=2"), QStringLiteral("w=x")}));
    QCOMPARE(attributeRowIds(shown()), QStringList({QStringLiteral("r0"), QStringLiteral("r2")}));
    if (relation)
        QCOMPARE(kalviotest::attributeMapText(tab->graph.edges.value(QStringLiteral("e1")).attrMap),
                 QStringLiteral("k=2,w=x"));
    verifyTabAsItsFile(tab);
    b.window.saveProject();
    verifyTabAsItsFile(tab);
}

// Another program wrote a node holding the key z without a value twice (no ids) and with an
// empty value (an empty id): opened, the tab shows z once, as its save keeps it.
void TestRowsAsStored::aFileHoldingAPairSeveralTimes()
{
    TaskBench b;
    TabContext *tab = b.tab();
    {
        OtherProgram other(b.alpha);
        QVERIFY(other.exec(QStringLiteral("INSERT INTO node_attrs(id,node_id,k,v) VALUES(NULL,'n1','z',NULL)")));
        QVERIFY(other.exec(QStringLiteral("INSERT INTO node_attrs(id,node_id,k,v) VALUES('a','n1','w','1')")));
        QVERIFY(other.exec(QStringLiteral("INSERT INTO node_attrs(id,node_id,k,v) VALUES(NULL,'n1','z',NULL)")));
        QVERIFY(other.exec(QStringLiteral("INSERT INTO node_attrs(id,node_id,k,v) VALUES('','n1','z','')")));
    }
    QVERIFY(b.window.openInvestigationIntoTab(tab, b.alpha));
    const QList<Attribute> opened = tab->graph.nodes.value(QStringLiteral("n1")).attrs;
    QCOMPARE(attributeRowTexts(opened), QStringList({QStringLiteral("z="), QStringLiteral("w=1")}));
    QVERIFY(!MainWindow::hasUnsavedChanges(tab));
    QCOMPARE(attributeRowTexts(tab->scene->nodeItem(QStringLiteral("n1"))->node().attrs), attributeRowTexts(opened));

    b.window.saveProject();
    QCOMPARE(attributeRowIds(tab->graph.nodes.value(QStringLiteral("n1")).attrs), attributeRowIds(opened));
    verifyTabAsItsFile(tab);
    QCOMPARE(queryRows(openProjectStore<SqlProjectStore>(b.alpha)->database(),
                       QStringLiteral("SELECT count(*) FROM node_attrs WHERE node_id='n1'")),
             QStringList(QStringLiteral("2")));
}

// A save gives new ids to the copies of rows, never to the records whose ids the file holds,
// whatever the order of the graph's hash; the tab, its items and the file then agree.
void TestRowsAsStored::copiedRowIdsStayWithTheRecordTheFileHolds()
{
    CopyBench b;
    TabContext *tab = b.tab();
    copyRelationsWithTheirRowIds(b, tab);
    b.window.saveProject();
    b.verifyOriginalsKeepTheirIds(tab->graph);
    verifyTabAsItsFile(tab);

    // A REST change names the file's row: the tab changes that row.
    QCOMPARE(b.call("POST", QStringLiteral("/api/edge/attribute?db=alpha&id=e7"), R"({"name":"p","value":"5"})").status,
             200);
    QTRY_COMPARE(attributeRowTexts(tab->graph.edges.value(QStringLiteral("e7")).attrs),
                 QStringList({QStringLiteral("p=5"), QStringLiteral("q=2")}));
    QTRY_VERIFY(outsideSettled(b.window));
    verifyTabAsItsFile(tab);
}

// Another program holds the project, the analyst cancels the save's wait: the tab keeps the ids it
// had; a REST change then changes the row its file holds, and the next save keeps it.
void TestRowsAsStored::aStoppedSaveLeavesTheTabsIds()
{
    CopyBench b;
    TabContext *tab = b.tab();
    copyRelationsWithTheirRowIds(b, tab);
    const Graph before = tab->graph;

    b.window.setLayoutProgressDelay(0);
    auto other = std::make_unique<OtherProgram>(b.alpha);
    QVERIFY(other->exec(QStringLiteral("BEGIN IMMEDIATE")));
    QVERIFY(other->exec(QStringLiteral("INSERT INTO scene_options(key,value) VALUES('autre','1')")));
    int cancelled = 0;
    {
        LongTaskWatch watch(false);
        watch.onShow = [&](ComponentProgressDialog *dialog) {
            if (dialog->objectName() == QLatin1String("busyProjectProgress") && dialog->cancelButton) {
                ++cancelled;
                dialog->cancelButton->click();
            }
        };
        b.window.saveProject();
    }
    QVERIFY(other->exec(QStringLiteral("ROLLBACK")));
    other.reset();
    QCOMPARE(cancelled, 1);
    QCOMPARE(b.window.statusBar()->currentMessage(), QStringLiteral("Enregistrement annulé"));
    for (auto it = before.edges.cbegin(); it != before.edges.cend(); ++it) {
        QCOMPARE(attributeRowIds(tab->graph.edges.value(it.key()).attrs), attributeRowIds(it->attrs));
        QCOMPARE(attributeRowIds(tab->scene->edgeItem(it.key())->edge().attrs), attributeRowIds(it->attrs));
    }

    for (int i = 1; i <= 24; ++i) {
        const QString id = QStringLiteral("e%1").arg(i);
        QCOMPARE(b.call("POST", QStringLiteral("/api/edge/attribute?db=alpha&id=") + id, R"({"name":"p","value":"5"})")
                     .status,
                 200);
    }
    QTRY_COMPARE(attributeRowTexts(tab->graph.edges.value(QStringLiteral("e24")).attrs).value(0), QStringLiteral("p=5"));
    QTRY_VERIFY(outsideSettled(b.window));
    for (int i = 1; i <= 24; ++i)
        QCOMPARE(attributeRowTexts(tab->graph.edges.value(QStringLiteral("e%1").arg(i)).attrs),
                 QStringList({QStringLiteral("p=5"), QStringLiteral("q=2")}));
    b.window.saveProject();
    verifyTabAsItsFile(tab);
    for (int i = 1; i <= 24; ++i)
        QCOMPARE(attributeRowTexts(tab->graph.edges.value(QStringLiteral("e%1").arg(i)).attrs),
                 QStringList({QStringLiteral("p=5"), QStringLiteral("q=2")}));
}

// Two tabs on one file: the first saves its copies; the second, still saved, keeps knowing the
// file's rows by their ids, and takes a REST change on the row it changed.
void TestRowsAsStored::twoTabsOnOneFile()
{
    CopyBench b;
    TabContext *first = b.tab();
    TabContext *second = b.window.tabAt(b.window.createTab(QStringLiteral("deux")));
    QVERIFY(b.window.openInvestigationIntoTab(second, b.alpha));
    copyRelationsWithTheirRowIds(b, first);
    b.window.tabWidget()->setCurrentWidget(first->view);
    b.window.saveProject();
    b.verifyOriginalsKeepTheirIds(loadTestProject(b.alpha));

    QCOMPARE(b.call("POST", QStringLiteral("/api/edge/attribute?db=alpha&id=e3"), R"({"name":"p","value":"5"})").status,
             200);
    QTRY_COMPARE(attributeRowTexts(second->graph.edges.value(QStringLiteral("e3")).attrs).value(0), QStringLiteral("p=5"));
    QTRY_VERIFY(outsideSettled(b.window));
    for (TabContext *tab : {first, second}) {
        QVERIFY(!MainWindow::hasUnsavedChanges(tab));
        const Edge e3 = tab->graph.edges.value(QStringLiteral("e3"));
        QCOMPARE(attributeRowTexts(e3.attrs), QStringList({QStringLiteral("p=5"), QStringLiteral("q=2")}));
        QCOMPARE(attributeRowIds(e3.attrs), QStringList({QStringLiteral("e3p"), QStringLiteral("e3q")}));
    }
}

// "Enregistrer sous" with copied rows: the file the tab leaves, which another program put in WAL
// mode, is read for whose rows are whose, and not written (its journal mode stays).
void TestRowsAsStored::aSaveAsReadsTheFileItLeavesWithoutWritingIt()
{
    CopyBench b;
    TabContext *tab = b.tab();
    QVERIFY(OtherProgram(b.alpha).exec(QStringLiteral("PRAGMA journal_mode=WAL")));
    const auto bytes = [&b] {
        QFile file(b.alpha);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray left = bytes();
    QVERIFY(!left.isEmpty());
    copyRelationsWithTheirRowIds(b, tab);
    b.answers.saveFileAnswer = QDir(b.dir.path()).filePath(QStringLiteral("gamma.kalvio.db"));
    b.window.saveProjectAs();
    QVERIFY(tab->dbPath.endsWith(QStringLiteral("/gamma/gamma.kalvio.db")));
    QVERIFY(bytes() == left);
    b.verifyOriginalsKeepTheirIds(tab->graph);
    verifyTabAsItsFile(tab);
}

// A row stored without an id, whose derived id another row of its record holds: the tab and each
// REST request know it by the same id, so that a REST change changes it in the tab.
void TestRowsAsStored::aRowStoredWithoutAnIdIsKnownByOneId()
{
    TaskBench b;
    TabContext *tab = b.tab();
    const QString taken = storedAttributeId(QStringLiteral("n1"), Attribute{QString(), QStringLiteral("a"), QStringLiteral("1")});
    {
        OtherProgram other(b.alpha);
        QVERIFY(other.exec(QStringLiteral("INSERT INTO node_attrs(id,node_id,k,v) VALUES('%1','n1','b','2')").arg(taken)));
        QVERIFY(other.exec(QStringLiteral("INSERT INTO node_attrs(id,node_id,k,v) VALUES(NULL,'n1','a','1')")));
    }
    QVERIFY(b.window.openInvestigationIntoTab(tab, b.alpha));
    const QList<Attribute> opened = tab->graph.nodes.value(QStringLiteral("n1")).attrs;
    QCOMPARE(attributeRowTexts(opened), QStringList({QStringLiteral("b=2"), QStringLiteral("a=1")}));
    QCOMPARE(opened.at(0).id, taken);
    b.startApi();

    QCOMPARE(b.call("POST", QStringLiteral("/api/node/attribute?db=alpha&id=n1"), R"({"name":"a","value":"5"})").status,
             200);
    QTRY_COMPARE(attributeRowTexts(tab->graph.nodes.value(QStringLiteral("n1")).attrs).value(1), QStringLiteral("a=5"));
    QTRY_VERIFY(outsideSettled(b.window));
    QCOMPARE(attributeRowTexts(tab->graph.nodes.value(QStringLiteral("n1")).attrs),
             QStringList({QStringLiteral("b=2"), QStringLiteral("a=5")}));
    QCOMPARE(attributeRowIds(tab->graph.nodes.value(QStringLiteral("n1")).attrs), attributeRowIds(opened));
    verifyTabAsItsFile(tab);
    b.window.saveProject();
    verifyTabAsItsFile(tab);
}

KALVIO_TEST(TestRowsAsStored)
#include "tst_rowsasstored.moc"
