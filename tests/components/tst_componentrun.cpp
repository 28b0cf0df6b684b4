#include "common/fakehttpserver.h"
#include "common/graphfixtures.h"
#include "common/runrecorder.h"
#include "common/testregistry.h"

#include "components/componentprogressdialog.h"
#include "components/componentrun.h"
#include "components/graphindex.h"
#include "model/graph.h"
#include "model/graphcheck.h"

#include "model/pacing.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using ComponentUtils::ComponentProgressDialog;

class TestComponentRun : public QObject
{
    Q_OBJECT

private slots:
    void eligibleNodes()
    {
        Graph g;
        const QList<QPair<QString, QString>> nodes{{"a", "AS"}, {"b", " as "}, {"c", "IP"}, {"d", "As"}, {"e", "ASN"}};
        for (const auto &[id, type] : nodes) {
            Node n;
            n.id = id;
            n.type = type;
            g.nodes.insert(id, n);
        }
        // Selection order kept; missing ids and other types dropped silently.
        QCOMPARE(eligibleNodeIds(&g, {"d", "c", "gone", "a", "e", "b"}, QStringLiteral("AS")),
                 (QStringList{"d", "a", "b"}));
        QCOMPARE(eligibleNodeIds(nullptr, {"a"}, QStringLiteral("AS")), QStringList());
        QVERIFY(equalsTrimmed(QStringLiteral(" As "), QStringLiteral("AS")));
        QVERIFY(!equalsTrimmed(QStringLiteral("A S"), QStringLiteral("AS")));
    }

    // The window of a run: shown, holding the graph until the run ends; Esc and the close
    // button hide it without stopping the run.
    void progressWindow()
    {
        QWidget parent;
        Graph g;
        ComponentProgressDialog *window = nullptr;
        {
            ComponentRun run(&parent, &g, QStringLiteral("Récupération…"));
            window = run.window();
            QVERIFY(window->isVisible());
            QCOMPARE(window->windowTitle(), QStringLiteral("Récupération…"));
            QCOMPARE(window->parentWidget(), &parent);
            QVERIFY(ComponentProgressDialog::isGraphHeld(&g));
            QVERIFY(window->logView && window->cancelButton);

            run.progress(2, 5, QStringLiteral("Interrogation"), QStringLiteral("AS1"));
            QCOMPARE(window->statusLabel->text(), QStringLiteral("Interrogation 2/5 — AS1"));
            run.log(QStringLiteral("[OK] <b>AS1</b>"));
            QCOMPARE(window->logView->toPlainText(), QStringLiteral("[OK] <b>AS1</b>"));

            // Esc and the close button only hide the window: the run goes on, the graph held.
            QTest::keyClick(window, Qt::Key_Escape);
            QVERIFY(!window->isVisible());
            window->show();
            QVERIFY(window->close());
            QVERIFY(!window->isVisible());
            QVERIFY(!run.cancelled());
            QVERIFY(ComponentProgressDialog::isGraphHeld(&g));
            run.progress(3, 5, QStringLiteral("Interrogation"), QStringLiteral("AS2"));
            QCOMPARE(window->statusLabel->text(), QStringLiteral("Interrogation 3/5 — AS2"));
            // Hidden, the run is still stopped the way closing its tab stops it.
            ComponentProgressDialog::cancelHolders(&g);
            QVERIFY(run.cancelled());
            QCOMPARE(window->statusLabel->text(), QStringLiteral("Annulation demandée…"));
        }
        // Cancelled: the window comes back for the user to read, the graph is free.
        QVERIFY(!ComponentProgressDialog::isGraphHeld(&g));
        QCOMPARE(parent.findChildren<ComponentProgressDialog *>().size(), 1);
        QVERIFY(window->isVisible());
        QCOMPARE(window->statusLabel->text(), QStringLiteral("0 nœud(s) enrichi(s), 0 erreur(s), 0 ignoré(s), annulé: 0 non traité(s)"));
    }

