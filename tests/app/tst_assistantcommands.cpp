/*
 * Tests the assistant chat's commands on the main window's tabs. Most tests use AssistantFixture:
 * reply sets the assistant's answer, say sends a message, onConfirm answers the confirmation
 * dialog, and answers and summaries record the dialogs shown. The answers carry actions of the
 * kinds highlight_nodes, graph_query and propose_changes. The tests check how each action's fields
 * are read, what ends up in the selection, the message input or the chat bubbles, and how accepted
 * changes rebuild scene items, raise tab->changes and mark the tab unsaved. Other tests call the
 * window's handlers directly, and the last two check that actions go to the tab that sent the
 * message or are dropped when that tab has closed.
 */
#include "app/assistantwindowfixtures.h"
#include "app/longtaskwatch.h"
#include "assistant/aiclient.h"
#include "components/componentutils.h"
#include "common/projectstorefixture.h"
#include "common/testregistry.h"

#include <QDialogButtonBox>
#include <QTemporaryDir>
#include <QRadioButton>
#include <QPushButton>
#include <QTextEdit>

class TestAssistantCommands : public QObject
{
    Q_OBJECT

private slots:
    void menuOpensTheSameWindow();
    void messagesCarryTheSelection();
    void highlight();
    void graphQueries();
    void graphQueryLimits_data();
    void graphQueryLimits();
    void largeGraphQueries();
    void fullGraphExtract();
    void proposedChangesRefused();
    void proposedChangesApplied();
    void deletedGroupMembersStayOnTheCanvas();
    void acceptedChangesRebuildAsWritten();
    void actionsGoToTheSendingTab();
    void closedTabDropsTheActions();
};

void TestAssistantCommands::menuOpensTheSameWindow()
{
    // Declared before the window, so it is built before the window and destroyed after it.
    ScopedHome home;
    MainWindow w;
    // The path names each menu level, separated by '>', with the '&' shortcut markers as they
    // appear in the menu texts.
    QAction *entry = menuEntry(w, QStringLiteral("&Outils>Composants>IA>Chat IA..."));
    QVERIFY(entry && entry->isEnabled() && !w.isPendingEntry(entry));
    QVERIFY(menuEntry(w, QStringLiteral("&Outils>Composants>IA"))->isEnabled());
    // Its sibling holds the map, which is built: offered too.
    QAction *location = menuEntry(w, QStringLiteral("&Outils>Composants>Localisation"));
    QVERIFY(location->isEnabled());
    QVERIFY(!w.isPendingEntry(location->menu()));

    // The chat window does not exist until the menu entry is first triggered.
    QVERIFY(!w.chatAiDialog());
    entry->trigger();
    ChatAIDialog *chat = w.chatAiDialog();
    QVERIFY(chat && chat->isVisible());
    QCOMPARE(chat->windowTitle(), QStringLiteral("Chat IA — Kalvio"));
    // One message sent with an empty AI configuration leaves one bubble, so the reopened window
    // can be shown to keep its history.
    writeAiConfig(QJsonObject());
    chat->sendMessage(QStringLiteral("x"));
    chat->close();
    QVERIFY(!chat->isVisible());
    entry->trigger();
    // Triggering the entry again shows the same instance rather than building a new one.
    QCOMPARE(w.chatAiDialog(), chat);
    QVERIFY(chat->isVisible());
    QCOMPARE(bubbleTexts(*chat).size(), 1);
}

