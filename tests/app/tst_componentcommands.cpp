#include "mainwindowfixtures.h"

#include "common/fakehttpserver.h"
#include "common/runrecorder.h"
#include "common/scopedhome.h"
#include "common/scopedserviceurl.h"
#include "common/testregistry.h"

#include "components/componentprogressdialog.h"
#include "canvas/edgeitem.h"
#include "components/blockchain/evmoptionsdialog.h"
#include "components/componentoptionsdialog.h"
#include "components/network/componentopenstreetmapdialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QSpinBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// A window whose current tab holds AS nodes a1 (AS1) and a2 (AS2) and a relation between them;
// message boxes are recorded and answered, the AS options dialog is accepted or refused.
struct ComponentWindow
{
    FakeHttpServer server;
    ScopedServiceUrl serviceUrl{Service::AsLookup, server.baseUrl()};
    DialogAnswers answers;
    RunRecorder recorded;
    MainWindow window;
    TabContext *tab = nullptr;
    bool acceptOptions = true;
    QStringList boxTexts;
    QStringList dialogTitles;

    ComponentWindow()
    {
        tab = window.currentTab();
        Graph &g = tab->graph;
        for (const char *id : {"a1", "a2"}) {
            Node n = makeNode(QLatin1String(id), QPointF(id[1] == '1' ? -100 : 100, 0));
            n.type = QStringLiteral("AS");
            n.label = QLatin1String(id);
            n.attrs.append({QLatin1String(id) + QStringLiteral("-asn"), QStringLiteral("asn"),
                            QStringLiteral("AS") + QLatin1Char(id[1])});
            addNode(g, n);
        }
        addEdge(g, makeEdge(QStringLiteral("e"), QStringLiteral("a1"), QStringLiteral("a2")));
        window.connectSceneItems(tab);
        answers.onExec = [this](QDialog *d) {
            dialogTitles.append(d->windowTitle());
            if (auto *box = qobject_cast<QMessageBox *>(d)) {
                boxTexts.append(box->text());
                // A tab closed after a run has unsaved changes: they are let go.
                if (QAbstractButton *discard = box->button(QMessageBox::Discard)) {
                    discard->click();
                    return box->result();
                }
                return int(QMessageBox::Ok);
            }
            if (qobject_cast<ComponentOptionsDialog *>(d)) {
                if (auto *create = d->findChild<QCheckBox *>(QStringLiteral("createNodesCheck")))
                    create->setChecked(true);
                // The AS downstreams asked of a service of the older form ("/asn/%1/downstreams").
                auto *provider = d->findChild<QLineEdit *>(QStringLiteral("providerEdit"));
                if (provider && provider->text().contains(QLatin1String("asn-neighbours")))
                    provider->setText(server.baseUrl() + QStringLiteral("/asn/%1/downstreams"));
                return int(acceptOptions ? QDialog::Accepted : QDialog::Rejected);
            }
            if (qobject_cast<EvmOptionsDialog *>(d))
                return int(acceptOptions ? QDialog::Accepted : QDialog::Rejected);
            return int(QDialog::Accepted); // confirmations
        };
    }

    void select(const QStringList &ids)
    {
        for (const QString &id : ids)
            tab->scene->nodeItem(id)->setSelected(true);
    }

    QString status() { return window.statusBar()->currentMessage(); }
};

// One opaque 256-pixel PNG tile.
QByteArray greenTile()
{
    QImage tile(256, 256, QImage::Format_ARGB32);
    tile.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    return png;
}

// Counts the close events of the object it filters.
class CloseCounter : public QObject
{
public:
    explicit CloseCounter(int *count) : count_(count) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++*count_;
        return false;
    }

private:
    int *count_;
};

// Closes every map preview a test opened.
void closePreviews()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == QStringLiteral("OpenStreetMap — aperçu"))
            delete w;
    }
}

} // namespace

