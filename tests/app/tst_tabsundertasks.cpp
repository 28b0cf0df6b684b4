#include "app/taskbench.h"

#include "common/testregistry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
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
    void restWritesRacingASaveAs_data();
    void restWritesRacingASaveAs();
    void replyDuringASaveAs_data();
    void replyDuringASaveAs();
    void restChangeHeldDuringTheNodeEditor_data();
    void restChangeHeldDuringTheNodeEditor();
    void apiAnswersWhileASaveSaysSomething_data();
    void apiAnswersWhileASaveSaysSomething();
    void readsOfTheLeftFileDuringASaveAs();
    void restChangeCarriedOverByASaveAs();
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
    QTest::newRow("reply during the load of another project in place") << false << "load";
    QTest::newRow("\"Ouvrir ici\" of another project before the reply") << false << "open here";
}

// A change made in "alpha" (written there by the API, or proposed for the question asked on it)
// reaches neither the tab that now shows "beta", nor that file. ("Enregistrer sous" keeps the
// tab's project: restWritesRacingASaveAs, replyDuringASaveAs.)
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
    } else {
        QVERIFY(duringTask(b.window, [&] { b.window.openInvestigationIntoTab(tab, b.beta); }, change));
    }
    QCOMPARE(tab->dbPath, b.beta);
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
// once the task is over (the graph is never changed in the middle of it) and applied then; after
// "Enregistrer sous" the tab holds the same graph in its new file. The saved file then equals the
// tab.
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

    QTRY_COMPARE(b.offered, 1);
    QCOMPARE(b.offeredDuringTask, 0);
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("n1")).label, QStringLiteral("changé"));
    QVERIFY(tab->graph.nodes.contains(QStringLiteral("ia")));
    QVERIFY(tab->scene->nodeItem(QStringLiteral("ia")));
    QVERIFY(MainWindow::hasUnsavedChanges(tab));
    QVERIFY(!b.hasProposal(loadTestProject(tab->dbPath)));
    QVERIFY(!bubbleTexts(b.chat()).contains(kOtherProjectNotice));
    if (task == QLatin1String("import"))
        QCOMPARE(tab->graph.nodes.size(), 3000 + 3);
    if (task == QLatin1String("save as"))
        QCOMPARE(tab->dbPath, QDir(b.dir.path()).filePath(QStringLiteral("alpha2/alpha2.kalvio.db")));
    b.window.saveProject();
    const Graph stored = loadTestProject(tab->dbPath);
    QCOMPARE(sortedIds(stored), sortedIds(tab->graph));
    for (const Node &n : std::as_const(tab->graph.nodes))
        QCOMPARE(stored.nodes.value(n.id).label, n.label);
}

void TestTabsUnderTasks::restWritesRacingASaveAs_data()
{
    QTest::addColumn<int>("nodes");
    QTest::newRow("small project") << 6;
    // Enough items for their rebuild, once the save has landed what came, to let events through
    // (as 100,000 nodes do after the progress window's delay).
    QTest::newRow("items rebuilt before the save") << 4500;
}