void TestAssistantCommands::messagesCarryTheSelection()
{
    AssistantFixture f;
    f.reply(completion(QStringLiteral("ok")));
    // The empty graph in the action mode.
    f.actionMode();
    f.say(QStringLiteral("Analyse"));
    // With no selection in the action mode, the message carries a block that reports no automatic
    // seeds and that automatic seeding was used.
    QCOMPARE(f.lastUserMessage(),
             QStringLiteral("Analyse\n\n[GRAPH_SELECTION_JSON]\n{\"auto_seed_count\":0,\"auto_seed_used\":true}"));

    // A selection: its nodes and their neighbours, no automatic seeds.
    f.fill(3);
    addEdge(f.tab()->graph, makeEdge(QStringLiteral("e"), QStringLiteral("n0"), QStringLiteral("n1")));
    // Builds the scene items, so nodeItem can find the node to select.
    f.window.connectSceneItems(f.tab());
    f.tab()->scene->nodeItem(QStringLiteral("n0"))->setSelected(true);
    f.chat().findChild<QRadioButton *>(QStringLiteral("reflectionButton"))->setChecked(true);
    // The surrounding spaces are trimmed from the sent text, as the startsWith check below shows.
    f.say(QStringLiteral("  Et là ?  "));
    const QString sent = f.lastUserMessage();
    QVERIFY(sent.startsWith(QStringLiteral("Et là ?\n\n[GRAPH_SELECTION_JSON]\n{")));
    const QJsonObject extract =
        QJsonDocument::fromJson(sent.mid(sent.indexOf(QLatin1Char('{'))).toUtf8()).object();
    // Selecting n0 gives n0 and its neighbour n1 through relation e; n2 has no relation to them
    // and is left out.
    QCOMPARE(extract.value(QLatin1String("nodes")).toArray().size(), 2);
    QCOMPARE(extract.value(QLatin1String("edges")).toArray().size(), 1);
    // With a selection there are no automatic seeds, so that key is absent.
    QVERIFY(!extract.contains(QLatin1String("auto_seed_used")));

    // The discussion mode sends the text alone.
    f.chat().findChild<QRadioButton *>(QStringLiteral("discussionButton"))->setChecked(true);
    f.say(QStringLiteral("Bonjour"));
    QCOMPARE(f.lastUserMessage(), QStringLiteral("Bonjour"));
}

void TestAssistantCommands::highlight()
{
    AssistantFixture f;
    f.window.resize(500, 400);
    f.window.show();
    f.fill(30);
    f.tab()->scene->nodeItem(QStringLiteral("n1"))->setSelected(true);
    // Processes pending events so the view knows the scene's new extent before it is scrolled.
    QTest::qWait(0); // the view takes in the scene's new extent
    f.tab()->view->centerOn(1600, 60);
    // The view starts far from n10, so the later check shows that the view moved to it.
    QVERIFY(f.tab()->view->mapToScene(f.tab()->view->viewport()->rect().center()).x() > 1200);
    f.actionMode();

    // An empty list leaves the selection.
    f.reply(withActions(R"([{"kind":"highlight_nodes","node_ids":[]}])"));
    f.say(QStringLiteral("q"));
    QCOMPARE(ComponentUtils::selectedNodeIds(f.tab()->scene), (QStringList{QStringLiteral("n1")}));

    // Known ids are selected, the view centred on the first one found.
    f.reply(withActions(R"([{"kind":"highlight_nodes","node_ids":["ghost","n10",7,"n2"]}])"));
    f.say(QStringLiteral("q"));
    QStringList selected = ComponentUtils::selectedNodeIds(f.tab()->scene);
    selected.sort();
    QCOMPARE(selected, (QStringList{QStringLiteral("n10"), QStringLiteral("n2")}));
    GraphView *view = f.tab()->view;
    const QPointF centre = view->mapToScene(view->viewport()->rect().center());
    const QPointF target = f.tab()->scene->nodeItem(QStringLiteral("n10"))->sceneBoundingRect().center();
    // The scene is wide and flat: the view centres across, and stays within it upright.
    QVERIFY2(qAbs(centre.x() - target.x()) < 10, qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));

    // Ids that match nothing clear the selection and leave the view.
    f.reply(withActions(R"([{"kind":"highlight_nodes","node_ids":["ghost"]}])"));
    f.say(QStringLiteral("q"));
    QVERIFY(ComponentUtils::selectedNodeIds(f.tab()->scene).isEmpty());
    // The centre moves by less than one scene unit, so the view stays where it was.
    QVERIFY(QLineF(view->mapToScene(view->viewport()->rect().center()), centre).length() < 1);
}

