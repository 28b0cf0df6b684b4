#include "app/taskbench.h"

#include "common/testregistry.h"

#include <memory>

// What reaches a tab while a long task works on its graph or after it moved on to another
// project: the reload after a script component, the REST API's changes, the assistant's proposed
// changes, and a REST change held while the node editor is open.

class TestTabsUnderTasks : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void loadRefusedWhileATaskHoldsTheTab();
    void scriptEndsWhileATaskHoldsItsTab_data();
    void scriptEndsWhileATaskHoldsItsTab();
    void changeMadeWhileTheTabChangesProject_data();
    void changeMadeWhileTheTabChangesProject();
    void replyAcceptedWhileATaskHoldsTheTab_data();
    void replyAcceptedWhileATaskHoldsTheTab();
    void restChangeHeldDuringTheNodeEditor_data();
    void restChangeHeldDuringTheNodeEditor();
};

void TestTabsUnderTasks::cleanup()
{
    ComponentUtils::setConfig(QJsonObject());
}

// "Recharger" and "Ouvrir ici" during a component run on the tab (its window lets the menus
// through): the run's graph is not replaced under it.
void TestTabsUnderTasks::loadRefusedWhileATaskHoldsTheTab()
{
    TaskBench b;
    TabContext *tab = b.tab();
    tab->graph.nodes[QStringLiteral("n1")].label = QStringLiteral("pendant le run");
    auto run = std::make_unique<ComponentUtils::ComponentProgressDialog>(QStringLiteral("run"), false, true, &b.window);
    run->holdGraph(&tab->graph);
    const QString refused = QStringLiteral("Une tâche en cours travaille sur cet onglet : chargement refusé jusqu’à sa fin.");
    b.window.reloadCurrentTab();
    QCOMPARE(b.window.statusBar()->currentMessage(), refused);
    b.answers.fileAnswer = b.beta;
    b.choice = QStringLiteral("Ouvrir ici");
    b.window.openProject();
    QCOMPARE(b.window.statusBar()->currentMessage(), refused);
    QCOMPARE(tab->dbPath, b.alpha);
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("n1")).label, QStringLiteral("pendant le run"));

    run.reset();
    b.window.reloadCurrentTab();
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("n1")).label, QStringLiteral("a1"));
}

void TestTabsUnderTasks::scriptEndsWhileATaskHoldsItsTab_data()
{
    QTest::addColumn<QString>("task");
    QTest::newRow("CSV import, changes kept") << "import";
    QTest::newRow("graph query of the assistant") << "graph query";
    QTest::newRow("force layout, changes kept") << "force layout";
}