// Four clients write into the tab's project without pause, each renaming its own node, adding a
// node and deleting it again, while the analyst saves the project as another file three times;
// each save lets events through, so that requests come while it works. Every save as goes
// through; every write answered 2xx is in the tab and in the last file after the next save
// (nothing stays behind in a file the tab left); the others, made to a file the tab was leaving,
// are answered 404 and written nowhere.
void TestTabsUnderTasks::restWritesRacingASaveAs()
{
    QFETCH(int, nodes);
    TaskBench b(nodes);
    b.startApi();
    TabContext *tab = b.tab();
    struct Write
    {
        QByteArray method;
        QString project;
        QString id;
        QString label;
        int status = 0;
    };
    QList<Write> writes;
    QString project = QStringLiteral("alpha");
    QNetworkAccessManager manager;
    bool writing = true;
    int pending = 0;
    std::function<void(int, int)> send = [&](int client, int step) {
        if (!writing)
            return;
        Write w;
        w.project = project;
        w.label = QStringLiteral("c%1-%2").arg(client).arg(step);
        // The node this client made last, while it stands.
        QString made;
        for (auto it = writes.crbegin(); it != writes.crend(); ++it) {
            if (it->label.startsWith(QStringLiteral("c%1-").arg(client)) && it->method == "POST") {
                made = it->status == 201 ? it->id : QString();
                break;
            }
        }
        QString target;
        QByteArray body;
        if (step % 3 == 0) {
            w.method = "PUT";
            w.id = QStringLiteral("n%1").arg(client);
            target = QStringLiteral("/api/node?db=%1&id=%2").arg(project, w.id);
            body = QStringLiteral(R"({"label":"%1"})").arg(w.label).toUtf8();
        } else if (step % 3 == 1 || made.isEmpty()) {
            w.method = "POST";
            target = QStringLiteral("/api/node?db=%1").arg(project);
            body = QStringLiteral(R"({"label":"%1"})").arg(w.label).toUtf8();
        } else {
            w.method = "DELETE";
            w.id = made;
            target = QStringLiteral("/api/node?db=%1&id=%2").arg(project, made);
        }
        const qsizetype index = writes.size();
        writes.append(w);
        QNetworkReply *reply = sendApiRequest(manager, b.port, w.method, target, b.adminKey, body);
        ++pending;
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, index, client, step] {
            const HttpReply answer = apiReplyOf(reply);
            writes[index].status = answer.status;
            if (writes[index].method == "POST")
                writes[index].id = answer.json().value(QLatin1String("id")).toString();
            reply->deleteLater();
            --pending;
            send(client, step + 1);
        });
    };
    const auto answered = [&] {
        return std::count_if(writes.cbegin(), writes.cend(), [](const Write &w) { return w.status != 0; });
    };
    for (int client = 0; client < 4; ++client)
        send(client, 0);
    for (int round = 1; round <= 3; ++round) {
        const qsizetype before = answered();
        QTRY_VERIFY_WITH_TIMEOUT(answered() >= before + 12, 20000);
        const QString name = QStringLiteral("moved%1").arg(round);
        b.answers.saveFileAnswer = QDir(b.dir.path()).filePath(name + QStringLiteral(".kalvio.db"));
        // The save's progress window lets the requests in while it works.
        QVERIFY(duringTask(b.window, [&] { b.window.saveProjectAs(); }, [] { QTest::qWait(150); }));
        QVERIFY2(b.boxTexts.filter(QStringLiteral("Enregistrez de nouveau")).isEmpty(),
                 qPrintable(b.boxTexts.join(QLatin1Char('|'))));
        QCOMPARE(tab->dbPath, QDir(b.dir.path()).filePath(name + QLatin1Char('/') + name + QStringLiteral(".kalvio.db")));
        project = name;
    }
    writing = false;
    QTRY_COMPARE_WITH_TIMEOUT(pending, 0, 20000);
    QTRY_VERIFY(outsideSettled(b.window));
    b.window.saveProject();
    const Graph stored = loadTestProject(tab->dbPath);
    QCOMPARE(sortedIds(stored), sortedIds(tab->graph));

    // What each acknowledged write left, in the order each client made them.
    QHash<QString, QString> labels;
    QSet<QString> made;
    QSet<QString> deleted;
    int refused = 0;
    for (const Write &w : std::as_const(writes)) {
        QVERIFY2(w.status == 200 || w.status == 201 || w.status == 404,
                 qPrintable(QStringLiteral("%1 %2 on %3: %4").arg(QString::fromLatin1(w.method), w.label, w.project).arg(w.status)));
        if (w.status == 404) {
            ++refused;
            continue;
        }
        if (w.method == "PUT")
            labels.insert(w.id, w.label);
        else if (w.method == "POST")
            made.insert(w.id);
        else
            deleted.insert(w.id);
    }
    QVERIFY(refused > 0);
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        QCOMPARE(tab->graph.nodes.value(it.key()).label, it.value());
        QCOMPARE(stored.nodes.value(it.key()).label, it.value());
    }
    for (const QString &id : std::as_const(made)) {
        QCOMPARE(tab->graph.nodes.contains(id), !deleted.contains(id));
        QCOMPARE(stored.nodes.contains(id), !deleted.contains(id));
    }
    // A refused write is in no file: nor in the ones the tab left.
    QStringList files{b.alpha};
    for (int round = 1; round <= 3; ++round)
        files << QDir(b.dir.path()).filePath(QStringLiteral("moved%1/moved%1.kalvio.db").arg(round));
    for (const QString &file : std::as_const(files)) {
        const Graph g = loadTestProject(file);
        for (const Write &w : std::as_const(writes)) {
            if (w.status != 404 || w.method == "DELETE")
                continue;
            for (const Node &n : g.nodes)
                QVERIFY2(n.label != w.label, qPrintable(w.label + QStringLiteral(" in ") + file));
        }
    }
}