void TestAssistantCommands::graphQueries()
{
    AssistantFixture f;
    f.fill(4);
    addEdge(f.tab()->graph, makeEdge(QStringLiteral("e01"), QStringLiteral("n0"), QStringLiteral("n1")));
    addEdge(f.tab()->graph, makeEdge(QStringLiteral("e12"), QStringLiteral("n1"), QStringLiteral("n2")));
    f.window.connectSceneItems(f.tab());
    f.actionMode();
    // Two queries: two notices, the input holds the second result. "depth" 2.5 reads as 1,
    // an operation in another case does nothing.
    f.reply(withActions(R"([
        {"kind":"graph_query","operation":"neighbors","node_ids":["n0"],"depth":2},
        {"kind":"graph_query","operation":"Neighbors","node_ids":["n0"]},
        {"kind":"graph_query","operation":"neighbors","node_ids":["n2"],"depth":2.5,"max_nodes":"50"}])"));
    f.say(QStringLiteral("q"));
    const QStringList bubbles = bubbleTexts(f.chat());
    // The query with "Neighbors" gives no notice, so two queries give two notices.
    QCOMPARE(bubbles.count(QStringLiteral("[Tool] Envoi du résultat de la requête de graphe à l'IA.")), 2);
    const QString input = messageInput(f.chat())->toPlainText();
    const QString prefix = QStringLiteral("Résultat de ta requête de graphe (graph_query) :\n");
    QVERIFY(input.startsWith(prefix));
    const QJsonObject wrapped = QJsonDocument::fromJson(input.mid(prefix.size()).toUtf8()).object();
    QCOMPARE(wrapped.value(QLatin1String("tool_name")).toString(), QStringLiteral("graph_query"));
    const QJsonObject result = wrapped.value(QLatin1String("result")).toObject();
    QCOMPARE(result.value(QLatin1String("nodes")).toArray().size(), 2); // n2 and n1
    QCOMPARE(result.value(QLatin1String("edges")).toArray().size(), 1);

    // Without "node_ids": an empty extract.
    f.reply(withActions(R"([{"kind":"graph_query","operation":"neighbors"}])"));
    f.say(QStringLiteral("q"));
    // The exact text also fixes the key order; QJsonObject keeps its keys sorted, so "edges" comes
    // before "nodes" and "result" before "tool_name".
    QCOMPARE(messageInput(f.chat())->toPlainText(),
             prefix + QStringLiteral("{\"result\":{\"edges\":[],\"nodes\":[]},\"tool_name\":\"graph_query\"}"));
}

void TestAssistantCommands::graphQueryLimits_data()
{
    // Each row gives the fields of a neighbors query and the number of nodes expected in its
    // result, on the graph built in graphQueryLimits.
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("nodes");
    // c0 with its one neighbour c1 at depth 1 gives 2.
    QTest::newRow("depth 1 by default") << QByteArray(R"("node_ids":["c0"])") << 2;
    // Depth 50 reaches all of the 10-node chain.
    QTest::newRow("depth as asked") << QByteArray(R"("node_ids":["c0"],"depth":50)") << 10;
    QTest::newRow("200 nodes by default") << QByteArray(R"("node_ids":["hub"])") << 200;
    // The hub with its 600 leaves gives 601.
    QTest::newRow("nodes as asked") << QByteArray(R"("node_ids":["hub"],"max_nodes":100000)") << 601;
    QTest::newRow("largest numbers")
        << QByteArray(R"("node_ids":["c0","hub"],"depth":2147483647,"max_nodes":2147483647)") << 611;
    // 1e12 does not fit in an int, so both fields fall back to their defaults: depth 1 and at most
    // 200 nodes.
    QTest::newRow("beyond a whole number: defaults") << QByteArray(R"("node_ids":["hub"],"depth":1e12,"max_nodes":1e12)")
                                                     << 200;
    QTest::newRow("negative depth: nothing") << QByteArray(R"("node_ids":["c0"],"depth":-1)") << 0;
    QByteArray lone;
    // Builds "l0","l1",…,"l699" as a comma-separated list, with no comma before the first id.
    for (int i = 0; i < 700; ++i)
        lone += (i ? ",\"l" : "\"l") + QByteArray::number(i) + '"';
    // Every seed is taken, beyond the node limit too, twice named or not.
    QTest::newRow("every seed") << QByteArray(R"("max_nodes":100,"node_ids":[)" + lone + R"(,"l0"])") << 700;
}