// The script's end comes while the task's progress window lets events through: the tab is
// reloaded only once the task is over, with the question when the task changed the tab.
void TestTabsUnderTasks::scriptEndsWhileATaskHoldsItsTab()
{
    QFETCH(QString, task);
    QVERIFY2(!realPython().isEmpty(), "python3 is needed (scripts/setup.sh installs it)");
    const bool query = task == QLatin1String("graph query");
    // A chain the graph query walks in a few steps.
    TaskBench b(query ? 2500 : 2);
    ComponentsFolder components;
    const QString folder = components.add(QStringLiteral("Cat"), QStringLiteral("comp"), "{}", kWaitingScript);
    ComponentUtils::setConfig(QJsonObject{{QStringLiteral("kalvio"),
                                           QJsonObject{{QStringLiteral("python_components_dir"), components.root()},
                                                       {QStringLiteral("python_interpreter"), realPython()}}}});
    b.window.rebuildScriptComponentsMenu();
    TabContext *tab = b.tab();
    b.select(QStringLiteral("n0"));
    componentEntry(b.window, QStringLiteral("Cat"), QStringLiteral("comp"))->trigger();
    ScriptRunWindow *run = newestRun(b.window);
    QVERIFY(run);
    QTRY_VERIFY_WITH_TIMEOUT(!recorded(folder, QStringLiteral("started.json")).isNull(), kScriptTimeoutMs);

    const QJsonObject graphQuery = QJsonDocument::fromJson(R"({"kind":"graph_query","operation":"neighbors",
        "node_ids":["n0"],"depth":100000,"max_nodes":100000})").object();
    const QString expected =
        aiToolResultText(QStringLiteral("graph_query"), b.window.buildSubGraphJson(tab, {QStringLiteral("n0")}, 100000, 100000));
    const QString csv = nodesCsv(b.dir.path(), 3000);
    const Graph saved = tab->graph;
    bool reloadedDuringTask = true;
    const bool shown = duringTask(
        b.window,
        [&] {
            if (task == QLatin1String("import")) {
                b.answers.fileAnswer = csv;
                menuEntry(b.window, QStringLiteral("&Fichier>Import>Importer &Nœuds CSV…"))->trigger();
            } else if (query) {
                b.window.handleGraphQueryFromAi(tab, graphQuery);
            } else {
                tab->scene->clearSelection(); // the whole graph
                b.window.layoutForceDirected();
            }
        },
        [&] {
            go(folder, 1);
            QTRY_VERIFY_WITH_TIMEOUT(runEnded(run), kScriptTimeoutMs);
            QTest::qWait(300); // a reload kept waiting is tried again meanwhile
            reloadedDuringTask = tab->graph.nodes.contains(QStringLiteral("S"));
        });
    QVERIFY(shown);
    QVERIFY(!reloadedDuringTask);
    const QString question = QStringLiteral("Recharger le projet depuis la base");

    if (query) {
        // The walk saw the graph it started on; the unchanged tab is then reloaded without a word.
        QVERIFY(messageInput(b.chat())->toPlainText() == expected); // not QCOMPARE: a megabyte
        QTRY_VERIFY_WITH_TIMEOUT(tab->graph.nodes.contains(QStringLiteral("S")), 5000);
        QVERIFY(!b.boxTexts.join(QLatin1Char('|')).contains(question));
        return;
    }
    // The task changed the tab: the reload asks first, and the analyst keeps the tab.
    QTRY_VERIFY_WITH_TIMEOUT(b.boxTexts.join(QLatin1Char('|')).contains(question), 5000);
    QVERIFY(b.window.statusBar()->currentMessage().contains(QStringLiteral("écrasera")));
    QVERIFY(!tab->graph.nodes.contains(QStringLiteral("S")));
    QVERIFY(MainWindow::hasUnsavedChanges(tab));
    if (task == QLatin1String("import")) {
        QCOMPARE(tab->graph.nodes.size(), 3000 + saved.nodes.size());
        for (int i = 0; i < 3000; ++i)
            QVERIFY2(tab->graph.nodes.contains(QStringLiteral("imp%1").arg(i)), qPrintable(QString::number(i)));
    } else {
        QCOMPARE(sortedIds(tab->graph), sortedIds(saved));
        // The layout's positions stay.
        QVERIFY(tab->graph.nodes.value(QStringLiteral("n0")).pos != saved.nodes.value(QStringLiteral("n0")).pos);
    }
}

void TestTabsUnderTasks::changeMadeWhileTheTabChangesProject_data()
{
    QTest::addColumn<bool>("rest");
    QTest::addColumn<QString>("move");
    QTest::newRow("REST change during the load of another project in place") << true << "load";
    QTest::newRow("REST change during \"Enregistrer sous\"") << true << "save as";
    QTest::newRow("reply during the load of another project in place") << false << "load";
    QTest::newRow("\"Ouvrir ici\" of another project before the reply") << false << "open here";
}

