/*
 * Tests the main window's threat-intelligence commands against a fake HTTP server that stands in
 * for VirusTotal, Have I Been Pwned and Ransomware.live. The ThreatWindow fixture builds a tab
 * with one node per input kind, answers every options dialog and records message-box texts. Each
 * test calls a window slot, then checks the dialog titles, the request paths the server saw, the
 * run log, the rebuilt scene items and the status bar. The last test closes the tab in the middle
 * of a request to check that closing waits for the run.
 */
#include "mainwindowfixtures.h"

#include "common/fakehttpserver.h"
#include "common/runrecorder.h"
#include "common/scopedserviceurl.h"
#include "common/testregistry.h"

#include "components/componentprogressdialog.h"

#include <QAbstractButton>
#include <QTest>

namespace {

// A window whose current tab holds one node of each kind the threat-intelligence components
// take; their options dialogs are accepted as they open, message boxes recorded.
struct ThreatWindow
{
    // Declared before the window, so the server and the three service URLs exist before the window
    // is built and are destroyed after it.
    FakeHttpServer server;
    ScopedServiceUrl virusTotal{Service::VirusTotal, server.baseUrl()};
    ScopedServiceUrl breaches{Service::HaveIBeenPwned, server.baseUrl()};
    ScopedServiceUrl groups{Service::RansomwareLive, server.baseUrl()};
    // Its onExec hook, set in the constructor, decides the result of every dialog the window
    // executes.
    DialogAnswers answers;
    RunRecorder recorded;
    MainWindow window;
    TabContext *tab = nullptr;
    QStringList dialogTitles;
    QStringList boxTexts;

    ThreatWindow()
    {
        tab = window.currentTab();
        // Each node's id becomes its lowercased type, so "DOMAINE" gives the id "domaine"; the
        // tests later select and look up nodes by these ids.
        const QList<std::pair<const char *, const char *>> nodes{
            {"URL", "http://a"}, {"IP", "10.0.0.1"}, {"DOMAINE", "site.org"},
            {"FICHIER", "0123456789abcdef0123456789abcdef"}};
        // Spaces the nodes 100 apart on the x axis: 0, 100, 200, 300.
        int x = 0;
        for (const auto &[type, label] : nodes) {
            Node n = makeNode(QString::fromLatin1(type).toLower(), QPointF(x, 0));
            x += 100;
            // makeNode was given the lowercase id, so the upper-case type is set again here.
            n.type = QLatin1String(type);
            n.label = QLatin1String(label);
            addNode(tab->graph, n);
        }
        // Builds scene items for the new nodes; select() needs nodeItem to find them.
        window.connectSceneItems(tab);
        // Any path without its own answer gets this reputation JSON.
        server.setFallback(FakeHttpResponse::json(R"({"data":{"attributes":{"reputation":2}}})"));
        answers.onExec = [this](QDialog *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d)) {
                boxTexts.append(box->text());
                // A tab closed after a run has unsaved changes: they are let go.
                if (QAbstractButton *discard = box->button(QMessageBox::Discard)) {
                    discard->click();
                    // Returns the result the Discard click left on the box, not Ok.
                    return box->result();
                }
                return int(QMessageBox::Ok);
            }
            // Only dialogs that are not message boxes are recorded by title and accepted.
            dialogTitles.append(d->windowTitle());
            return int(QDialog::Accepted);
        };
    }

    void select(const QString &id) { tab->scene->nodeItem(id)->setSelected(true); }
    QString status() { return window.statusBar()->currentMessage(); }
};

} // namespace

// Data-driven tests call each command through a WindowSlot member pointer.
class TestThreatIntelCommands : public QObject
{
    Q_OBJECT

private slots:
    // Each slot runs its component on the selected node, rebuilds the tab's items and says so.
    void launch_data()
    {
        QTest::addColumn<WindowSlot>("slot");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        // The path column is the request each slot must send for its node's label.
        QTest::newRow("ip") << WindowSlot(&MainWindow::openComponentIpVirusTotal) << "ip" << "VirusTotal — IP"
                            << "/api/v3/ip_addresses/10.0.0.1";
        QTest::newRow("domain") << WindowSlot(&MainWindow::openComponentDomainVirusTotal) << "domaine"
                                << "VirusTotal — Domaine" << "/api/v3/domains/site.org";
        QTest::newRow("file") << WindowSlot(&MainWindow::openComponentFileVirusTotal) << "fichier"
                              << "VirusTotal — Fichier (hash)" << "/api/v3/files/0123456789abcdef0123456789abcdef";
        QTest::newRow("url") << WindowSlot(&MainWindow::openComponentUrlVirusTotal) << "url" << "VirusTotal — URL"
                             << "/api/v3/urls/aHR0cDovL2E";
    }

    void launch()
    {
        QFETCH(WindowSlot, slot);
        QFETCH(QString, node);
        QFETCH(QString, title);
        QFETCH(QString, path);
        ThreatWindow w;
        (w.window.*slot)();
        QCOMPARE(w.status(), QStringLiteral("Aucun nœud sélectionné"));
        QVERIFY(w.dialogTitles.isEmpty());

        w.select(node);
        // This node is added to the graph with no scene item; seeing its item after the run proves
        // that the run rebuilt the tab's items.
        addNode(w.tab->graph, makeNode(QStringLiteral("late")));
        (w.window.*slot)();
        QCOMPARE(w.dialogTitles, QStringList{title});
        QCOMPARE(w.server.paths(), QStringList{path});
        // The run leaves exactly five attributes on the selected node.
        QCOMPARE(w.tab->graph.nodes.value(node).attrs.size(), 5);
        QVERIFY(w.tab->scene->nodeItem(QStringLiteral("late")));
        QCOMPARE(w.status(), QStringLiteral("Recherche de transactions terminée"));
    }