void TestAssistantCommands::graphQueryLimits()
{
    QFETCH(QByteArray, query);
    QFETCH(int, nodes);
    AssistantFixture f;
    // A chain of 10 nodes, a hub with 600 leaves and 700 lone nodes.
    Graph &g = f.tab()->graph;
    for (int i = 0; i < 10; ++i) {
        addNode(g, makeNode(QStringLiteral("c%1").arg(i)));
        if (i > 0)
            addEdge(g, makeEdge(QStringLiteral("e%1").arg(i), QStringLiteral("c%1").arg(i - 1), QStringLiteral("c%1").arg(i)));
    }
    addNode(g, makeNode(QStringLiteral("hub")));
    for (int i = 0; i < 600; ++i) {
        addNode(g, makeNode(QStringLiteral("s%1").arg(i)));
        addEdge(g, makeEdge(QStringLiteral("h%1").arg(i), QStringLiteral("hub"), QStringLiteral("s%1").arg(i)));
    }
    for (int i = 0; i < 700; ++i)
        addNode(g, makeNode(QStringLiteral("l%1").arg(i)));
    f.actionMode();
    // Wraps the row's fields into a single graph_query action.
    f.reply(withActions(("[{\"kind\":\"graph_query\",\"operation\":\"neighbors\"," + query + "}]").constData()));
    f.say(QStringLiteral("q"));
    const QString input = messageInput(f.chat())->toPlainText();
    // The JSON starts at the first '{', after the prefix line.
    const QJsonObject wrapped = QJsonDocument::fromJson(input.mid(input.indexOf(QLatin1Char('{'))).toUtf8()).object();
    QVERIFY2(wrapped.contains(QLatin1String("result")), qPrintable(input.left(200)));
    QCOMPARE(wrapped.value(QLatin1String("result")).toObject().value(QLatin1String("nodes")).toArray().size(), nodes);
}