void TestTabsUnderTasks::replyDuringASaveAs_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("saved");
    QTest::newRow("reply while the chooser is open") << "chooser" << true;
    QTest::newRow("reply after the save as") << "after" << true;
    QTest::newRow("unsaved tab, reply after the save as") << "after" << false;
}

// The analyst asks on the tab, then chooses "Enregistrer sous": the reply comes while the file
// chooser is open, or once the tab is on its new file. The tab holds the same graph: the proposed
// changes are offered after the save as and applied, and the next save keeps them.
void TestTabsUnderTasks::replyDuringASaveAs()
{
    QFETCH(QString, when);
    QFETCH(bool, saved);
    TaskBench b;
    if (!saved) {
        b.window.addNewTab();
        b.fill(2);
    }
    TabContext *tab = b.tab();
    b.select(QStringLiteral("n1"));
    const QString path = QDir(b.dir.path()).filePath(QStringLiteral("alpha2.kalvio.db"));
    bool repliedInChooser = false;
    int offeredInChooser = -1;
    DialogSeam::setSaveFileHook([&](QWidget *, const QString &, const QString &, const QString &) {
        if (when == QLatin1String("chooser")) {
            repliedInChooser = QTest::qWaitFor([&] { return !b.chat().isBusy(); }, 10000);
            QTest::qWait(400); // the queue's timer runs meanwhile
            offeredInChooser = b.offered;
        }
        return path;
    });
    b.askWithDelayedReply(when == QLatin1String("chooser") ? 0 : 1000);
    b.window.saveProjectAs();
    QCOMPARE(tab->dbPath, QDir(b.dir.path()).filePath(QStringLiteral("alpha2/alpha2.kalvio.db")));
    if (when == QLatin1String("chooser")) {
        QVERIFY(repliedInChooser);
        QCOMPARE(offeredInChooser, 0);
    } else {
        QVERIFY(b.chat().isBusy());
    }
    QTRY_COMPARE_WITH_TIMEOUT(b.offered, 1, 10000);
    QTRY_VERIFY(outsideSettled(b.window));
    QVERIFY(!bubbleTexts(b.chat()).contains(kOtherProjectNotice));
    QCOMPARE(tab->graph.nodes.value(QStringLiteral("n1")).label, QStringLiteral("changé"));
    QVERIFY(tab->scene->nodeItem(QStringLiteral("ia")));
    b.window.saveProject();
    QVERIFY(b.hasProposal(loadTestProject(tab->dbPath)));
    QCOMPARE(sortedIds(loadTestProject(tab->dbPath)), sortedIds(tab->graph));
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

void TestTabsUnderTasks::apiAnswersWhileASaveSaysSomething_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::newRow("Enregistrer") << false;
    QTest::newRow("Enregistrer sous") << true;
}

