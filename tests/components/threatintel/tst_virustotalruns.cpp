#include "vtrunfixture.h"

#include "common/scopedconfig.h"
#include "common/testregistry.h"
#include "common/stillpaceclock.h"

#include "components/componentprogressdialog.h"
#include "components/componentrun.h"
#include "components/componentutils.h"

#include <QGroupBox>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace {

const QByteArray kRunAnswer = R"({"data":{"attributes":{"reputation":1,"tags":["t"]}}})";

QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages.append(message);
}

// Two IP nodes, n1 (10.0.0.1) and n2 (10.0.0.2).
void addTwoIps(VtRunFixture &f)
{
    f.addNode(QStringLiteral("n1"), QStringLiteral("IP"), QStringLiteral("10.0.0.1"));
    f.addNode(QStringLiteral("n2"), QStringLiteral("IP"), QStringLiteral("10.0.0.2"));
}

} // namespace

class TestVirusTotalRuns : public QObject
{
    Q_OBJECT

private slots:
    // One line per failure, nothing written to that node, and the run goes on.
    void failures_data()
    {
        QTest::addColumn<FakeHttpResponse>("response");
        QTest::addColumn<QString>("line");
        FakeHttpResponse late = FakeHttpResponse::json(kRunAnswer);
        late.delayMs = 1500;
        // Qt's error number alone, the body unread.
        QTest::newRow("404") << FakeHttpResponse::json(R"({"error":{"code":"NotFoundError","message":"Resource not found"}})", 404)
                             << "[ERREUR] 10.0.0.1 — Réseau: 203";
        QTest::newRow("key refused")
            << FakeHttpResponse::json(R"({"error":{"code":"WrongCredentialsError","message":"Wrong API key"}})", 401)
            << QStringLiteral("[ERREUR] 10.0.0.1 — Réseau: %1").arg(int(QNetworkReply::AuthenticationRequiredError));
        QTest::newRow("time-out") << late << "[ERREUR] 10.0.0.1 — Réseau: 5";
        QTest::newRow("html") << FakeHttpResponse::typed("text/html", "<html><body>quota</body></html>")
                              << "[ERREUR] 10.0.0.1 — Réponse invalide";
        QTest::newRow("array") << FakeHttpResponse::json("[1]") << "[ERREUR] 10.0.0.1 — Réponse invalide";
        QTest::newRow("neither form") << FakeHttpResponse::json(R"({"meta":{"count":0}})")
                                      << "[ERREUR] 10.0.0.1 — Format provider inconnu (attendu VT v3)";
        QTest::newRow("too large") << FakeHttpResponse::json(QByteArray(16 * 1024 * 1024 + 1, ' '))
                                   << "[ERREUR] 10.0.0.1 — Réseau: 5";
    }

    void failures()
    {
        QFETCH(FakeHttpResponse, response);
        QFETCH(QString, line);
        VtRunFixture f;
        f.timeoutMs = response.delayMs > 0 ? 100 : 4000;
        f.server.answer(vtPath(VtMember::Ip, QStringLiteral("10.0.0.1")), response);
        f.server.answer(vtPath(VtMember::Ip, QStringLiteral("10.0.0.2")), FakeHttpResponse::json(kRunAnswer));
        addTwoIps(f);
        f.run(VtMember::Ip, {QStringLiteral("n1"), QStringLiteral("n2")});
        QCOMPARE(f.recorded.log,
                 (QStringList{line, QStringLiteral("[OK] 10.0.0.2 → malicious:0, suspicious:0, reputation:1")}));
        QVERIFY(f.graph.nodes.value(QStringLiteral("n1")).attrs.isEmpty());
        QCOMPARE(f.graph.nodes.value(QStringLiteral("n2")).attrs.size(), 6);
    }