// A query reaching a large part of the tab: Cancel gets through during the walk and stops it
// (the input keeps the analyst's draft, no notice); a result of megabytes is announced by the
// progress window before the input takes it, and arrives whole.
void TestAssistantCommands::largeGraphQueries()
{
    AssistantFixture f;
    Graph &g = f.tab()->graph;
    // A chain whose long descriptions make a result of over a million characters.
    const QString description(2000, QLatin1Char('d'));
    for (int i = 0; i < 600; ++i) {
        Node n = makeNode(QStringLiteral("c%1").arg(i));
        n.description = description;
        addNode(g, n);
        if (i > 0)
            addEdge(g, makeEdge(QStringLiteral("e%1").arg(i), QStringLiteral("c%1").arg(i - 1), QStringLiteral("c%1").arg(i)));
    }
    const QJsonObject query = QJsonDocument::fromJson(R"({"kind":"graph_query","operation":"neighbors",
        "node_ids":["c0"],"depth":100000,"max_nodes":100000})").object();
    QTextEdit *input = messageInput(f.chat());
    input->setPlainText(QStringLiteral("brouillon"));
    const int bubbles = bubbleTexts(f.chat()).size();

    // A delay of 0 shows the progress window at once; with this watch, the draft stays and no
    // bubble is added, so the walk is stopped.
    f.window.setLayoutProgressDelay(0);
    {
        LongTaskWatch watch(true);
        f.window.handleGraphQueryFromAi(f.tab(), query);
        QCOMPARE(watch.shown, 1);
        QVERIFY(watch.modal);
        QVERIFY(watch.hadCancel);
    }
    QCOMPARE(input->toPlainText(), QStringLiteral("brouillon"));
    QCOMPARE(bubbleTexts(f.chat()).size(), bubbles);

    // The walk itself is quick here: the one window is the one before the input takes the text.
    f.window.setLayoutProgressDelay(60000);
    LongTaskWatch watch(false);
    QString inputAtShow;
    // Captures the input at the moment the window appears: it still holds the draft, so the window
    // is shown before the text replaces it.
    watch.onShow = [&](ComponentUtils::ComponentProgressDialog *) { inputAtShow = input->toPlainText(); };
    f.window.handleGraphQueryFromAi(f.tab(), query);
    QCOMPARE(watch.shown, 1);
    QCOMPARE(inputAtShow, QStringLiteral("brouillon"));
    QVERIFY2(watch.statuses.contains(QStringLiteral("Insertion du résultat dans la zone de saisie…")),
             qPrintable(watch.statuses.join(QLatin1Char('|'))));
    // Built with the same seed and limits as the query, so it is the text the handler should
    // insert.
    const QString expected =
        aiToolResultText(QStringLiteral("graph_query"), f.window.buildSubGraphJson(f.tab(), {QStringLiteral("c0")}, 100000, 100000));
    QVERIFY(expected.size() > 1000 * 1000);
    QVERIFY(input->toPlainText() == expected); // not QCOMPARE: a failure would print megabytes
    // The cursor ends at the end of the text; characterCount includes the final paragraph
    // separator, hence the minus one.
    QCOMPARE(input->textCursor().position(), input->document()->characterCount() - 1);
    QCOMPARE(bubbleTexts(f.chat()).size(), bubbles + 1);
    // No progress window is left behind as a child of the chat.
    QVERIFY(f.chat().findChildren<ComponentUtils::ComponentProgressDialog *>().isEmpty());
}

// The whole graph, lone nodes and relations included; nothing for no tab or an empty graph.
void TestAssistantCommands::fullGraphExtract()
{
    MainWindow w;
    TabContext *tab = w.currentTab();
    QVERIFY(w.buildFullGraphJson(nullptr).isEmpty());
    QVERIFY(w.buildFullGraphJson(tab).isEmpty());
    for (const char *id : {"a", "b", "c", "lone1", "lone2"})
        addNode(tab->graph, makeNode(QString::fromLatin1(id)));
    addEdge(tab->graph, makeEdge(QStringLiteral("ab"), QStringLiteral("a"), QStringLiteral("b")));
    addEdge(tab->graph, makeEdge(QStringLiteral("bc"), QStringLiteral("b"), QStringLiteral("c")));
    const QJsonObject whole = w.buildFullGraphJson(tab);
    QStringList ids;
    for (const QJsonValue &n : whole.value(QLatin1String("nodes")).toArray())
        ids.append(n.toObject().value(QLatin1String("id")).toString());
    ids.sort();
    QCOMPARE(ids, (QStringList{"a", "b", "c", "lone1", "lone2"}));
    QCOMPARE(whole.value(QLatin1String("edges")).toArray().size(), 2);
}