    // The outcome of a run, told by the lines of each node: a run that went well closes its
    // window; any error, skip or cancel keeps it with the log, the summary and "Fermer".
    void outcome_data()
    {
        QTest::addColumn<QList<QStringList>>("nodeLines");
        QTest::addColumn<int>("cancelAfter"); // nodes done before Cancel; -1: never
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("kept");

        const QStringList ok{QStringLiteral("[OK] a → 2")};
        const QStringList error{QStringLiteral("[ERREUR] b — Réseau: 299")};
        const QStringList skip{QStringLiteral("[SKIP] Label vide pour le nœud c")};
        const QStringList info{QStringLiteral("[INFO] d — aucun downstream trouvé")};
        const QStringList download{QStringLiteral("[VT] create zip for e"), QStringLiteral("[KO] e — Réseau: 5")};
        const QStringList partial{QStringLiteral("[ERREUR] f — balance: x"), QStringLiteral("[OK] f → 3 transaction(s)")};
        const QStringList noAnswer{QStringLiteral("[AUCUNE RÉPONSE] g.example")};
        const QStringList warn{QStringLiteral("[WARN] h → nœud supprimé pendant la requête")};
        // "~": logged with logWithoutResult, an "[OK]" that found nothing.
        const QStringList nothingFound{QStringLiteral("~[OK] 10.0.0.0/8 → aucun AS trouvé")};

        QTest::newRow("all well") << QList<QStringList>{ok, ok, ok} << -1
                                  << QStringLiteral("3 nœud(s) enrichi(s), 0 erreur(s), 0 ignoré(s)") << false;
        QTest::newRow("nothing found is no failure")
            << QList<QStringList>{ok, info, warn, nothingFound} << -1
            << QStringLiteral("1 nœud(s) enrichi(s), 0 erreur(s), 0 ignoré(s), 3 sans résultat") << false;
        QTest::newRow("mixed") << QList<QStringList>{ok, ok, ok, error, download, skip} << -1
                               << QStringLiteral("3 nœud(s) enrichi(s), 2 erreur(s), 1 ignoré(s)") << true;
        QTest::newRow("an error line wins over an ok line")
            << QList<QStringList>{partial, noAnswer} << -1 << QStringLiteral("0 nœud(s) enrichi(s), 2 erreur(s), 0 ignoré(s)")
            << true;
        QTest::newRow("cancelled") << QList<QStringList>{ok, ok, ok, ok} << 1
                                   << QStringLiteral("1 nœud(s) enrichi(s), 0 erreur(s), 0 ignoré(s), annulé: 3 non traité(s)") << true;
    }