class TestComponentCommands : public QObject
{
    Q_OBJECT

private slots:
    // Without a node item selected nothing runs; otherwise the run always ends with the rebuild
    // and the slot's own text, even when its options dialog was refused.
    void launchSteps_data()
    {
        QTest::addColumn<WindowSlot>("slot");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("done");
        // Each of the three AS neighbour runs ends with its own text.
        QTest::newRow("peers") << WindowSlot(&MainWindow::openComponentAsToPeers)
                               << QStringLiteral("Pairs (peers) depuis un AS")
                               << QStringLiteral("Recherche de pairs terminée");
        QTest::newRow("downstreams") << WindowSlot(&MainWindow::openComponentAsToDownstreams)
                                     << QStringLiteral("Downstreams (fournisseurs en aval) depuis un AS")
                                     << QStringLiteral("Recherche de pairs terminée");
        QTest::newRow("upstreams") << WindowSlot(&MainWindow::openComponentAsToUpstreams)
                                   << QStringLiteral("Upstreams (fournisseurs en amont) depuis un AS")
                                   << QStringLiteral("Recherche de pairs terminée");
        QTest::newRow("dns") << WindowSlot(&MainWindow::openComponentDnsResolution) << QStringLiteral("Résolution DNS")
                             << QStringLiteral("Résolution DNS terminée");
        QTest::newRow("geolocation") << WindowSlot(&MainWindow::openComponentIpGeolocalisation)
                                     << QStringLiteral("Géolocalisation IP") << QStringLiteral("Géolocalisation IP terminée");
        QTest::newRow("ip to as") << WindowSlot(&MainWindow::openComponentIpToAs) << QStringLiteral("Recherche d'AS depuis IP")
                                  << QStringLiteral("Recherche d'AS terminée");
        QTest::newRow("as to cidr") << WindowSlot(&MainWindow::openComponentAsToCidr) << QStringLiteral("CIDR depuis un AS")
                                    << QStringLiteral("Recherche de CIDR terminée");
        QTest::newRow("cidr to as") << WindowSlot(&MainWindow::openComponentCidrToAs) << QStringLiteral("AS depuis un CIDR")
                                    << QStringLiteral("Recherche d'AS terminée");
        const QString transactions = QStringLiteral("Recherche de transactions terminée");
        QTest::newRow("EVM transactions") << WindowSlot(&MainWindow::openComponentEthToTx)
                                          << QStringLiteral("Transactions (EVM via Etherscan v2)") << transactions;
        QTest::newRow("EVM funders") << WindowSlot(&MainWindow::openComponentEthFundedBy)
                                     << QStringLiteral("Financement (EVM, multichain Etherscan v2)") << transactions;
        QTest::newRow("Solana transactions") << WindowSlot(&MainWindow::openComponentSolToTx)
                                             << QStringLiteral("Transactions (Sol)") << transactions;
    }

    void launchSteps()
    {
        QFETCH(WindowSlot, slot);
        QFETCH(QString, title);
        QFETCH(QString, done);
        ComponentWindow w;

        // Only a relation selected: no node, no dialog.
        w.tab->scene->edgeItem(QStringLiteral("e"))->setSelected(true);
        (w.window.*slot)();
        QCOMPARE(w.status(), QStringLiteral("Aucun nœud sélectionné"));
        QVERIFY(w.dialogTitles.isEmpty());

        // Refused options: the graph, changed meanwhile, is shown anyway.
        w.select({QStringLiteral("a1")});
        addNode(w.tab->graph, makeNode(QStringLiteral("late")));
        w.acceptOptions = false;
        (w.window.*slot)();
        QCOMPARE(w.dialogTitles, QStringList{title});
        QVERIFY(w.tab->scene->nodeItem(QStringLiteral("late")));
        QCOMPARE(w.status(), done);
        QVERIFY(w.server.requests().isEmpty());
    }

    // The ids go in the scene's selection order; relation items add nothing.
    void selectionOrder()
    {
        ComponentWindow w;
        w.server.setFallback(FakeHttpResponse::json(R"({"downstreams":[]})"));
        w.select({QStringLiteral("a2"), QStringLiteral("a1")});
        w.tab->scene->edgeItem(QStringLiteral("e"))->setSelected(true);
        QStringList expected;
        for (const QString &id : ComponentUtils::selectedNodeIds(w.tab->scene))
            expected.append(QStringLiteral("/asn/%1/downstreams").arg(id.mid(1)));
        QCOMPARE(expected.size(), 2);
        w.window.openComponentAsToDownstreams();
        QCOMPARE(w.server.paths(), expected);
    }