void TestAssistantCommands::proposedChangesRefused()
{
    AssistantFixture f;
    f.fill(2);
    // Snapshots taken so that the refusal can be shown to leave the graph, the scene items and the
    // change counter untouched.
    const Graph before = f.tab()->graph;
    const int items = f.tab()->scene->items().size();
    const quint64 changes = f.tab()->changes;
    f.actionMode();
    // Two proposals of two changes each: one dialog listing the four; a highlight runs first.
    bool highlightedFirst = false;
    // Runs when the confirmation appears; it records whether the highlight, listed between the two
    // proposals, has already selected n0, and then cancels.
    f.onConfirm = [&f, &highlightedFirst](QDialog *d) {
        highlightedFirst = ComponentUtils::selectedNodeIds(f.tab()->scene) == QStringList{QStringLiteral("n0")};
        pressButton(d, QDialogButtonBox::Cancel);
        return d->result();
    };
    f.reply(withActions(R"([
        {"kind":"propose_changes","changes":[{"kind":"add_node","node":{"id":"a","label":"A"}},
                                             {"kind":"update_node","id":"n0","patch":{"label":"zéro"}}]},
        {"kind":"highlight_nodes","node_ids":["n0"]},
        {"kind":"propose_changes","changes":[{"kind":"add_node","node":{"id":"b","label":"B"}},
                                             {"kind":"delete_node","id":"n1"}]}])"));
    f.say(QStringLiteral("q"));
    // Both proposals are gathered into a single confirmation.
    QCOMPARE(f.answers.execTitles, (QStringList{QStringLiteral("Appliquer les changements proposés par l'IA ?")}));
    QVERIFY(highlightedFirst);
    const QString summary = f.summaries.first();
    QVERIFY(summary.contains(QStringLiteral("Ajouter nœud: [A]")));
    QVERIFY(summary.contains(QStringLiteral("Mise à jour nœud: [n0] (id=n0)")));
    QVERIFY(summary.contains(QStringLiteral("Ajouter nœud: [B]")));
    QVERIFY(summary.contains(QStringLiteral("Suppression nœud: [n1]")));
    QCOMPARE(f.tab()->graph.nodes.keys(), before.nodes.keys());
    QCOMPARE(f.tab()->graph.nodes[QStringLiteral("n0")].label, QStringLiteral("n0"));
    QCOMPARE(f.tab()->scene->items().size(), items);
    QCOMPARE(f.tab()->changes, changes);
}

void TestAssistantCommands::proposedChangesApplied()
{
    AssistantFixture f;
    f.fill(1);
    // Presses Ok only when the buttons read "Appliquer" and "Annuler"; otherwise it rejects, and
    // the checks on the applied changes fail.
    f.onConfirm = [](QDialog *d) {
        auto *box = d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (box->button(QDialogButtonBox::Ok)->text() != QLatin1String("Appliquer")
            || box->button(QDialogButtonBox::Cancel)->text() != QLatin1String("Annuler"))
            return int(QDialog::Rejected);
        pressButton(d, QDialogButtonBox::Ok);
        return d->result();
    };
    f.actionMode();
    const quint64 changesBefore = f.tab()->changes;
    f.reply(withActions(R"([{"kind":"propose_changes","changes":[
        {"kind":"add_node","node":{"id":"ip","label":"10.0.0.1","type":"IP"}},
        {"kind":"add_edge","edge":{"id":"r","label":"résout","source":"n0","target":"ip"}},
        {"kind":"add_edge","edge":{"id":"r2","source":"ip","target":"ailleurs"}},
        {"kind":"update_node","id":"ip","patch":{"attributes":{"pays":"FR"}}}]}])"));
    f.say(QStringLiteral("q"));
    Graph &g = f.tab()->graph;
    QVERIFY(g.nodes.contains(QStringLiteral("ip")));
    QCOMPARE(g.nodes[QStringLiteral("ip")].attrs.size(), 1);
    QCOMPARE(g.edges[QStringLiteral("r")].dst, QStringLiteral("ip"));
    QVERIFY(f.tab()->scene->nodeItem(QStringLiteral("ip")));
    QVERIFY(f.tab()->scene->edgeItem(QStringLiteral("r")));
    QVERIFY(f.tab()->changes > changesBefore);
    QVERIFY(MainWindow::hasUnsavedChanges(f.tab()));

    // The relation to no node is kept without an item, saved, and drawn once its end is a node.
    QCOMPARE(g.edges[QStringLiteral("r2")].dst, QStringLiteral("ailleurs"));
    QVERIFY(!f.tab()->scene->edgeItem(QStringLiteral("r2")));
    QTemporaryDir dir;
    // The path that the Save As dialog returns; after the save, tab->dbPath points to it.
    f.answers.saveFileAnswer = dir.filePath(QStringLiteral("Cas.kalvio.db"));
    menuEntry(f.window, QStringLiteral("&Fichier>Enregistrer &sous…"))->trigger();
    QCOMPARE(f.window.statusBar()->currentMessage(), QStringLiteral("Enregistré: %1").arg(f.tab()->dbPath));
    QCOMPARE(loadTestProject(f.tab()->dbPath).edges.value(QStringLiteral("r2")).dst, QStringLiteral("ailleurs"));
    // Adding the missing end node gives r2 a scene item.
    f.window.applyChangesFromAi(f.tab(), QJsonDocument::fromJson(R"([{"kind":"add_node","node":{"id":"ailleurs"}}])").array());
    QVERIFY(f.tab()->scene->edgeItem(QStringLiteral("r2")));
}