    // Every member keeps the key's pace from one request to the next, whatever their outcome:
    // 20 s for the URL lookup, 15 s and its margin for the others (a public key's 4 lookups a
    // minute); only the URL lookup waits it after the last node too. A node without key is
    // followed by a pause of 150 ms, but not in the URL lookup.
    void pace_data()
    {
        QTest::addColumn<VtMember>("member");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("goodLabel");
        QTest::addColumn<QString>("badLabel");
        QTest::addColumn<int>("spacingMs");
        QTest::addColumn<int>("skipPauseMs");
        QTest::addColumn<bool>("afterLast");
        QTest::newRow("url") << VtMember::Url << "URL" << "http://good" << "http://bad" << 20000 << 0 << true;
        QTest::newRow("ip") << VtMember::Ip << "IP" << "1.1.1.1" << "2.2.2.2" << 15300 << 150 << false;
        QTest::newRow("domain") << VtMember::Domain << "DOMAINE" << "good.org" << "bad.org" << 15300 << 150 << false;
        QTest::newRow("file") << VtMember::File << "MALWARE" << QString(40, QLatin1Char('a'))
                              << QString(40, QLatin1Char('b')) << 15300 << 150 << false;
    }

    void pace()
    {
        const StillPaceClock still;
        QFETCH(VtMember, member);
        QFETCH(QString, type);
        QFETCH(QString, goodLabel);
        QFETCH(QString, badLabel);
        QFETCH(int, spacingMs);
        QFETCH(int, skipPauseMs);
        QFETCH(bool, afterLast);
        VtRunFixture f;
        f.server.setFallback(FakeHttpResponse::json(kRunAnswer));
        f.addNode(QStringLiteral("bad"), type, badLabel);
        f.addNode(QStringLiteral("skip"), type, QStringLiteral("nothing to look up"));
        f.addNode(QStringLiteral("good"), type, goodLabel);
        f.server.onRequest = [&f](const FakeHttpRequest &request) {
            if (f.server.requests().size() == 1) // the bad one, first in line
                f.server.answer(request.path, FakeHttpResponse::json(R"({"error":{"code":"TransientError"}})", 503));
        };
        f.run(member, {QStringLiteral("bad"), QStringLiteral("skip"), QStringLiteral("good")});
        QCOMPARE(f.recorded.log.size(), 3);
        QVERIFY(f.recorded.log.at(0).startsWith(QLatin1String("[ERREUR]")));
        QVERIFY(f.recorded.log.at(1).startsWith(QStringLiteral("[SKIP] skip")));
        QVERIFY(f.recorded.log.at(2).startsWith(QLatin1String("[OK]")));
        // The wait counted from the first request, at the end of its node; the skipped node's
        // pause follows; the next request leaves once both are over.
        QCOMPARE(f.recorded.pauses.size(), (skipPauseMs > 0 ? 2 : 1) + (afterLast ? 1 : 0));
        QVERIFY2(f.recorded.pauses.at(0).first > spacingMs - 1000 && f.recorded.pauses.at(0).first <= spacingMs,
                 qPrintable(QString::number(f.recorded.pauses.at(0).first)));
        if (skipPauseMs > 0)
            QCOMPARE(f.recorded.pauses.at(1), qMakePair(skipPauseMs, 3));
        if (afterLast)
            QVERIFY2(f.recorded.pauses.last().first > spacingMs - 1000 && f.recorded.pauses.last().first <= spacingMs,
                     qPrintable(QString::number(f.recorded.pauses.last().first)));
        const qint64 spacing = f.server.requests().at(1).clockMs - f.server.requests().at(0).clockMs;
        QVERIFY2(qAbs(spacing - spacingMs - skipPauseMs) <= 3, qPrintable(QString::number(spacing)));
    }

    // A public key's 4 lookups a minute hold across runs and kinds: a URL run, then a file run,
    // then an IP run, back to back, send no two lookups less than 15 s apart (sent one after the
    // other, they used to make five in 42 s, and VirusTotal refused the fifth). Another key has
    // a pace of its own.
    void paceAcrossRuns()
    {
        const StillPaceClock still;
        VtRunFixture f;
        f.apiKey = QStringLiteral("public-key");
        f.server.setFallback(FakeHttpResponse::json(kRunAnswer));
        f.addNode(QStringLiteral("u1"), QStringLiteral("URL"), QStringLiteral("https://a.example/"));
        f.addNode(QStringLiteral("u2"), QStringLiteral("URL"), QStringLiteral("https://b.example/"));
        f.addNode(QStringLiteral("f1"), QStringLiteral("FICHIER"), QString(64, QLatin1Char('c')));
        addTwoIps(f);
        f.run(VtMember::Url, {QStringLiteral("u1"), QStringLiteral("u2")});
        f.run(VtMember::File, {QStringLiteral("f1")});
        f.run(VtMember::Ip, {QStringLiteral("n1"), QStringLiteral("n2")});
        const QList<FakeHttpRequest> &sent = f.server.requests();
        QCOMPARE(sent.size(), 5);
        for (qsizetype i = 1; i < sent.size(); ++i)
            QVERIFY2(sent.at(i).clockMs - sent.at(i - 1).clockMs >= 15000,
                     qPrintable(QStringLiteral("%1: %2").arg(i).arg(sent.at(i).clockMs - sent.at(i - 1).clockMs)));

        f.apiKey = QStringLiteral("another-key");
        const qsizetype pauses = f.recorded.pauses.size();
        f.run(VtMember::File, {QStringLiteral("f1")});
        QCOMPARE(f.recorded.pauses.size(), pauses);
    }