    // The sample download, breach lookup and group description: each runs on the selected
    // node, rebuilds the items and says so, in the same words whether the node failed or not.
    void launchOthers_data()
    {
        QTest::addColumn<WindowSlot>("slot");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::newRow("sample") << WindowSlot(&MainWindow::openComponentFileVirusTotalDownload)
                                << "VirusTotal — Télécharger le sample" << "/api/v3/intelligence/zip_files"
                                << "[KO] 0123456789abcdef0123456789abcdef — ";
        QTest::newRow("breaches") << WindowSlot(&MainWindow::openComponentEmailBreachesHIBP)
                                  << "Have I Been Pwned — Options" << "/api/v3/breachedaccount/a%40b.org"
                                  << "[OK] a@b.org → 0 breach";
        QTest::newRow("group") << WindowSlot(&MainWindow::openComponentRansomwareLiveDescriptionMoa)
                               << "Ransomware.live — Intrusion set / MOA" << "/v2/group/akira"
                               << "[OK] Akira → desc:12 chars, DLS:1";
    }

    void launchOthers()
    {
        QFETCH(WindowSlot, slot);
        QFETCH(QString, title);
        QFETCH(QString, path);
        QFETCH(QString, line);
        ThreatWindow w;
        // The breach lookup gets a 404, and its row still expects an [OK] line with 0 breach.
        w.server.answer(QStringLiteral("/api/v3/breachedaccount/a%40b.org"), FakeHttpResponse::json("{}", 404));
        w.server.answer(QStringLiteral("/v2/group/akira"),
                        FakeHttpResponse::json(R"({"name":"akira","description":"Groupe actif",)"
                                               R"("locations":[{"fqdn":"a.onion","available":true}],"ttps":[],"tools":[]})"));
        // The file node gets an email and a MOA attribute for the breach and group commands to
        // read; its items are then rebuilt before it is selected.
        Node &file = w.tab->graph.nodes[QStringLiteral("fichier")];
        file.attrs.append({QStringLiteral("e"), QStringLiteral("email"), QStringLiteral("a@b.org")});
        file.attrs.append({QStringLiteral("m"), QStringLiteral("MOA"), QStringLiteral("Akira")});
        w.window.connectSceneItems(w.tab);
        w.select(QStringLiteral("fichier"));
        addNode(w.tab->graph, makeNode(QStringLiteral("late")));
        (w.window.*slot)();
        QCOMPARE(w.dialogTitles, QStringList{title});
        // Only the first request is checked, since a run may send more after it.
        QCOMPARE(w.server.paths().value(0), path);
        // Only the last log line's prefix is compared; on failure the whole log, joined with '|',
        // is shown.
        QVERIFY2(!w.recorded.log.isEmpty() && w.recorded.log.last().startsWith(line),
                 qPrintable(w.recorded.log.join(u'|')));
        QVERIFY(w.tab->scene->nodeItem(QStringLiteral("late")));
        QCOMPARE(w.status(), QStringLiteral("Recherche de transactions terminée"));
    }

    // During a request the node is deleted and the tab is closed: the run is cancelled, the
    // tab stays until it has returned, nothing is written, then the tab closes.
    void tabHeldDuringTheRun()
    {
        ThreatWindow w;
        // A second tab is opened so that closing w.tab does not remove the last tab; the index is
        // then set back to w.tab.
        w.window.createTab(QStringLiteral("autre"));
        w.window.tabWidget()->setCurrentIndex(w.window.tabIndexOf(w.tab));
        int tabsDuring = 0;
        // Runs while the request is in flight: it deletes the selected node and asks for its tab
        // to close.
        w.server.onRequest = [&w, &tabsDuring](const FakeHttpRequest &) {
            w.window.deleteNodesByIds({QStringLiteral("ip")});
            w.window.closeTab(w.window.tabIndexOf(w.tab));
            tabsDuring = w.window.tabWidget()->count();
        };
        w.select(QStringLiteral("ip"));
        w.window.openComponentIpVirusTotal();
        // Both tabs were still open during the request, so the close waited for the run.
        QCOMPARE(tabsDuring, 2);
        // Asked about the changes only after the run; let go, the tab is gone.
        QCOMPARE(w.boxTexts.size(), 1);
        QVERIFY(w.boxTexts.first().contains(QStringLiteral("modifications non enregistrées")));
        // Only the other tab is left (w.tab is gone with its tab).
        QCOMPARE(w.window.tabWidget()->count(), 1);
        QCOMPARE(w.window.tabWidget()->tabText(0), QStringLiteral("autre"));
        // The tab is gone, so the pointer is cleared and is not used again.
        w.tab = nullptr;
    }
};

KALVIO_TEST(TestThreatIntelCommands)
#include "tst_threatintelcommands.moc"