void TestAssistantCommands::deletedGroupMembersStayOnTheCanvas()
{
    AssistantFixture f;
    Graph &g = f.tab()->graph;
    Node group = makeNode(QStringLiteral("G"), QPointF(100, 100));
    group.isGroup = true;
    group.groupMembers = {QStringLiteral("m")};
    addNode(g, group);
    Node member = makeNode(QStringLiteral("m"), QPointF(5, 5));
    member.parentGroup = QStringLiteral("G");
    member.groupOffset = QPointF(10, 0);
    addNode(g, member);
    addNode(g, makeNode(QStringLiteral("x"), QPointF(300, 300)));
    f.window.connectSceneItems(f.tab());
    QVERIFY(!f.tab()->scene->nodeItem(QStringLiteral("m"))); // hidden in the collapsed group
    // Deleting the collapsed group shows its member at the group's position plus its offset, (100,
    // 100) + (10, 0) = (110, 100), not at its stored (5, 5).
    f.window.applyChangesFromAi(f.tab(), QJsonDocument::fromJson(R"([{"kind":"delete_node","id":"G"}])").array());
    QVERIFY(!g.nodes.contains(QStringLiteral("G")));
    QVERIFY(f.tab()->scene->nodeItem(QStringLiteral("m")));
    QCOMPARE(g.nodes[QStringLiteral("m")].pos, QPointF(110, 100));
}

// An update that changes nothing and a deletion of an absent id rebuild the tab's items all
// the same (the selection goes with the old items); a change that names nothing leaves them.
void TestAssistantCommands::acceptedChangesRebuildAsWritten()
{
    AssistantFixture f;
    f.fill(2);
    // Each case pairs one change with whether the tab's items are rebuilt; a rebuild shows as a
    // raised change counter and a cleared selection.
    const struct
    {
        const char *change;
        bool rebuilt;
    } cases[] = {
        {R"({"kind":"update_node","id":"n0","patch":{"label":"n0"}})", true},
        {R"({"kind":"delete_node","id":"absent"})", true},
        {R"({"kind":"delete_edge","id":"absent"})", true},
        {R"({"kind":"update_node","id":"absent","patch":{"label":"x"}})", false},
    };
    for (const auto &[change, rebuilt] : cases) {
        // Reselected before each case, because a rebuild drops the selection.
        f.tab()->scene->nodeItem(QStringLiteral("n1"))->setSelected(true);
        const quint64 before = f.tab()->changes;
        f.window.applyChangesFromAi(f.tab(), QJsonDocument::fromJson(QByteArray("[") + change + "]").array());
        QVERIFY2((f.tab()->changes > before) == rebuilt, change);
        QVERIFY2(ComponentUtils::selectedNodeIds(f.tab()->scene).isEmpty() == rebuilt, change);
    }
    // No case adds or removes a node, so the two nodes remain.
    QCOMPARE(f.tab()->graph.nodes.size(), 2);
}