// A media of the tab lacks its file: the save says so in a box, which the analyst leaves open.
// Meanwhile the API answers: the other open project, and the saved one (its writes included)
// under the name it now has.
void TestTabsUnderTasks::apiAnswersWhileASaveSaysSomething()
{
    QFETCH(bool, saveAs);
    TaskBench b;
    b.startApi();
    TabContext *tab = b.tab();
    Media lost;
    lost.name = QStringLiteral("preuve");
    lost.file = QDir(b.dir.path()).filePath(QStringLiteral("absente.png"));
    tab->graph.nodes[QStringLiteral("n0")].medias.append(lost);
    b.window.markTabChanged(tab);
    b.window.addNewTab();
    TabContext *other = b.window.currentTab();
    QVERIFY(b.window.openInvestigationIntoTab(other, b.beta));
    b.window.tabWidget()->setCurrentWidget(tab->view);
    const QString saved = saveAs ? QStringLiteral("alpha2") : QStringLiteral("alpha");
    b.answers.saveFileAnswer = QDir(b.dir.path()).filePath(QStringLiteral("alpha2.kalvio.db"));

    QStringList duringBox;
    bool tabSavedDuringBox = false;
    const auto answer = b.onConfirm;
    b.onConfirm = [&](QDialog *d) {
        auto *box = qobject_cast<QMessageBox *>(d);
        if (box && box->text().startsWith(QStringLiteral("Projet enregistré.")) && duringBox.isEmpty()) {
            tabSavedDuringBox = !MainWindow::hasUnsavedChanges(tab);
            // The saved project's write first: had it to wait, the others would wait behind it.
            QNetworkAccessManager manager;
            const QString written = QStringLiteral("/api/node?db=%1&id=n0").arg(saved);
            QNetworkReply *write = sendApiRequest(manager, b.port, "PUT", written, b.adminKey, R"({"label":"pendant la boîte"})");
            // Within three seconds each, the box still open.
            const auto status = [&](const QByteArray &method, const QString &target, const QByteArray &body = {}) {
                duringBox << QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(method), target)
                                 .arg(apiCall(b.port, method, target, b.adminKey, body, 3000).status);
            };
            status("GET", QStringLiteral("/api/node?db=beta&id=n1"));
            status("PUT", QStringLiteral("/api/node?db=beta&id=n1"), R"({"label":"bêta"})");
            status("GET", QStringLiteral("/api/node?db=%1&id=n1").arg(saved));
            const bool answered = QTest::qWaitFor([write] { return write->isFinished(); }, 3000);
            duringBox << QStringLiteral("PUT %1: %2").arg(written).arg(answered ? apiReplyOf(write).status : 0);
            delete write;
        }
        return answer(d);
    };
    if (saveAs)
        b.window.saveProjectAs();
    else
        b.window.saveProject();
    QCOMPARE(duringBox, (QStringList{QStringLiteral("GET /api/node?db=beta&id=n1: 200"),
                                     QStringLiteral("PUT /api/node?db=beta&id=n1: 200"),
                                     QStringLiteral("GET /api/node?db=%1&id=n1: 200").arg(saved),
                                     QStringLiteral("PUT /api/node?db=%1&id=n0: 200").arg(saved)}));
    // The save was over before the box: the tab was saved, and its file holds the media.
    QVERIFY(tabSavedDuringBox);
    QCOMPARE(tab->dbPath, saveAs ? QDir(b.dir.path()).filePath(QStringLiteral("alpha2/alpha2.kalvio.db")) : b.alpha);
    QCOMPARE(loadTestProject(tab->dbPath).nodes.value(QStringLiteral("n0")).medias.size(), 1);
    // The write made while the box was open lands once it is closed.
    QTRY_COMPARE(tab->graph.nodes.value(QStringLiteral("n0")).label, QStringLiteral("pendant la boîte"));
    QCOMPARE(loadTestProject(tab->dbPath).nodes.value(QStringLiteral("n0")).label, QStringLiteral("pendant la boîte"));
    QTRY_COMPARE(other->graph.nodes.value(QStringLiteral("n1")).label, QStringLiteral("bêta"));
    QVERIFY(!MainWindow::hasUnsavedChanges(tab));
}

