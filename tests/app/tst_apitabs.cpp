/*
 * Checks that writes made through the window's API server are replayed in the open tab of the same
 * project. ServedTab saves nodes A and B with relation e1 as project "alpha", opens it in the
 * window's tab and starts the server on a free port; its call and created helpers send HTTP
 * requests that carry the admin key. Each test edits the tab's graph in memory, sends API
 * requests, waits with QTRY for the change to reach the tab, and then checks the graph, the scene,
 * the unsaved flag and what the API reads back after saveProject. While a modal dialog is open or
 * a component run holds the graph, the changes wait, and a save during such a hold is refused.
 */
#include "apiwindowfixtures.h"

#include "common/apiclient.h"
#include "common/projectstorefixture.h"
#include "common/testfiles.h"
#include "common/testregistry.h"

#include "api/apiserver.h"
#include "components/componentprogressdialog.h"
#include "canvas/graphscene.h"

#include <QDialog>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Nodes A and B and the relation e1 between them, saved as "alpha"; the window shows it in its
// tab and serves it through the API started from its menu.
struct ServedTab
{
    // Declared first, so the folder holding the saved project is built before the window and
    // destroyed after it, because members are destroyed in reverse order of declaration.
    QTemporaryDir dir;
    MainWindow window;
    ApiAnswers answers;
    // Chosen when the member is initialised, before the constructor body runs, so acceptOn and
    // every later apiCall use the same port.
    quint16 port = freePort();
    QString dbPath;

    ServedTab()
    {
        Graph g;
        addNode(g, makeNode(QStringLiteral("A"), QPointF(-100, 20)));
        addNode(g, makeNode(QStringLiteral("B"), QPointF(100, 20)));
        addEdge(g, makeEdge(QStringLiteral("e1"), QStringLiteral("A"), QStringLiteral("B")));
        // The path is kept so that tests can build the expected location of uploaded media from
        // its folder.
        dbPath = saveTestProject(dir.path(), QStringLiteral("alpha"), g);
        window.openInvestigationIntoTab(window.currentTab(), dbPath);
        answers.acceptOn(port);
        window.startApiServer();
    }
    // Returns the first tab, which is expected to be the one the constructor opened the project
    // into.
    TabContext *tab() { return window.tabs().first(); }
    HttpReply call(const QByteArray &method, const QString &target, const QByteArray &body = {})
    {
        // Every request carries answers.adminKey as its key, whatever the method or target.
        return apiCall(port, method, target, answers.adminKey, body);
    }
    QString created(const QByteArray &method, const QString &target, const QByteArray &body)
    {
        // Gives the "id" field of the JSON reply, or an empty string when the reply has none,
        // which is why callers check isEmpty.
        return call(method, target, body).json().value(QStringLiteral("id")).toString();
    }
};

} // namespace

// The API's writes made again in the open tabs of the same project.
class TestApiTabs : public QObject
{
    Q_OBJECT

private slots:
    void writesReachTheTabAndSurviveItsSave();
    void aChangeWhoseRecordIsGoneIsReported();
    void changesWaitForModalDialogsAndComponentRuns();
    void apiWritesLeaveTheSavedStateAlone();
    void saveDuringARunKeepsTheApiChange();
};