void TestAssistantCommands::actionsGoToTheSendingTab()
{
    AssistantFixture f;
    f.fill(2);
    TabContext *sending = f.tab();
    QStringList selectedAtConfirm;
    f.onConfirm = [&](QDialog *) {
        selectedAtConfirm = ComponentUtils::selectedNodeIds(sending->scene);
        return int(QDialog::Accepted);
    };
    f.actionMode();
    f.reply(withActions(R"([{"kind":"highlight_nodes","node_ids":["n1"]},
                            {"kind":"propose_changes","changes":[{"kind":"add_node","node":{"id":"new"}}]}])"),
            300);
    // Sent with onSendClicked rather than say, and the answer is awaited with QTRY below, so a new
    // tab is current when the actions are handled.
    messageInput(f.chat())->setPlainText(QStringLiteral("q"));
    f.chat().onSendClicked();
    f.window.addNewTab();
    TabContext *other = f.tab();
    QVERIFY(other != sending);
    QTRY_VERIFY_WITH_TIMEOUT(!f.chat().isBusy(), 10000);
    QVERIFY(sending->graph.nodes.contains(QStringLiteral("new")));
    QVERIFY(other->graph.nodes.isEmpty());
    // The highlight was applied to the sending tab's scene before the confirmation appeared.
    QCOMPARE(selectedAtConfirm, (QStringList{QStringLiteral("n1")}));
}

void TestAssistantCommands::closedTabDropsTheActions()
{
    AssistantFixture f;
    // A second tab, so that closing the one that sent the message still leaves a tab open.
    f.window.addNewTab();
    f.fill(2);
    f.actionMode();
    f.reply(withActions(R"([{"kind":"propose_changes","changes":[{"kind":"add_node","node":{"id":"new"}}]}])"), 300);
    messageInput(f.chat())->setPlainText(QStringLiteral("q"));
    f.chat().onSendClicked();
    QVERIFY(f.window.removeTabAt(f.window.tabIndexOf(f.tab())));
    QTRY_VERIFY_WITH_TIMEOUT(!f.chat().isBusy(), 10000);
    // No confirmation is shown for a tab that has closed.
    QVERIFY(f.answers.execTitles.isEmpty());
    QCOMPARE(bubbleTexts(f.chat()).last(), QStringLiteral("[Info] Onglet fermé : actions ignorées."));
    for (TabContext *t : f.window.tabs())
        QVERIFY(!t->graph.nodes.contains(QStringLiteral("new")));

    // A tab closed while the confirmation is open: nothing applied either.
    f.window.addNewTab();
    f.reply(withActions(R"([{"kind":"propose_changes","changes":[{"kind":"add_node","node":{"id":"new"}}]}])"));
    // Closes the sending tab from inside the confirmation and then accepts; the changes must still
    // be dropped.
    f.onConfirm = [&f](QDialog *) {
        f.window.removeTabAt(f.window.tabIndexOf(f.window.currentTab()));
        return int(QDialog::Accepted);
    };
    f.say(QStringLiteral("q"));
    QCOMPARE(bubbleTexts(f.chat()).last(), QStringLiteral("[Info] Onglet fermé : actions ignorées."));
    for (TabContext *t : f.window.tabs())
        QVERIFY(!t->graph.nodes.contains(QStringLiteral("new")));
}

// Registers the test class with the suite; the moc include is needed because a Q_OBJECT class is
// defined in this source file.
KALVIO_TEST(TestAssistantCommands)
#include "tst_assistantcommands.moc"
