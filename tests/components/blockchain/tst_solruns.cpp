#include "solrunfixture.h"

#include "common/testregistry.h"

#include <QPushButton>
#include <QTest>

namespace {

const QString kListPath = QStringLiteral("/account/transactions");

QString detailPath(int i)
{
    return QStringLiteral("/transaction/") + solSignature(i);
}

using Pause = QPair<int, int>;

} // namespace

// Runs of the Solana component against the fake server: requests, list forms, batches and
// retries, balance, Cancel, and the faults it must not make.
class TestSolRuns : public QObject
{
    Q_OBJECT

private slots:
    // The three requests as sent, with the User-Agent, and the key only when one is set.
    void requests_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("with key") << SolRunFixture::kKey;
        QTest::newRow("without key") << QString();
    }

    void requests()
    {
        QFETCH(QString, key);
        SolRunFixture f;
        f.key = key;
        f.balance = true;
        f.chosen = 1;
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 2);
        f.run({"a"});

        const QList<FakeHttpRequest> &requests = f.server.requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].path + "?" + requests[0].query, kListPath + "?address=" + kSolWallet + "&limit=500");
        QCOMPARE(requests[1].path + "?" + requests[1].query, "/account?address=" + kSolWallet);
        QCOMPARE(requests[2].path, detailPath(0));
        for (const FakeHttpRequest &r : requests) {
            QCOMPARE(r.header("User-Agent"), QByteArray("DererOri/1.0"));
            QCOMPARE(r.hasHeader("x-api-key"), !key.isEmpty());
            if (!key.isEmpty())
                QCOMPARE(r.header("x-api-key"), key.toUtf8());
        }
        QCOMPARE(f.recorded.log, QStringList{"[OK] " + kSolWallet + " → 1 relation(s) créées"});
        QCOMPARE(f.confirmTitles, QStringList{"Confirmation – " + kSolWallet});
        QCOMPARE(f.confirmTexts, QStringList{"2 transaction(s) détectée(s) (approx)."});
        QVERIFY(f.progressAsideDuringConfirm);
        QVERIFY(!f.tracesHoldTheKey());
    }

    // 20 transactions chosen, batches of 8: 8, 8 and 4 details, each followed by (120, 25), each
    // batch by (350, 80), the relations by (120, 25) each, the node by (900, 150).
    void batches()
    {
        SolRunFixture f;
        f.chosen = 20;
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 25);
        f.run({"a"});

        QStringList expected;
        for (int i = 0; i < 20; ++i)
            expected.append(detailPath(i));
        QCOMPARE(f.pathsStartingWith("/transaction/"), expected);
        QList<Pause> pauses;
        for (int batch : {8, 8, 4}) {
            for (int i = 0; i < batch; ++i)
                pauses.append({120, 25});
            pauses.append({350, 80});
        }
        for (int i = 0; i < 20; ++i)
            pauses.append({120, 25});
        pauses.append({900, 150});
        QCOMPARE(f.recorded.pauses, pauses);
        QCOMPARE(edgesFrom(f.graph, "a").size(), 20);
        QCOMPARE(f.recorded.log, QStringList{"[OK] " + kSolWallet + " → 20 relation(s) créées"});
    }

    // A detail that always fails: 4 attempts, back-off pauses between them, no log line.
    void retries()
    {
        SolRunFixture f;
        f.chosen = 2;
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 2);
        f.server.answer(detailPath(0), FakeHttpResponse::text("busy", 503));
        f.run({"a"});

        QCOMPARE(f.pathsStartingWith("/transaction/"),
                 (QStringList{detailPath(0), detailPath(0), detailPath(0), detailPath(0), detailPath(1)}));
        const QList<Pause> start = f.recorded.pauses.mid(0, 4);
        QCOMPARE(start, (QList<Pause>{{400, 133}, {800, 266}, {1600, 533}, {120, 25}}));
        QCOMPARE(f.recorded.log, QStringList{"[OK] " + kSolWallet + " → 1 relation(s) créées"});
    }

    // The list forms and their errors; a failed list ends the node without a pause.
    void listForms_data()
    {
        QTest::addColumn<FakeHttpResponse>("answer");
        QTest::addColumn<QString>("line");
        const QString ok = "[OK] " + kSolWallet + " → 0 relation(s) créées";
        QTest::newRow("data array") << FakeHttpResponse::json(R"({"data":[]})") << ok;
        QTest::newRow("bare array") << FakeHttpResponse::json("  []") << ok;
        QTest::newRow("no data array") << FakeHttpResponse::json(R"({"data":{"items":[]}})")
                                       << "[ERREUR] " + kSolWallet + " — Format txlist inattendu";
        QTest::newRow("text") << FakeHttpResponse::text("Too many requests")
                              << "[ERREUR] " + kSolWallet + " — Format txlist inattendu — Réponse non JSON";
        QTest::newRow("network") << FakeHttpResponse::text("nope", 404)
                                 << "[ERREUR] " + kSolWallet + " — Format txlist inattendu — Introuvable auprès du service (HTTP 404)";
    }

    void listForms()
    {
        QFETCH(FakeHttpResponse, answer);
        QFETCH(QString, line);
        SolRunFixture f;
        f.addSolNode("a", kSolWallet);
        f.server.answer(kListPath, answer);
        f.run({"a"});
        QCOMPARE(f.recorded.log.size(), 1);
        QVERIFY2(f.recorded.log.first().startsWith(line), qPrintable(f.recorded.log.first()));
        if (line.contains("ERREUR")) {
            QVERIFY(f.confirmTitles.isEmpty());
            QVERIFY(f.recorded.pauses.isEmpty());
        } else {
            QCOMPARE(f.confirmSpins, (QList<QList<int>>{{1, 1, 1}}));
        }
    }

    // The balance: "balance" in SOL, nothing added on a second run; what does not read as
    // lamports within 64 bits writes nothing.
    void balance_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("lamports");
        QTest::addColumn<QString>("sol");
        QTest::newRow("balance 2.5") << QByteArray(R"({"data":{"balance":2.5}})") << "2500000000" << "2.50000000";
        QTest::newRow("lamports text") << QByteArray(R"({"data":{"lamports":"123"}})") << "123" << "0.00000012";
        QTest::newRow("lamports abc") << QByteArray(R"({"data":{"lamports":"abc"}})") << "" << "";
        QTest::newRow("balance too large") << QByteArray(R"({"data":{"balance":1e12}})") << "" << "";
        QTest::newRow("no data") << QByteArray(R"({"lamports":5})") << "" << "";
    }

    void balance()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, lamports);
        QFETCH(QString, sol);
        SolRunFixture f;
        f.balance = true;
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 0, body);
        f.run({"a"});
        f.run({"a"});

        const Node &n = f.graph.nodes["a"];
        QStringList written;
        for (const Attribute &a : n.attrs) {
            if (a.key.startsWith("balance_"))
                written.append(a.key + "=" + a.value);
        }
        const QString ok = "[OK] " + kSolWallet + " → 0 relation(s) créées";
        if (lamports.isEmpty()) {
            QVERIFY(written.isEmpty());
            const QString error = "[ERREUR] " + kSolWallet + " — solde : Format de solde inattendu";
            QCOMPARE(f.recorded.log, (QStringList{error, ok, error, ok}));
        } else {
            QCOMPARE(written, (QStringList{"balance_lamports=" + lamports, "balance_sol=" + sol}));
            QCOMPARE(f.recorded.log, (QStringList{ok, ok}));
        }
    }

    // Eligible types only; a refused confirmation skips the node; a refused options dialog
    // shows nothing more.
    void eligibilityAndRefusals()
    {
        SolRunFixture f;
        f.addSolNode("a", kSolWallet, " adresse sol ");
        f.addSolNode("b", solAddress(2), "ADRESSE SOLANA (SOLSCAN)");
        f.addSolNode("c", solAddress(3), "ADRESSE ETH");
        f.serveAddress(kSolWallet, 3);
        f.confirmAccept = false;
        f.run({"c", "a", "b"});
        QCOMPARE(f.recorded.log, (QStringList{"[SKIP] " + kSolWallet + " — action annulée",
                                              "[SKIP] " + solAddress(2) + " — action annulée"}));
        QCOMPARE(f.confirmSpins, (QList<QList<int>>{{1, 3, 3}, {1, 3, 3}}));

        SolRunFixture g;
        g.addSolNode("c", solAddress(3), "ADRESSE ETH");
        g.run({"c"});
        QCOMPARE(g.answers.execTitles, QStringList{"Transactions (Sol)"});
        QVERIFY(g.recorded.log.isEmpty());

        g.addSolNode("a", kSolWallet);
        g.acceptOptions = false;
        g.run({"a"});
        QVERIFY(g.server.requests().isEmpty());
    }

    // Cancel during the batches: the detail requests stop at once, what was fetched is drawn
    // and logged, and the next node never starts.
    void cancelDuringBatches()
    {
        SolRunFixture f;
        f.chosen = 20;
        f.addSolNode("a", kSolWallet);
        f.addSolNode("b", solAddress(2));
        f.serveAddress(kSolWallet, 20);
        const QString third = detailPath(2);
        f.server.onRequest = [&](const FakeHttpRequest &r) {
            if (r.path == third) {
                f.parent.findChild<ComponentUtils::ComponentProgressDialog *>()->cancelButton->click();
            }
        };
        f.run({"a", "b"});
        QCOMPARE(f.pathsStartingWith("/transaction/").size(), 3);
        QCOMPARE(edgesFrom(f.graph, "a").size(), 3);
        QCOMPARE(f.recorded.log.first(), "[OK] " + kSolWallet + " → 3 relation(s) créées");
        QCOMPARE(f.server.paths().count(kListPath), 1);
    }

    // A signature from the reply that is not Base58 never reaches a path.
    void signatureNeverInjected()
    {
        SolRunFixture f;
        f.chosen = 3;
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 1);
        const QJsonArray list{QJsonObject{{"txHash", "../account?address=x"}}, QJsonObject{{"signature", "a/b"}},
                              QJsonObject{{"txHash", solSignature(0)}}};
        f.server.answer(kListPath, FakeHttpResponse::json(jsonBody(QJsonObject{{"data", list}})));
        f.run({"a"});
        QCOMPARE(f.pathsStartingWith("/transaction/"), QStringList{detailPath(0)});
        QCOMPARE(f.server.paths().count("/account"), 0);
        QCOMPARE(f.recorded.log, QStringList{"[OK] " + kSolWallet + " → 1 relation(s) créées"});
    }

    // A redirect to another origin is followed without the key.
    void keyStaysOnItsOrigin()
    {
        SolRunFixture f;
        FakeHttpServer other;
        f.addSolNode("a", kSolWallet);
        other.answer(kListPath, FakeHttpResponse::json(R"({"data":[]})"));
        f.server.answer(kListPath, FakeHttpResponse::redirect((other.baseUrl() + kListPath + "?address=" + kSolWallet).toUtf8()));
        f.run({"a"});
        QCOMPARE(f.server.requests().first().header("x-api-key"), SolRunFixture::kKey.toUtf8());
        QCOMPARE(other.requests().size(), 1);
        QVERIFY(!other.requests().first().hasHeader("x-api-key"));
        QCOMPARE(other.requests().first().header("User-Agent"), QByteArray("DererOri/1.0"));
        QCOMPARE(f.recorded.log, QStringList{"[OK] " + kSolWallet + " → 0 relation(s) créées"});
    }

    // The node deleted while a request is pending: no relation from a missing node, the skip
    // line, and the run goes on.
    void nodeDeletedDuringRequest_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("list") << kListPath;
        QTest::newRow("detail") << detailPath(1);
    }

    void nodeDeletedDuringRequest()
    {
        QFETCH(QString, path);
        SolRunFixture f;
        f.chosen = 3;
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 3);
        f.server.onRequest = [&](const FakeHttpRequest &r) {
            if (r.path == path)
                f.graph.nodes.remove("a");
        };
        f.run({"a"});
        QCOMPARE(f.recorded.log, QStringList{"[SKIP] " + kSolWallet + " — nœud supprimé pendant la requête"});
        QVERIFY(f.graph.edges.isEmpty());
        for (const Node &n : f.graph.nodes)
            QVERIFY(n.label != solAddress(100));
    }
};

KALVIO_TEST(TestSolRuns)
#include "tst_solruns.moc"