// "Enregistrer sous" of a large project: while the save runs, a read of the file it leaves is
// answered from that file, and the other project's requests are answered; a write into the file
// left waits, and finds no project once the tab has moved.
void TestTabsUnderTasks::readsOfTheLeftFileDuringASaveAs()
{
    TaskBench b(3000);
    b.startApi();
    TabContext *tab = b.tab();
    tab->graph.nodes[QStringLiteral("n1")].label = QStringLiteral("pas encore enregistré");
    b.window.markTabChanged(tab);
    b.window.addNewTab();
    TabContext *other = b.window.currentTab();
    QVERIFY(b.window.openInvestigationIntoTab(other, b.beta));
    b.window.tabWidget()->setCurrentWidget(tab->view);
    b.answers.saveFileAnswer = QDir(b.dir.path()).filePath(QStringLiteral("alpha2.kalvio.db"));

    QNetworkAccessManager manager;
    QNetworkReply *write = nullptr;
    HttpReply read;
    HttpReply list;
    HttpReply otherWrite;
    bool saving = false;
    bool writeWaited = false;
    QVERIFY(duringTask(b.window, [&] { b.window.saveProjectAs(); }, [&] {
        saving = ComponentUtils::ComponentProgressDialog::isGraphHeld(&tab->graph);
        write = sendApiRequest(manager, b.port, "PUT", QStringLiteral("/api/node?db=alpha&id=n2"), b.adminKey,
                               R"({"label":"trop tard"})");
        read = apiCall(b.port, "GET", QStringLiteral("/api/node?db=alpha&id=n1"), b.adminKey, {}, 3000);
        list = apiCall(b.port, "GET", QStringLiteral("/api/nodes?db=alpha&limit=1"), b.adminKey, {}, 3000);
        otherWrite = apiCall(b.port, "PUT", QStringLiteral("/api/node?db=beta&id=n0"), b.adminKey, R"({"label":"b"})", 3000);
        writeWaited = !write->isFinished();
    }));
    QVERIFY(saving);
    QCOMPARE(read.status, 200);
    QCOMPARE(read.json().value(QStringLiteral("node")).toObject().value(QStringLiteral("label")).toString(), QStringLiteral("a1"));
    QCOMPARE(list.status, 200);
    QCOMPARE(list.json().value(QStringLiteral("total")).toInt(), 3000);
    QCOMPARE(otherWrite.status, 200);
    QVERIFY(writeWaited);
    QTRY_VERIFY(write->isFinished());
    QCOMPARE(apiReplyOf(write).status, 404);
    delete write;
    QCOMPARE(tab->dbPath, QDir(b.dir.path()).filePath(QStringLiteral("alpha2/alpha2.kalvio.db")));
    QCOMPARE(loadTestProject(b.alpha).nodes.value(QStringLiteral("n2")).label, QStringLiteral("a2"));
    QCOMPARE(loadTestProject(tab->dbPath).nodes.value(QStringLiteral("n1")).label, QStringLiteral("pas encore enregistré"));
}

// A REST write committed into "alpha" just before "Enregistrer sous" whose notice reaches the tab
// only while the save runs: it lands after the switch, and the new file lacks it: the tab is
// unsaved until saved again, which writes it.
void TestTabsUnderTasks::restChangeCarriedOverByASaveAs()
{
    TaskBench b;
    TabContext *tab = b.tab();
    QVERIFY(!MainWindow::hasUnsavedChanges(tab));
    b.answers.saveFileAnswer = QDir(b.dir.path()).filePath(QStringLiteral("alpha2.kalvio.db"));
    QVERIFY(duringTask(b.window, [&] { b.window.saveProjectAs(); }, [&] {
        b.window.applyApiChange(b.alpha, [](Graph &g) {
            g.nodes[QStringLiteral("n1")].label = QStringLiteral("par l’API");
            return true;
        });
    }));
    const QString moved = QDir(b.dir.path()).filePath(QStringLiteral("alpha2/alpha2.kalvio.db"));
    QCOMPARE(tab->dbPath, moved);
    QTRY_COMPARE(tab->graph.nodes.value(QStringLiteral("n1")).label, QStringLiteral("par l’API"));
    QCOMPARE(loadTestProject(moved).nodes.value(QStringLiteral("n1")).label, QStringLiteral("a1"));
    QVERIFY(MainWindow::hasUnsavedChanges(tab));
    b.window.saveProject();
    QCOMPARE(loadTestProject(moved).nodes.value(QStringLiteral("n1")).label, QStringLiteral("par l’API"));
    QVERIFY(!MainWindow::hasUnsavedChanges(tab));
}

KALVIO_TEST(TestTabsUnderTasks)
#include "tst_tabsundertasks.moc"