    // While the run waits for the key's pace, its status line says so.
    void statusWhileWaiting()
    {
        VtRunFixture f;
        f.server.setFallback(FakeHttpResponse::json(kRunAnswer));
        addTwoIps(f);
        QStringList shown;
        ComponentUtils::setPauseRecorder([&f, &shown](int, int) {
            shown.append(f.parent.findChild<ComponentUtils::ComponentProgressDialog *>()->statusLabel->text());
        });
        f.run(VtMember::Ip, {QStringLiteral("n1"), QStringLiteral("n2")});
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.first().startsWith(QStringLiteral("En attente du service 1/2 — prochaine requête dans 1")),
                 qPrintable(shown.first()));
        QCOMPARE(f.server.requests().size(), 2);
    }

    // Over the quota the service answers 429 "QuotaExceededError": the run waits a minute and
    // asks again; when it keeps refusing, the node ends with the quota's sentence.
    void quotaExceeded()
    {
        VtRunFixture f;
        addTwoIps(f);
        f.server.enqueue(vtPath(VtMember::Ip, QStringLiteral("10.0.0.1")), vtQuotaExceeded());
        f.server.answer(vtPath(VtMember::Ip, QStringLiteral("10.0.0.1")), FakeHttpResponse::json(kRunAnswer));
        f.server.answer(vtPath(VtMember::Ip, QStringLiteral("10.0.0.2")), vtQuotaExceeded());
        f.run(VtMember::Ip, {QStringLiteral("n1"), QStringLiteral("n2")});
        const QString wait = QStringLiteral("[INFO] Limite de requêtes du service atteinte (HTTP 429): nouvel essai dans 60 s");
        QCOMPARE(f.recorded.log,
                 (QStringList{wait, QStringLiteral("[OK] 10.0.0.1 → malicious:0, suspicious:0, reputation:1"), wait, wait,
                              wait,
                              QStringLiteral("[ERREUR] 10.0.0.2 — Réseau: %1").arg(int(QNetworkReply::UnknownContentError))}));
        QCOMPARE(f.server.requests().size(), 6);
        // Each 429 holds the next request a minute (the quota's window), none is sent sooner.
        int minuteWaits = 0;
        for (const auto &pause : std::as_const(f.recorded.pauses))
            minuteWaits += pause.first > 59000 && pause.first <= 60000;
        QCOMPARE(minuteWaits, 4);
        QCOMPARE(f.graph.nodes.value(QStringLiteral("n1")).attrs.size(), 6);
        QVERIFY(f.graph.nodes.value(QStringLiteral("n2")).attrs.isEmpty());
    }

    // Cancel during the first request ends it at once; nothing is written or logged, no wait
    // is kept and the second node is not asked for: both are not processed.
    void cancelDuringRequest()
    {
        VtRunFixture f;
        FakeHttpResponse slow = FakeHttpResponse::json(kRunAnswer);
        slow.delayMs = 20000;
        f.server.setFallback(slow);
        addTwoIps(f);
        f.server.onRequest = [&f](const FakeHttpRequest &) {
            f.parent.findChild<ComponentUtils::ComponentProgressDialog *>()->cancelButton->click();
        };
        QElapsedTimer clock;
        clock.start();
        f.run(VtMember::Ip, {QStringLiteral("n1"), QStringLiteral("n2")});
        QVERIFY(clock.elapsed() < 15000); // not the answer's 20 s: the request was given up
        QCOMPARE(f.server.requests().size(), 1);
        QVERIFY(f.recorded.log.isEmpty());
        QVERIFY(f.recorded.pauses.isEmpty()); // no pace kept once cancelled
        RunOutcome outcome;
        QVERIFY(ComponentRun::takeLastOutcome(&outcome));
        QVERIFY(outcome.cancelled && outcome.errors == 0);
        QCOMPARE(outcome.notProcessed, 2);
        QVERIFY(f.graph.nodes.value(QStringLiteral("n1")).attrs.isEmpty());
        QVERIFY(f.graph.nodes.value(QStringLiteral("n2")).attrs.isEmpty());
    }

    // The node deleted while its request waits gets nothing; the next one is looked up.
    void nodeDeletedDuringRequest()
    {
        VtRunFixture f;
        f.server.setFallback(FakeHttpResponse::json(kRunAnswer));
        addTwoIps(f);
        f.server.onRequest = [&f](const FakeHttpRequest &) { f.graph.nodes.remove(QStringLiteral("n1")); };
        f.run(VtMember::Ip, {QStringLiteral("n1"), QStringLiteral("n2")});
        QCOMPARE(f.server.requests().size(), 2);
        QCOMPARE(f.graph.nodes.keys(), QStringList{QStringLiteral("n2")});
        QCOMPARE(f.graph.nodes.value(QStringLiteral("n2")).attrs.size(), 6);
    }

    // Redirected to another origin, the request goes on without the key; the key shows
    // nowhere: not in the log pane, not in the debug output.
    void keyStaysWithItsOrigin()
    {
        VtRunFixture f;
        FakeHttpServer elsewhere;
        elsewhere.setFallback(FakeHttpResponse::json(kRunAnswer));
        const QString target = elsewhere.baseUrl() + QStringLiteral("/moved");
        f.server.answer(vtPath(VtMember::Ip, QStringLiteral("10.0.0.1")), FakeHttpResponse::redirect(target.toUtf8()));
        f.server.answer(vtPath(VtMember::Ip, QStringLiteral("10.0.0.2")), FakeHttpResponse::json("<html>", 401));
        addTwoIps(f);
        f.apiKey = QStringLiteral("TOPSECRETKEY");
        QString logText;
        f.server.onRequest = [&f, &logText](const FakeHttpRequest &) {
            logText = f.parent.findChild<ComponentUtils::ComponentProgressDialog *>()->logView->toPlainText();
        };
        capturedMessages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        f.run(VtMember::Ip, {QStringLiteral("n1"), QStringLiteral("n2")});
        qInstallMessageHandler(previous);

        QCOMPARE(f.server.requests().size(), 2);
        QCOMPARE(f.server.requests().at(0).header("x-apikey"), QByteArray("TOPSECRETKEY"));
        QCOMPARE(elsewhere.paths(), QStringList{QStringLiteral("/moved")});
        QVERIFY(!elsewhere.requests().first().hasHeader("x-apikey"));
        QCOMPARE(f.graph.nodes.value(QStringLiteral("n1")).attrs.size(), 6);
        QCOMPARE(f.recorded.log.size(), 2);
        QVERIFY(!logText.isEmpty());
        for (const QString &text : f.recorded.log + capturedMessages + QStringList{logText})
            QVERIFY2(!text.contains(QLatin1String("TOPSECRETKEY")), qPrintable(text));
    }

    // The options dialog of each member: its texts, its presets, and the values it gives.
    void optionsDialog_data()
    {
        QTest::addColumn<VtMember>("member");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("providerHint");
        QTest::addColumn<QString>("keyHint");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("helpStart");
        QTest::newRow("url") << VtMember::Url << "VirusTotal — URL" << 300 << "" << "" << 1
                             << "Les nœuds traités doivent avoir le type \"URL\" (casse ignorée).\n";
        QTest::newRow("ip") << VtMember::Ip << "VirusTotal — IP" << 320 << "URL provider (utiliser %1 pour l'IP)"
                            << "x-apikey (obligatoire)" << 100
                            << "Les nœuds traités doivent avoir le type \"IP\" (casse ignorée).\n";
        QTest::newRow("domain") << VtMember::Domain << "VirusTotal — Domaine" << 300 << "" << "" << 1
                                << "Les nœuds traités doivent avoir le type \"DOMAINE\" (casse ignorée).\n";
        QTest::newRow("file") << VtMember::File << "VirusTotal — Fichier (hash)" << 300 << "" << "" << 1
                              << "Les nœuds traités doivent avoir le type \"FICHIER\" ou \"MALWARE\" (casse ignorée).\n";
    }

    void optionsDialog()
    {
        QFETCH(VtMember, member);
        QFETCH(QString, title);
        QFETCH(int, height);
        QFETCH(QString, providerHint);
        QFETCH(QString, keyHint);
        QFETCH(int, step);
        QFETCH(QString, helpStart);
        static const char *const types[] = {"URL", "IP", "DOMAINE", "FICHIER"};
        static const char *const labels[] = {"http://a", "10.0.0.1", "site.org", "0123456789abcdef0123456789abcdef"};
        ScopedConfig config;
        ComponentUtils::setConfig(QJsonObject{{"api_keys", QJsonObject{{"VirusTotal", " from-config "}}}});
        VtRunFixture f;
        f.server.setFallback(FakeHttpResponse::json(kRunAnswer));
        f.addNode(QStringLiteral("n"), QLatin1String(types[int(member)]), QLatin1String(labels[int(member)]));

        // Seen as it opens, then refused: no window, no request.
        QStringList seen;
        QStringList rowLabels;
        bool helpShown = false;
        bool bigEnough = false;
        QString keyRead;
        f.answers.onExec = [&](QDialog *d) {
            auto *dialog = qobject_cast<VirusTotalLookupDialog *>(d);
            auto *provider = namedChild<QLineEdit>(d, "providerEdit");
            auto *key = namedChild<QLineEdit>(d, "apiKeyEdit");
            auto *timeout = namedChild<QSpinBox>(d, "timeoutSpin");
            seen = {d->windowTitle(), provider->text(), provider->placeholderText(), key->text(),
                    key->placeholderText(), QString::number(int(key->echoMode())), QString::number(timeout->value()),
                    QString::number(timeout->minimum()), QString::number(timeout->maximum()),
                    QString::number(timeout->singleStep()), namedChild<QGroupBox>(d, "infoGroup")->title()};
            for (const QLabel *label : d->findChildren<QLabel *>())
                rowLabels.append(label->text());
            helpShown = namedChild<QLabel>(d, "helpLabel")->text().startsWith(helpStart);
            bigEnough = d->width() >= 520 && d->height() >= height;
            keyRead = dialog->apiKey();
            return int(QDialog::Rejected);
        };
        f.run(member, {QStringLiteral("n")});
        const QString path = vtPath(member, QString()) + QStringLiteral("%1");
        QCOMPARE(seen, (QStringList{title, f.server.baseUrl() + path, providerHint, " from-config ", keyHint,
                                    QString::number(int(QLineEdit::Password)), "5000", "100", "60000",
                                    QString::number(step), "Informations"}));
        QVERIFY(rowLabels.contains(QStringLiteral("Provider (VT v3)")) && rowLabels.contains(QStringLiteral("Clé API")));
        QVERIFY(helpShown);
        QVERIFY(bigEnough);
        QCOMPARE(keyRead, QStringLiteral("from-config"));
        QVERIFY(f.server.requests().isEmpty());
        QVERIFY(f.recorded.log.isEmpty());
        QVERIFY(f.parent.findChildren<ComponentUtils::ComponentProgressDialog *>().isEmpty());
        QVERIFY(f.graph.nodes.value(QStringLiteral("n")).attrs.isEmpty());

        // Accepted with another provider template (blanks around it): the request follows it.
        f.answers.onExec = [&f](QDialog *d) {
            namedChild<QLineEdit>(d, "providerEdit")->setText(QStringLiteral("  %1/other/%2?id=%2  ")
                                                                  .arg(f.server.baseUrl(), QStringLiteral("%1")));
            return int(QDialog::Accepted);
        };
        f.run(member, {QStringLiteral("n")});
        QCOMPARE(f.server.requests().size(), 1);
        QVERIFY(f.server.requests().first().path.startsWith(QLatin1String("/other/")));
        QCOMPARE(f.server.requests().first().path.mid(7), f.server.requests().first().query.mid(3));
        QCOMPARE(f.server.requests().first().header("x-apikey"), QByteArray("from-config"));
    }
};

KALVIO_TEST(TestVirusTotalRuns)
#include "tst_virustotalruns.moc"