    // A created node appears on the canvas once the run returns.
    void resultsReachTheCanvas()
    {
        ComponentWindow w;
        w.server.answer(QStringLiteral("/asn/1/downstreams"),
                        FakeHttpResponse::json(R"({"downstreams":[{"asn":64500,"name":"New"}]})"));
        w.select({QStringLiteral("a1")});
        w.window.openComponentAsToDownstreams();
        QString created;
        for (const Node &n : std::as_const(w.tab->graph.nodes)) {
            if (n.label == QStringLiteral("New -- AS64500"))
                created = n.id;
        }
        QVERIFY(!created.isEmpty());
        QVERIFY(w.tab->scene->nodeItem(created));
        QCOMPARE(w.status(), QStringLiteral("Recherche de pairs terminée"));
        QCOMPARE(w.recorded.log, QStringList{QStringLiteral("[OK] AS1 → 1 downstream(s) (appliqués selon votre choix)")});
    }

    // After an error or a Cancel the status bar shows the slot's text alone, for 3 s like any
    // other; the run's window keeps the log and the summary.
    void statusAfterFailures_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("summary");
        QTest::newRow("error") << false << QStringLiteral("0 nœud(s) enrichi(s), 1 erreur(s), 0 ignoré(s)");
        QTest::newRow("cancelled") << true
                                   << QStringLiteral("0 nœud(s) enrichi(s), 0 erreur(s), 0 ignoré(s), annulé: 1 non traité(s)");
    }

    void statusAfterFailures()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, summary);
        ComponentWindow w;
        w.server.answer(QStringLiteral("/asn/1/downstreams"), FakeHttpResponse::json("{}", 404));
        if (cancel) {
            w.server.onRequest = [&w](const FakeHttpRequest &) {
                w.window.findChild<ComponentUtils::ComponentProgressDialog *>()->cancelButton->click();
            };
        }
        w.select({QStringLiteral("a1")});
        w.window.openComponentAsToDownstreams();
        QCOMPARE(w.status(), QStringLiteral("Recherche de pairs terminée"));
        auto *progress = w.window.findChild<ComponentUtils::ComponentProgressDialog *>();
        QVERIFY(progress && progress->isVisible());
        QCOMPARE(progress->statusLabel->text(), summary);
        QTRY_VERIFY_WITH_TIMEOUT(w.status().isEmpty(), 5000);
    }

    // During a request the node is deleted and the tab is closed: the run is cancelled at
    // once, the tab stays until the run has returned, then closes (asking about its changes).
    void windowUsedDuringTheRun()
    {
        ComponentWindow w;
        w.window.createTab(QStringLiteral("autre"));
        w.window.tabWidget()->setCurrentIndex(w.window.tabIndexOf(w.tab));
        w.server.answer(QStringLiteral("/asn/1/downstreams"),
                        FakeHttpResponse::json(R"({"downstreams":[{"asn":64500,"name":"New"}]})"));
        int tabsDuring = 0;
        bool heldDuring = false;
        bool cancelledDuring = false;
        w.server.onRequest = [&](const FakeHttpRequest &) {
            auto *progress = w.window.findChild<ComponentUtils::ComponentProgressDialog *>();
            heldDuring = progress && progress->isVisible() && progress->parentWidget() == &w.window;
            w.window.deleteNodesByIds({QStringLiteral("a1")});
            w.window.closeTab(w.window.tabIndexOf(w.tab));
            tabsDuring = w.window.tabWidget()->count();
            cancelledDuring = progress && progress->cancelled;
        };
        w.select({QStringLiteral("a1"), QStringLiteral("a2")});
        w.window.openComponentAsToDownstreams();

        QVERIFY(heldDuring);
        QCOMPARE(tabsDuring, 2);
        QVERIFY(cancelledDuring);
        QCOMPARE(w.server.requests().size(), 1); // a2 was never asked
        // The question about the changes came after the run; the tab is gone.
        QCOMPARE(w.boxTexts.size(), 1);
        QVERIFY(w.boxTexts.first().contains(QStringLiteral("modifications non enregistrées")));
        // Only the other tab is left (w.tab is gone with its tab).
        QCOMPARE(w.window.tabWidget()->count(), 1);
        QCOMPARE(w.window.tabWidget()->tabText(0), QStringLiteral("autre"));
        w.tab = nullptr;
        // The cancelled run's window stays with its summary.
        auto *progress = w.window.findChild<ComponentUtils::ComponentProgressDialog *>();
        QVERIFY(progress && progress->isVisible());
        // a1's request ended with the cancel: neither node was processed.
        QVERIFY(progress->statusLabel->text().contains(QStringLiteral("annulé: 2 non traité(s)")));
    }

    // "Quitter" during a run cancels it; the window closes (asking about changes) only once the
    // run has returned, never while it still writes.
    void quitDuringTheRun()
    {
        ComponentWindow w;
        w.server.answer(QStringLiteral("/asn/1/downstreams"),
                        FakeHttpResponse::json(R"({"downstreams":[{"asn":64500,"name":"New"}]})"));
        int closeEvents = 0;
        bool closedDuring = true;
        CloseCounter counter(&closeEvents);
        w.window.installEventFilter(&counter);
        w.window.show();
        w.server.onRequest = [&](const FakeHttpRequest &) { closedDuring = w.window.close(); };
        w.select({QStringLiteral("a1"), QStringLiteral("a2")});
        w.window.openComponentAsToDownstreams();
        QVERIFY(!closedDuring);
        QCOMPARE(w.server.requests().size(), 1);
        QCOMPARE(closeEvents, 2); // refused during the run, taken up after it
        QVERIFY(!w.window.isVisible());
    }

    // With no tab at all a slot does nothing.
    void noTab()
    {
        ComponentWindow w;
        while (w.window.tabWidget()->count() > 0)
            QVERIFY(w.window.removeTabAt(0));
        w.window.statusBar()->showMessage(QStringLiteral("avant"));
        w.window.openComponentAsToPeers();
        QCOMPARE(w.status(), QStringLiteral("avant"));
        QVERIFY(w.dialogTitles.isEmpty());
    }

    // "Composants": one submenu per family, one entry per component; those not built wait.
    void menuMap()
    {
        ComponentWindow w;
        QAction *components = menuEntry(w.window, QStringLiteral("&Outils>Composants"));
        QVERIFY(components);
        QCOMPARE(menuTexts(components->menu()),
                 (QStringList{"Réseau", "Menaces", "Blockchain", "Localisation", "IA", "|",
                              "Composants Python/Powershell"}));
        const QStringList network{"Résolution DNS…", "Géolocalisation IP…", "IP → AS…", "AS → CIDR…",
                                  "CIDR → AS…", "AS → amonts possibles (voisins incertains)…", "AS → AS en aval…",
                                  "AS → AS en amont…"};
        const QStringList threats{"VirusTotal : IP…", "VirusTotal : domaine…", "VirusTotal : fichier…",
                                  "VirusTotal : téléchargement d'échantillon…", "VirusTotal : URL…",
                                  "Fuites de données d'une adresse e-mail…",
                                  "Description d'un groupe ransomware…"};
        const QStringList chains{"Transactions d'une adresse EVM…", "Financeurs d'une adresse EVM…",
                                 "Transactions d'une adresse Solana…"};
        const QStringList built = network + threats +
                                  QStringList{"Transactions d'une adresse EVM…", "Financeurs d'une adresse EVM…",
                                              "Transactions d'une adresse Solana…"};
        for (const auto &[menu, texts] : {std::pair{QStringLiteral("Réseau"), network},
                                          std::pair{QStringLiteral("Menaces"), threats},
                                          std::pair{QStringLiteral("Blockchain"), chains}}) {
            QAction *sub = menuEntry(w.window, QStringList{"&Outils", "Composants", menu});
            QVERIFY(sub && sub->menu());
            QCOMPARE(menuTexts(sub->menu()), texts);
            QVERIFY(!w.window.isPendingEntry(sub->menu()));
            for (QAction *a : sub->menu()->actions()) {
                const bool isBuilt = built.contains(a->text());
                QCOMPARE(w.window.isPendingEntry(a), !isBuilt);
                QCOMPARE(a->isEnabled(), isBuilt);
            }
        }
        // A built entry reaches its slot.
        menuEntry(w.window, QStringList{"&Outils", "Composants", "Réseau", "AS → AS en aval…"})->trigger();
        QCOMPARE(w.status(), QStringLiteral("Aucun nœud sélectionné"));
        w.select({QStringLiteral("a1")});
        w.acceptOptions = false;
        menuEntry(w.window, QStringList{"&Outils", "Composants", "Réseau", "AS → AS en amont…"})->trigger();
        QCOMPARE(w.dialogTitles, QStringList{QStringLiteral("Upstreams (fournisseurs en amont) depuis un AS")});
    }

    // The map needs no selection and rebuilds nothing; its text comes only with a preview, the
    // same whether a tile failed or not; closing the tab stops the download first.
    void openStreetMap()
    {
        ScopedHome home; // a tile cache of its own
        ComponentWindow w;
        ScopedServiceUrl tiles(Service::MapTiles, w.server.baseUrl());
        bool acceptMap = true;
        // Message boxes as the fixture answers them: a changed tab is let go when asked.
        const auto boxes = w.answers.onExec;
        w.answers.onExec = [&, boxes](QDialog *d) {
            if (auto *options = qobject_cast<ComponentOpenStreetMapDialog *>(d)) {
                options->findChild<QSpinBox *>(QStringLiteral("tilesWideSpin"))->setValue(2);
                options->findChild<QSpinBox *>(QStringLiteral("tilesHighSpin"))->setValue(1);
                return int(acceptMap ? QDialog::Accepted : QDialog::Rejected);
            }
            return boxes(d);
        };
        w.window.createTab(QStringLiteral("autre"));
        w.window.tabWidget()->setCurrentIndex(w.window.tabIndexOf(w.tab));
        addNode(w.tab->graph, makeNode(QStringLiteral("late")));

        // One of the two tiles missing.
        w.server.answer(QStringLiteral("/12/2074/1409.png"), FakeHttpResponse::typed("image/png", greenTile()));
        w.window.openComponentOpenStreetMap();
        QCOMPARE(w.server.paths(), QStringList({QStringLiteral("/12/2073/1409.png"), QStringLiteral("/12/2074/1409.png")}));
        QCOMPARE(w.status(), QStringLiteral("Prévisualisation OpenStreetMap ouverte (temporaire)"));
        QVERIFY(!w.tab->scene->nodeItem(QStringLiteral("late")));

        w.server.answer(QStringLiteral("/12/2073/1409.png"), FakeHttpResponse::typed("image/png", greenTile()));
        w.window.openComponentOpenStreetMap();
        QCOMPARE(w.status(), QStringLiteral("Prévisualisation OpenStreetMap ouverte (temporaire)"));
        closePreviews();

        // Closing the tab during the download stops it before the next tile, nothing is
        // shown, and the tab closes once the download has returned. (An empty cache: the
        // tiles are asked again.)
        ScopedHome emptyCache;
        w.server.clearRequests();
        w.server.onRequest = [&](const FakeHttpRequest &) { w.window.closeTab(w.window.tabIndexOf(w.tab)); };
        w.window.openComponentOpenStreetMap();
        w.server.onRequest = nullptr;
        QCOMPARE(w.server.requests().size(), 1);
        // Only the other tab is left (w.tab is gone with its tab).
        QCOMPARE(w.window.tabWidget()->count(), 1);
        QCOMPARE(w.window.tabWidget()->tabText(0), QStringLiteral("autre"));
        w.tab = nullptr;

        // Options refused: nothing opened, nothing said.
        w.window.statusBar()->showMessage(QStringLiteral("avant"));
        acceptMap = false;
        w.window.openComponentOpenStreetMap();
        QCOMPARE(w.status(), QStringLiteral("avant"));
        QCOMPARE(w.server.requests().size(), 1);
        closePreviews();
    }
};

KALVIO_TEST(TestComponentCommands)
#include "tst_componentcommands.moc"