void TestApiTabs::writesReachTheTabAndSurviveItsSave()
{
    ServedTab s;
    QVERIFY(s.window.apiServer() && s.window.apiServer()->isListening());
    Graph &graph = s.tab()->graph;
    // Unsaved edits of the tab.
    graph.nodes[QStringLiteral("B")].label = QStringLiteral("édité");
    addNode(graph, makeNode(QStringLiteral("U"), QPointF(0, 200)));

    // The server picks the new node's id; it is then used as the source of the new relation and to
    // find the node in the tab.
    const QString n = s.created("POST", QStringLiteral("/api/node?db=alpha"), R"({"label":"api","pos":{"x":5,"y":5}})");
    QVERIFY(!n.isEmpty());
    // The list attribute is expected back in the tab's attrMap as its JSON text "[1,2]", both now
    // and after the save.
    const QString e = s.created("POST", QStringLiteral("/api/edge?db=alpha"),
                                QStringLiteral(R"({"src":"%1","dst":"A","attrs":{"list":[1,2]}})").arg(n).toUtf8());
    // An attribute set on a relation the API made in the tab: its map entries stay beside it.
    QCOMPARE(s.call("POST", QStringLiteral("/api/edge/attribute?db=alpha&id=") + e, R"({"name":"vu","value":"oui"})").status, 200);
    // Only x is given, so A keeps its y of 20 and ends at (300, 20).
    QCOMPARE(s.call("PUT", QStringLiteral("/api/node?db=alpha&id=A"), R"({"label":"A2","pos":{"x":300}})").status, 200);
    // The number 443 is expected in the tab as the text "443", and as A's only attribute.
    QCOMPARE(s.call("POST", QStringLiteral("/api/node/attribute?db=alpha&id=A"), R"({"name":"port","value":443})").status, 200);
    QCOMPARE(s.call("DELETE", QStringLiteral("/api/edge?db=alpha&id=e1")).status, 200);
    // The body is the file's content; the reply's "stored" field names the file relative to the
    // project's folder, and the tab's media must hold that full path and the SHA-256 of "octets".
    const HttpReply upload = s.call("POST", QStringLiteral("/api/node/media?db=alpha&id=A&filename=f.txt&name=preuve"), "octets");
    QCOMPARE(upload.status, 200);

    // The API's changes reach the tab later, so this polls until the last effects (the new node,
    // e1 gone, A's media) are all visible.
    QTRY_VERIFY(graph.nodes.contains(n) && !graph.edges.contains(QStringLiteral("e1")) && !graph.nodes[QStringLiteral("A")].medias.isEmpty());
    QCOMPARE(graph.nodes[n].label, QStringLiteral("api"));
    QVERIFY(graph.edges.contains(e));
    QCOMPARE(graph.edges[e].attrMap.value(QStringLiteral("list")).toString(), QStringLiteral("[1,2]"));
    const Node &a = graph.nodes[QStringLiteral("A")];
    QCOMPARE(a.label, QStringLiteral("A2"));
    QCOMPARE(a.pos, QPointF(300, 20));
    QCOMPARE(a.attrs.size(), 1);
    QCOMPARE(a.attrs.at(0).value, QStringLiteral("443"));
    QCOMPARE(a.medias.at(0).name, QStringLiteral("preuve"));
    QCOMPARE(a.medias.at(0).file, QFileInfo(s.dbPath).absolutePath() + QLatin1Char('/')
                                      + upload.json().value(QStringLiteral("stored")).toString());
    QCOMPARE(a.medias.at(0).sha256, sha256Hex("octets"));
    // The tab's own unsaved edits, B's label and node U, must survive the replay of the API's
    // changes.
    QCOMPARE(graph.nodes[QStringLiteral("B")].label, QStringLiteral("édité"));
    QVERIFY(graph.nodes.contains(QStringLiteral("U")));
    QVERIFY(s.tab()->scene->nodeItem(n));

    // The tab's save keeps the API's changes and writes its own edits.
    s.window.saveProject();
    // Read back through the API after the save, so these values come from the project on disk, not
    // from the tab.
    const QJsonObject read = s.call("GET", QStringLiteral("/api/node?db=alpha&id=A&fields=label,attrs,medias")).json();
    QCOMPARE(read.value(QStringLiteral("node")).toObject().value(QStringLiteral("label")).toString(), QStringLiteral("A2"));
    QCOMPARE(read.value(QStringLiteral("node")).toObject().value(QStringLiteral("medias")).toArray().size(), 1);
    QCOMPARE(s.call("GET", QStringLiteral("/api/media?db=alpha&sha=") + sha256Hex("octets")).status, 200);
    QCOMPARE(s.call("GET", QStringLiteral("/api/edge?db=alpha&id=e1")).status, 404);
    const HttpReply edge = s.call("GET", QStringLiteral("/api/edge?db=alpha&id=") + e);
    QCOMPARE(edge.status, 200);
    QCOMPARE(edge.json().value(QStringLiteral("edge")).toObject().value(QStringLiteral("attrs")).toObject(),
             QJsonObject({{QStringLiteral("list"), QStringLiteral("[1,2]")}, {QStringLiteral("vu"), QStringLiteral("oui")}}));
    // Finding B by its label from the tab shows that the save wrote the tab's own edit.
    QCOMPARE(s.call("GET", QStringLiteral("/api/nodes/by-label?db=alpha&label=édité")).json().value(QStringLiteral("total")).toInt(), 1);
    QCOMPARE(s.call("GET", QStringLiteral("/api/node?db=alpha&id=U")).status, 200);

    // A deletion as the window's own: the node and its relations.
    QCOMPARE(s.call("DELETE", QStringLiteral("/api/node?db=alpha&id=") + n).status, 200);
    QTRY_VERIFY(!graph.nodes.contains(n));
    QVERIFY(!graph.edges.contains(e));
}