// A change made in "alpha" (written there by the API, or proposed for the question asked on it)
// reaches neither the tab that now shows "beta" or "alpha2", nor that file.
void TestTabsUnderTasks::changeMadeWhileTheTabChangesProject()
{
    QFETCH(bool, rest);
    QFETCH(QString, move);
    TaskBench b;
    TabContext *tab = b.tab();
    if (rest) {
        b.startApi();
        QVERIFY(b.window.apiServer() && b.window.apiServer()->isListening());
    } else {
        b.select(QStringLiteral("n1"));
        b.askWithDelayedReply(400);
    }
    const QString alpha2 = QDir(b.dir.path()).filePath(QStringLiteral("alpha2/alpha2.kalvio.db"));
    const auto change = [&] {
        if (rest)
            QCOMPARE(b.call("PUT", QStringLiteral("/api/node?db=alpha&id=n1"), R"({"label":"changé"})").status, 200);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!b.chat().isBusy(), 10000);
    };
    if (move == QLatin1String("open here")) {
        // The question went on "alpha"; "beta" is opened in its place before the reply comes.
        b.answers.fileAnswer = b.beta;
        b.choice = QStringLiteral("Ouvrir ici");
        b.window.openProject();
        change();
    } else if (move == QLatin1String("load")) {
        QVERIFY(duringTask(b.window, [&] { b.window.openInvestigationIntoTab(tab, b.beta); }, change));
    } else {
        b.answers.saveFileAnswer = QDir(b.dir.path()).filePath(QStringLiteral("alpha2.kalvio.db"));
        QVERIFY(duringTask(b.window, [&] { b.window.saveProjectAs(); }, change));
    }
    QCOMPARE(tab->dbPath, move == QLatin1String("save as") ? alpha2 : b.beta);
    if (rest)
        QTest::qWait(600); // a change kept waiting by the task is tried again meanwhile
    else
        QTRY_COMPARE(bubbleTexts(b.chat()).last(), kOtherProjectNotice);

    QVERIFY(!b.hasProposal(tab->graph));
    b.window.saveProject();
    QVERIFY(!MainWindow::hasUnsavedChanges(tab));
    QVERIFY(!b.hasProposal(loadTestProject(tab->dbPath)));
    // The API wrote its change into "alpha" alone; the reply was applied nowhere, and the chat says so.
    QCOMPARE(loadTestProject(b.alpha).nodes.value(QStringLiteral("n1")).label, rest ? QStringLiteral("changé") : QStringLiteral("a1"));
    if (!rest) {
        QCOMPARE(b.offered, 0);
        QCOMPARE(bubbleTexts(b.chat()).last(), kOtherProjectNotice);
        QVERIFY(!loadTestProject(b.alpha).nodes.contains(QStringLiteral("ia")));
    }
}

void TestTabsUnderTasks::replyAcceptedWhileATaskHoldsTheTab_data()
{
    QTest::addColumn<QString>("task");
    QTest::newRow("Enregistrer sous") << "save as";
    QTest::newRow("Recharger") << "reload";
    QTest::newRow("CSV import") << "import";
    QTest::newRow("force layout") << "force layout";
}

// The reply comes while the task's progress window lets events through: its changes are offered
// once the task is over (the graph is never changed in the middle of it) and applied then, unless
// the tab now shows another file ("Enregistrer sous"). The saved file then equals the tab.
void TestTabsUnderTasks::replyAcceptedWhileATaskHoldsTheTab()
{
    QFETCH(QString, task);
    TaskBench b;
    TabContext *tab = b.tab();
    const QString csv = nodesCsv(b.dir.path(), 3000);
    b.select(QStringLiteral("n1"));
    b.askWithDelayedReply(400);
    QVERIFY(duringTask(
        b.window,
        [&] {
            if (task == QLatin1String("save as")) {
                b.answers.saveFileAnswer = QDir(b.dir.path()).filePath(QStringLiteral("alpha2.kalvio.db"));
                b.window.saveProjectAs();
            } else if (task == QLatin1String("reload")) {
                b.window.reloadCurrentTab();
            } else if (task == QLatin1String("import")) {
                b.answers.fileAnswer = csv;
                menuEntry(b.window, QStringLiteral("&Fichier>Import>Importer &Nœuds CSV…"))->trigger();
            } else {
                b.window.layoutForceDirected();
            }
        },
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!b.chat().isBusy(), 10000); }));

    if (task == QLatin1String("save as")) {
        QTRY_COMPARE(bubbleTexts(b.chat()).last(), kOtherProjectNotice);
        QCOMPARE(b.offered, 0);
        QVERIFY(!b.hasProposal(tab->graph));
        QVERIFY(!MainWindow::hasUnsavedChanges(tab));
    } else {
        QTRY_COMPARE(b.offered, 1);
        QCOMPARE(b.offeredDuringTask, 0);
        QCOMPARE(tab->graph.nodes.value(QStringLiteral("n1")).label, QStringLiteral("changé"));
        QVERIFY(tab->graph.nodes.contains(QStringLiteral("ia")));
        QVERIFY(tab->scene->nodeItem(QStringLiteral("ia")));
        QVERIFY(MainWindow::hasUnsavedChanges(tab));
        QVERIFY(!b.hasProposal(loadTestProject(tab->dbPath)));
        if (task == QLatin1String("import"))
            QCOMPARE(tab->graph.nodes.size(), 3000 + 3);
        b.window.saveProject();
    }
    const Graph stored = loadTestProject(tab->dbPath);
    QCOMPARE(sortedIds(stored), sortedIds(tab->graph));
    for (const Node &n : std::as_const(tab->graph.nodes))
        QCOMPARE(stored.nodes.value(n.id).label, n.label);
}