    void outcome()
    {
        QFETCH(QList<QStringList>, nodeLines);
        QFETCH(int, cancelAfter);
        QFETCH(QString, summary);
        QFETCH(bool, kept);

        QWidget parent;
        Graph g;
        QStringList ids;
        for (int i = 0; i < nodeLines.size(); ++i) {
            Node n;
            n.id = QString::number(i);
            g.nodes.insert(n.id, n);
            ids.append(n.id);
        }
        QPointer<ComponentProgressDialog> window;
        {
            ComponentRun run(&parent, &g, QStringLiteral("Run"));
            window = run.window();
            run.forEachNode(ids, [&](const Node &node, int position, int) {
                for (const QString &line : nodeLines.at(node.id.toInt())) {
                    if (line.startsWith(QLatin1Char('~')))
                        run.logWithoutResult(line.mid(1));
                    else
                        run.log(line);
                }
                if (position == cancelAfter)
                    window->cancelButton->click();
            });
            QCOMPARE(run.outcome().summary(), summary);
        }
        RunOutcome last;
        QVERIFY(ComponentRun::takeLastOutcome(&last));
        QCOMPARE(last.summary(), summary);
        QCOMPARE(last.needsAttention(), kept);
        QVERIFY(!ComponentRun::takeLastOutcome(&last)); // taken once
        QVERIFY(!ComponentProgressDialog::isGraphHeld(&g));
        if (!kept) {
            QVERIFY(!window || !window->isVisible());
            return;
        }
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->statusLabel->text(), summary);
        const int nodesRun = cancelAfter < 0 ? int(nodeLines.size()) : cancelAfter;
        QStringList shown;
        for (int i = 0; i < nodesRun; ++i) {
            for (const QString &line : nodeLines.at(i))
                shown.append(line.startsWith(QLatin1Char('~')) || line.startsWith(QLatin1Char('!')) ? line.mid(1) : line);
        }
        QCOMPARE(window->logView->toPlainText(), shown.join(QLatin1Char('\n'))); // the whole log stays
        auto *close = window->findChild<QPushButton *>(QStringLiteral("closeButton"));
        QVERIFY(close && close->text() == QStringLiteral("Fermer"));
        QVERIFY(!window->cancelButton);
        close->click();
        QTRY_VERIFY(!window); // deleted once closed
    }

    // What a run wrote reaches the graph as the project keeps it: half of a surrogate pair (a
    // service's "\ud800") as U+FFFD. Two nodes whose ids then meet are one, the last in id
    // order, the relations to either lead to it, and two attributes that meet are one; a node
    // the run found and rewrote is made whole too. Records the run did not write are left as
    // they are (the save makes them whole as it writes them).
    void runWritesWholeTexts_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("keptLabel");
        QTest::newRow("two high halves") << QStringLiteral("x") + QChar(0xD800) << QStringLiteral("x") + QChar(0xDBFF)
                                         << QStringLiteral("x\uFFFD") << "deuxième";
        QTest::newRow("a replacement character and a low half")
            << QStringLiteral("y\uFFFD") << QStringLiteral("y") + QChar(0xDC00) << QStringLiteral("y\uFFFD") << "premier";
    }

    void runWritesWholeTexts()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, whole);
        QFETCH(QString, keptLabel);
        QWidget parent;
        Graph g;
        const QString broken = QStringLiteral("avant ") + QChar(0xD800);
        const Node source = makeNode(QStringLiteral("s"));
        Node untouched = makeNode(QStringLiteral("u"));
        untouched.description = broken;
        const Node found = makeNode(QStringLiteral("f"));
        for (const Node &n : {source, untouched, found})
            addNode(g, n);
        Edge kept = makeEdge(QStringLiteral("k"), source.id, untouched.id);
        kept.label = broken;
        addEdge(g, kept);
        {
            ComponentRun run(&parent, &g, QStringLiteral("Run"));
            run.forEachNode({source.id}, [&](const Node &, int, int) {
                nodeOf(&g, found.id)->description = QStringLiteral("écrit ") + QChar(0xDC00);
                const QString labels[] = {QStringLiteral("premier"), QStringLiteral("deuxième")};
                int i = 0;
                for (const QString &id : {first, second}) {
                    Node n;
                    n.id = id;
                    n.label = labels[i++];
                    insertNode(&g, n);
                    Edge e;
                    e.id = QStringLiteral("e%1").arg(i);
                    e.src = source.id;
                    e.dst = id;
                    insertEdge(&g, e);
                    appendAttribute(g.nodes[source.id], QStringLiteral("k") + id.back(), QStringLiteral("v"));
                }
                run.log(QStringLiteral("[OK] s → 2"));
            });
        }
        QCOMPARE(QSet<QString>(g.nodes.keyBegin(), g.nodes.keyEnd()), (QSet<QString>{source.id, untouched.id, found.id, whole}));
        QCOMPARE(g.nodes.value(untouched.id).description, broken);
        QCOMPARE(g.edges.value(kept.id).label, broken);
        QCOMPARE(g.nodes.value(found.id).description, QStringLiteral("écrit \uFFFD"));
        QCOMPARE(g.nodes.value(whole).id, whole);
        QCOMPARE(g.nodes.value(whole).label, keptLabel);
        QCOMPARE(g.edges.value(QStringLiteral("e1")).dst, whole);
        QCOMPARE(g.edges.value(QStringLiteral("e2")).dst, whole);
        const QList<Attribute> attrs = g.nodes.value(source.id).attrs;
        QCOMPARE(attrs.size(), 1);
        QCOMPARE(attrs.at(0).key, QStringLiteral("k\uFFFD"));
        QCOMPARE(checkGraph(g), QStringList());
    }

    // A pause of a run ends at once on Cancel, with the real pause scale; once cancelled, no
    // further pause is taken. The user's click comes while the pause waits with events.
    void pauseEndsOnCancel()
    {
        QWidget parent;
        Graph g;
        const double scale = Pacing::pauseScale();
        Pacing::setPauseScale(1.0);
        ComponentRun run(&parent, &g, QStringLiteral("Run"));
        QTimer::singleShot(50, run.window()->cancelButton, &QPushButton::click);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!run.pause(20000, 3));
        const qint64 waited = clock.elapsed();
        QVERIFY(!run.pause(20000));
        const qint64 total = clock.elapsed();
        Pacing::setPauseScale(scale);
        QVERIFY2(waited < 5000, qPrintable(QString::number(waited)));
        QVERIFY2(total - waited < 1000, qPrintable(QString::number(total - waited)));
        QVERIFY(run.cancelled());
    }

    // Requests at a service's pace: the spacing it publishes, the waits its limit answers ask
    // for (429 with Retry-After, X-Rl 0 with X-Ttl), a retry after a 429, and nothing sent
    // after Cancel.
    void pacedRequests()
    {
        FakeHttpServer server;
        QVERIFY(server.isListening());
        server.enqueue(QStringLiteral("/q"), [] {
            FakeHttpResponse r = FakeHttpResponse::json(R"({"message":"quota"})", 429);
            r.headers = {{"Retry-After", "7"}};
            return r;
        }());
        server.enqueue(QStringLiteral("/q"), [] {
            FakeHttpResponse r = FakeHttpResponse::json(R"({"status":"success"})");
            r.headers = {{"X-Rl", "0"}, {"X-Ttl", "31"}};
            return r;
        }());
        server.answer(QStringLiteral("/q"), FakeHttpResponse::json(R"({"status":"success"})"));
        BoundedRequest request;
        request.url = QUrl(server.baseUrl() + QStringLiteral("/q"));

        RunRecorder recorder;
        QWidget parent;
        Graph g;
        ComponentRun run(&parent, &g, QStringLiteral("Run"));
        RequestPacer pacer(1500);
        const BoundedReply first = run.sendPaced(request, pacer);
        QVERIFY(first.ok());
        QCOMPARE(server.requests().size(), 2); // the 429, then the retry
        QCOMPARE(recorder.pauses.size(), 1);
        QVERIFY(recorder.pauses.at(0).first > 4000 && recorder.pauses.at(0).first <= 7000);
        QCOMPARE(recorder.log.size(), 1);
        QVERIFY(recorder.log.at(0).startsWith(QStringLiteral("[INFO] Limite de requêtes du service atteinte (HTTP 429)")));
        QVERIFY(QRegularExpression(QStringLiteral("nouvel essai dans [5-7] s$")).match(recorder.log.at(0)).hasMatch());

        // No request left in the window: the next one waits X-Ttl and a second, not just the
        // spacing.
        QVERIFY(run.sendPaced(request, pacer).ok());
        QCOMPARE(recorder.pauses.size(), 2);
        QVERIFY(recorder.pauses.at(1).first > 29000 && recorder.pauses.at(1).first <= 32000);
        QVERIFY(run.sendPaced(request, pacer).ok());
        QCOMPARE(recorder.pauses.size(), 3);
        QVERIFY(recorder.pauses.at(2).first > 0 && recorder.pauses.at(2).first <= 1500);
        QCOMPARE(server.requests().size(), 4);

        run.window()->cancelButton->click();
        const BoundedReply after = run.sendPaced(request, pacer);
        QVERIFY(after.cancelled && !after.ok());
        QCOMPARE(server.requests().size(), 4);
    }

    // Under the real pace scale, the line of a wait counts down to the request, then the line of
    // the node comes back.
    void waitLineCountsDown()
    {
        QWidget parent;
        Graph g;
        ComponentRun run(&parent, &g, QStringLiteral("Run"));
        RequestPacer pacer(2100);
        pacer.noteSent();
        run.progress(1, 2, QStringLiteral("Interrogation"), QStringLiteral("x"));
        QStringList seen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QString text = run.window()->statusLabel->text();
            if (text.startsWith(QStringLiteral("En attente")) && (seen.isEmpty() || seen.last() != text))
                seen.append(text);
        });
        watch.start(50);
        const double scale = Pacing::pauseScale();
        Pacing::setPauseScale(1.0);
        QVERIFY(run.waitForPace(pacer));
        Pacing::setPauseScale(scale);
        watch.stop();
        QCOMPARE(pacer.msBeforeNext(), 0);
        const QString waiting = QStringLiteral("En attente du service 1/2 — prochaine requête dans %1 s");
        QCOMPARE(seen, (QStringList{waiting.arg(3), waiting.arg(2), waiting.arg(1)}));
        QCOMPARE(run.window()->statusLabel->text(), QStringLiteral("Interrogation 1/2 — x"));
    }

    // A service that keeps answering 429: a few retries, then the 429 is the answer.
    void retriesEnd()
    {
        FakeHttpServer server;
        QVERIFY(server.isListening());
        server.answer(QStringLiteral("/q"), FakeHttpResponse::json(R"({"error":{"code":"QuotaExceededError"}})", 429));
        BoundedRequest request;
        request.url = QUrl(server.baseUrl() + QStringLiteral("/q"));
        RunRecorder recorder;
        QWidget parent;
        Graph g;
        ComponentRun run(&parent, &g, QStringLiteral("Run"));
        RequestPacer pacer(0, 60000);
        const BoundedReply reply = run.sendPaced(request, pacer, 2);
        QCOMPARE(reply.status, 429);
        QCOMPARE(server.requests().size(), 3);
        QCOMPARE(recorder.pauses.size(), 2);
        QVERIFY(recorder.pauses.at(0).first > 59000);
    }

    // Under the real pace scale, the limit is kept in time, not just asked for: with no request
    // left in the window for one second, the next request leaves a second later.
    void paceKeptInTime()
    {
        FakeHttpServer server;
        QVERIFY(server.isListening());
        FakeHttpResponse last = FakeHttpResponse::json(R"({"status":"success"})");
        last.headers = {{"X-Rl", "0"}, {"X-Ttl", "1"}};
        server.enqueue(QStringLiteral("/q"), last);
        server.answer(QStringLiteral("/q"), FakeHttpResponse::json(R"({"status":"success"})"));
        BoundedRequest request;
        request.url = QUrl(server.baseUrl() + QStringLiteral("/q"));
        QWidget parent;
        Graph g;
        ComponentRun run(&parent, &g, QStringLiteral("Run"));
        RequestPacer pacer(0);
        const double scale = Pacing::pauseScale();
        Pacing::setPauseScale(1.0);
        QElapsedTimer clock;
        QVERIFY(run.sendPaced(request, pacer).ok());
        clock.start();
        QVERIFY(run.sendPaced(request, pacer).ok());
        const qint64 waited = clock.elapsed();
        Pacing::setPauseScale(scale);
        QVERIFY2(waited >= 900, qPrintable(QString::number(waited)));
        QCOMPARE(server.requests().size(), 2);
    }
};

KALVIO_TEST(TestComponentRun)
#include "tst_componentrun.moc"