void TestApiTabs::aChangeWhoseRecordIsGoneIsReported()
{
    ServedTab s;
    s.tab()->graph.nodes.remove(QStringLiteral("A")); // deleted in the tab, not saved
    s.tab()->graph.edges.remove(QStringLiteral("e1"));
    // The API still finds A in the saved project and answers 200; only the replay in the tab
    // fails, and it is reported in the status bar instead of bringing A back.
    QCOMPARE(s.call("PUT", QStringLiteral("/api/node?db=alpha&id=A"), R"({"label":"x"})").status, 200);
    QTRY_COMPARE(s.window.statusBar()->currentMessage(), QStringLiteral("Modification API non appliquée à l’onglet alpha"));
    QVERIFY(!s.tab()->graph.nodes.contains(QStringLiteral("A")));
}

void TestApiTabs::changesWaitForModalDialogsAndComponentRuns()
{
    ServedTab s;
    Graph &graph = s.tab()->graph;
    {
        QDialog modal(&s.window);
        modal.setModal(true);
        modal.show();
        // Showing is asynchronous, so this waits until the dialog is the active modal widget
        // before the API call.
        QTRY_VERIFY(QApplication::activeModalWidget() == &modal);
        QCOMPARE(s.call("PUT", QStringLiteral("/api/node?db=alpha&id=A"), R"({"label":"pendant"})").status, 200);
        // The wait gives any replay time to happen; A's unchanged label shows that the change is
        // held while the dialog is open. Closing the dialog at the end of this scope releases it.
        QTest::qWait(400);
        QCOMPARE(graph.nodes[QStringLiteral("A")].label, QStringLiteral("A"));
    }
    QTRY_COMPARE(graph.nodes[QStringLiteral("A")].label, QStringLiteral("pendant"));

    auto *run = new ComponentUtils::ComponentProgressDialog(QStringLiteral("run"), false, false, &s.window);
    // While the run holds the graph, both updates of B wait; deleting the run releases them, and
    // they are applied in order, label then type.
    run->holdGraph(&graph);
    QCOMPARE(s.call("PUT", QStringLiteral("/api/node?db=alpha&id=B"), R"({"label":"après"})").status, 200);
    QCOMPARE(s.call("PUT", QStringLiteral("/api/node?db=alpha&id=B"), R"({"type":"IP"})").status, 200);
    QTest::qWait(400);
    QCOMPARE(graph.nodes[QStringLiteral("B")].label, QStringLiteral("B"));
    delete run;
    QTRY_COMPARE(graph.nodes[QStringLiteral("B")].label, QStringLiteral("après"));
    QCOMPARE(graph.nodes[QStringLiteral("B")].type, QStringLiteral("IP"));
}