void TestTabsUnderTasks::restChangeHeldDuringTheNodeEditor_data()
{
    QTest::addColumn<QString>("opener");
    QTest::newRow("double click on the node") << "canvas";
    QTest::newRow("\"Éditer un nœud…\"") << "menu";
    QTest::newRow("node list") << "list";
}

// A REST change of n1's label and type arrives while the analyst edits n1 and is held until the
// editor closes; the analyst then changed the label only: the label is the analyst's, the type the
// API's, in the tab and once saved.
void TestTabsUnderTasks::restChangeHeldDuringTheNodeEditor()
{
    QFETCH(QString, opener);
    TaskBench b;
    b.startApi();
    TabContext *tab = b.tab();
    bool heldWhileOpen = false;
    int putStatus = 0;
    b.otherDialog = [&](QDialog *d) {
        d->setModal(true);
        d->show();
        if (!QTest::qWaitFor([d] { return QApplication::activeModalWidget() == d; }))
            return int(QDialog::Rejected);
        putStatus = b.call("PUT", QStringLiteral("/api/node?db=alpha&id=n1"), R"({"label":"api","type":"API"})").status;
        QTest::qWait(400);
        heldWhileOpen = tab->graph.nodes.value(QStringLiteral("n1")).label == QLatin1String("a1");
        namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("analyste"));
        pressButton(d, QDialogButtonBox::Ok);
        return d->result();
    };
    b.select(QStringLiteral("n1"));
    if (opener == QLatin1String("canvas")) {
        doubleClickScene(*tab->scene, tab->scene->nodeItem(QStringLiteral("n1"))->scenePos());
    } else if (opener == QLatin1String("menu")) {
        b.window.editSelectedNode();
    } else {
        auto *table = b.window.openNodesList(tab)->findChild<QTableWidget *>();
        const QList<QTableWidgetItem *> found = table->findItems(QStringLiteral("n1"), Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        emit table->cellDoubleClicked(found.first()->row(), found.first()->column());
    }
    QCOMPARE(putStatus, 200);
    QVERIFY(heldWhileOpen);
    QTest::qWait(400); // nothing held is left to come after the edit
    const Node n1 = tab->graph.nodes.value(QStringLiteral("n1"));
    QCOMPARE(n1.label, QStringLiteral("analyste"));
    QCOMPARE(n1.type, QStringLiteral("API"));
    QTRY_COMPARE(tab->scene->nodeItem(QStringLiteral("n1"))->node().type, QStringLiteral("API"));
    QCOMPARE(tab->scene->nodeItem(QStringLiteral("n1"))->node().label, QStringLiteral("analyste"));
    b.window.saveProject();
    const Node stored = loadTestProject(b.alpha).nodes.value(QStringLiteral("n1"));
    QCOMPARE(stored.label, QStringLiteral("analyste"));
    QCOMPARE(stored.type, QStringLiteral("API"));
}

KALVIO_TEST(TestTabsUnderTasks)
#include "tst_tabsundertasks.moc"