// The project holds what the API wrote: a saved tab stays saved and closes without a question;
// a tab with changes of its own still has them to save.
void TestApiTabs::apiWritesLeaveTheSavedStateAlone()
{
    ServedTab s;
    TabContext *tab = s.tab();
    // A freshly opened project has nothing to save.
    QVERIFY(!MainWindow::hasUnsavedChanges(tab));
    QCOMPARE(s.call("PUT", QStringLiteral("/api/node?db=alpha&id=A"), R"({"label":"par l’API"})").status, 200);
    QVERIFY(!s.created("POST", QStringLiteral("/api/node?db=alpha"), R"({"label":"nouveau"})").isEmpty());
    // Three nodes: A, B and the one created through the API.
    QTRY_COMPARE(tab->graph.nodes.size(), 3);
    QCOMPARE(tab->graph.nodes[QStringLiteral("A")].label, QStringLiteral("par l’API"));
    // The API has already written these changes to the project, so they do not mark the tab as
    // unsaved.
    QVERIFY(!MainWindow::hasUnsavedChanges(tab));

    // A clone is the tab's own edit; a later API write must not clear the unsaved flag it sets.
    s.window.cloneNode(tab, makeNode(QStringLiteral("U"), QPointF(0, 200)));
    QVERIFY(MainWindow::hasUnsavedChanges(tab));
    QCOMPARE(s.call("PUT", QStringLiteral("/api/node?db=alpha&id=B"), R"({"label":"aussi"})").status, 200);
    QTRY_COMPARE(tab->graph.nodes[QStringLiteral("B")].label, QStringLiteral("aussi"));
    QVERIFY(MainWindow::hasUnsavedChanges(tab));

    // Saved, then written again through the API: the window closes without asking.
    s.window.saveProject();
    QCOMPARE(s.call("PUT", QStringLiteral("/api/node?db=alpha&id=B"), R"({"label":"encore"})").status, 200);
    QTRY_COMPARE(tab->graph.nodes[QStringLiteral("B")].label, QStringLiteral("encore"));
    // Cleared so that only boxes shown by close are checked: close must succeed without asking
    // anything.
    s.answers.boxTitles.clear();
    QVERIFY(s.window.close());
    QVERIFY(s.answers.boxTitles.isEmpty());
}

// While a component run holds the tab's graph, a change of the API waits; a save then would
// write the tab's older record over it: it is refused until the run ends.
void TestApiTabs::saveDuringARunKeepsTheApiChange()
{
    ServedTab s;
    Graph &graph = s.tab()->graph;
    graph.nodes[QStringLiteral("A")].label = QStringLiteral("du tab");
    // Flags the in-memory edit of A, so the tab has something of its own to save.
    s.window.markTabChanged(s.tab());
    auto *run = new ComponentUtils::ComponentProgressDialog(QStringLiteral("run"), false, false, &s.window);
    run->holdGraph(&graph);
    QCOMPARE(s.call("PUT", QStringLiteral("/api/node?db=alpha&id=B"), R"({"label":"pendant le run"})").status, 200);

    s.answers.boxTitles.clear();
    // The save is refused with exactly one box titled "Sauvegarde" that explains that API changes
    // are waiting.
    s.window.saveProject();
    QCOMPARE(s.answers.boxTitles, QStringList{QStringLiteral("Sauvegarde")});
    QVERIFY(s.answers.boxTexts.last().startsWith(QStringLiteral("Des modifications reçues par l’API attendent")));
    auto labelOnDisk = [&s](const char *id) {
        return s.call("GET", QStringLiteral("/api/node?db=alpha&fields=label&id=") + QLatin1String(id))
            .json().value(QStringLiteral("node")).toObject().value(QStringLiteral("label")).toString();
    };
    // The disk holds the API's label for B but still the old label for A, so the refused save
    // wrote nothing, and the tab stays unsaved.
    QCOMPARE(labelOnDisk("B"), QStringLiteral("pendant le run"));
    QCOMPARE(labelOnDisk("A"), QStringLiteral("A"));
    QVERIFY(MainWindow::hasUnsavedChanges(s.tab()));

    // The run over, the change is in the tab, and the save keeps both.
    delete run;
    // Once the hold is released, B's change reaches the tab, and the next save writes A's edit
    // while keeping B's.
    QTRY_COMPARE(graph.nodes[QStringLiteral("B")].label, QStringLiteral("pendant le run"));
    s.window.saveProject();
    QCOMPARE(labelOnDisk("B"), QStringLiteral("pendant le run"));
    QCOMPARE(labelOnDisk("A"), QStringLiteral("du tab"));
    QVERIFY(!MainWindow::hasUnsavedChanges(s.tab()));
}

// Registers the test class with the suite; the moc include is needed because a Q_OBJECT class is
// defined in this source file.
KALVIO_TEST(TestApiTabs)
#include "tst_apitabs.moc"
