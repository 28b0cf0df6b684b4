#include "solrunfixture.h"

#include "common/testregistry.h"
#include "common/stillpaceclock.h"

#include "net/requestpacer.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPushButton>
#include <QTest>

namespace {

using Pause = QPair<int, int>;
using Answer = std::optional<FakeHttpResponse>;

QStringList signatures(int from, int to)
{
    QStringList list;
    for (int i = from; i < to; ++i)
        list.append(solSignature(i));
    return list;
}

} // namespace

// Runs of the Solana component against a fake of Solana's JSON-RPC: requests, batches and
// retries, balance, the endpoint's pace and its failures, Cancel, and the faults it must not make.
class TestSolRuns : public QObject
{
    Q_OBJECT

private slots:
    // The three calls as sent: POSTs of JSON-RPC to the endpoint itself, each transaction's
    // detail asked once, the key only when one is set, the User-Agent "DererOri/1.0".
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
        f.chosen = 2;
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 3);
        f.run({"a"});

        QCOMPARE(f.methods(), (QStringList{"getSignaturesForAddress", "getBalance", "getTransaction", "getTransaction"}));
        const QList<FakeHttpRequest> &requests = f.server.requests();
        for (const FakeHttpRequest &r : requests) {
            QCOMPARE(r.method, QByteArray("POST"));
            QCOMPARE(r.path, QStringLiteral("/"));
            QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(r.header("User-Agent"), QByteArray("DererOri/1.0"));
            QCOMPARE(r.hasHeader("x-api-key"), !key.isEmpty());
            if (!key.isEmpty())
                QCOMPARE(r.header("x-api-key"), key.toUtf8());
            const QJsonObject call = QJsonDocument::fromJson(r.body).object();
            QCOMPARE(call.value("jsonrpc").toString(), QStringLiteral("2.0"));
            QVERIFY(call.contains("id"));
        }
        QCOMPARE(rpcParams(requests[0]),
                 (QJsonArray{kSolWallet, QJsonObject{{"limit", 500}}}));
        QCOMPARE(rpcParams(requests[1]), QJsonArray{kSolWallet});
        QCOMPARE(rpcParams(requests[2]),
                 (QJsonArray{solSignature(0), QJsonObject{{"encoding", "json"}, {"maxSupportedTransactionVersion", 0}}}));
        QCOMPARE(f.detailCalls(), signatures(0, 2));
        QCOMPARE(f.recorded.log, QStringList{"[OK] " + kSolWallet + " → 2 relation(s) créées"});
        QCOMPARE(f.confirmTitles, QStringList{"Confirmation – " + kSolWallet});
        QCOMPARE(f.confirmTexts, QStringList{"3 transaction(s) détectée(s) (approx)."});
        QCOMPARE(valuesOf(f.graph.nodes["a"], "balance_lamports"), QStringList{"7"});
        QVERIFY(f.progressAsideDuringConfirm);
        QVERIFY(!f.tracesHoldTheKey());
    }

    // Beyond the 1,000 signatures of one call, the list goes on from the last one ("before").
    void listPages()
    {
        SolRunFixture f;
        f.options = [](ComponentSolToTxDialog *d) { namedChild<QSpinBox>(d, "preCountSpin")->setValue(1500); };
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 1200);
        f.confirmAccept = false;
        f.run({"a"});
        QCOMPARE(f.methods(), (QStringList{"getSignaturesForAddress", "getSignaturesForAddress"}));
        QCOMPARE(rpcParams(f.server.requests()[0]).at(1).toObject(), (QJsonObject{{"limit", 1000}}));
        QCOMPARE(rpcParams(f.server.requests()[1]).at(1).toObject(),
                 (QJsonObject{{"limit", 500}, {"before", solSignature(999)}}));
        QCOMPARE(f.confirmTexts, QStringList{"1200 transaction(s) détectée(s) (approx)."});
    }

    // 20 transactions chosen, batches of 8: 8, 8 and 4 details, each followed by (120, 25), each
    // batch by (350, 80), the relations by (120, 25) each, the node by (900, 150); between two
    // calls, the endpoint's pace.
    void batches()
    {
        const StillPaceClock still;
        SolRunFixture f;
        f.chosen = 20;
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 25);
        f.run({"a"});

        QCOMPARE(f.detailCalls(), signatures(0, 20));
        QList<Pause> pauses;
        for (int batch : {8, 8, 4}) {
            for (int i = 0; i < batch; ++i)
                pauses.append({120, 25});
            pauses.append({350, 80});
        }
        for (int i = 0; i < 20; ++i)
            pauses.append({120, 25});
        pauses.append({900, 150});
        QCOMPARE(f.componentPauses(), pauses);
        // Between two calls, the endpoint's pace: a wait for what the pauses between them left.
        const QList<FakeHttpRequest> &calls = f.server.requests();
        for (qsizetype i = 1; i < calls.size(); ++i) {
            const qint64 spacing = calls.at(i).clockMs - calls.at(i - 1).clockMs;
            QVERIFY2(spacing >= RequestPacer::intervalFor(40, 10000), qPrintable(QString::number(spacing)));
        }
        QVERIFY(f.recorded.pauses.size() > pauses.size()); // the pauses alone do not keep it
        QCOMPARE(edgesFrom(f.graph, "a").size(), 20);
        QCOMPARE(f.recorded.log, QStringList{"[OK] " + kSolWallet + " → 20 relation(s) créées"});
    }

    // A detail that always fails: 4 attempts, back-off pauses between them, no log line. A 429
    // is waited for as the endpoint says and asked again, without counting as an attempt.
    void retries()
    {
        SolRunFixture f;
        f.chosen = 3;
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 3);
        int limited = 0;
        f.answer = [&](const QString &method, const QJsonArray &params) -> Answer {
            if (method != "getTransaction")
                return std::nullopt;
            if (params.at(0).toString() == solSignature(0))
                return FakeHttpResponse::text("busy", 503);
            if (params.at(0).toString() == solSignature(1) && limited++ == 0) {
                FakeHttpResponse r = FakeHttpResponse::json(R"({"jsonrpc":"2.0","error":{"code":429,"message":"Too many requests for a specific RPC call"},"id":1})", 429);
                r.headers = {{"Retry-After", "3"}};
                return r;
            }
            return std::nullopt;
        };
        f.run({"a"});

        QCOMPARE(f.detailCalls(), (QStringList{solSignature(0), solSignature(0), solSignature(0), solSignature(0),
                                               solSignature(1), solSignature(1), solSignature(2)}));
        QCOMPARE(f.componentPauses().mid(0, 4), (QList<Pause>{{400, 133}, {800, 266}, {1600, 533}, {120, 25}}));
        bool waitedAsAsked = false;
        for (const Pause &p : f.recorded.pauses)
            waitedAsAsked = waitedAsAsked || (p.second == 0 && p.first > 2000 && p.first <= 3000);
        QVERIFY(waitedAsAsked);
        QCOMPARE(f.recorded.log,
                 (QStringList{"[INFO] Limite de requêtes du service atteinte (HTTP 429): nouvel essai dans 3 s",
                              "[OK] " + kSolWallet + " → 2 relation(s) créées"}));
    }

    // The failures of the list call and what the log says: Qt's error number and text for a
    // failed request ("<base>": the endpoint), the JSON-RPC error with its message and code; a
    // failed list ends the node without a pause.
    void listFailures_data()
    {
        QTest::addColumn<FakeHttpResponse>("response");
        QTest::addColumn<QString>("line");
        const QString error = "[ERREUR] " + kSolWallet + " — ";
        QTest::newRow("empty list") << rpcResult(QJsonArray()) << "[OK] " + kSolWallet + " → 0 relation(s) créées";
        const QString failed = error + "Format txlist inattendu — ";
        QTest::newRow("rpc error") << rpcError(-32602, "Invalid param: WrongSize")
                                   << failed + "Requête refusée par le service — Invalid param: WrongSize (code -32602)";
        QTest::newRow("refused key") << FakeHttpResponse::json(R"({"jsonrpc":"2.0","error":{"code":-32401,"message":"Unauthorized"},"id":1})", 401)
                                     << failed + QStringLiteral("Réseau: %1 — Host requires authentication")
                                                     .arg(int(QNetworkReply::AuthenticationRequiredError));
        QTest::newRow("not json") << FakeHttpResponse::text("<html>busy</html>") << failed + "Réponse non JSON";
        QTest::newRow("result not a list") << rpcResult(QJsonObject{{"value", 1}}) << error + "Format txlist inattendu";
        QTest::newRow("no result") << FakeHttpResponse::json(R"({"jsonrpc":"2.0","id":1})") << error + "Format txlist inattendu";
        QTest::newRow("service error")
            << FakeHttpResponse::text("", 503)
            << failed + QStringLiteral("Réseau: %1 — Error transferring <base> - server replied: Service Unavailable")
                            .arg(int(QNetworkReply::ServiceUnavailableError));
    }

    void listFailures()
    {
        QFETCH(FakeHttpResponse, response);
        QFETCH(QString, line);
        SolRunFixture f;
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 0);
        f.answer = [&](const QString &, const QJsonArray &) -> Answer { return response; };
        f.run({"a"});
        line.replace(QStringLiteral("<base>"), f.server.baseUrl());
        QCOMPARE(f.recorded.log, QStringList{line});
        if (line.contains("ERREUR")) {
            QVERIFY(f.confirmTitles.isEmpty());
            QVERIFY(f.componentPauses().isEmpty());
        } else {
            QCOMPARE(f.confirmSpins, (QList<QList<int>>{{1, 1, 1}}));
        }
    }

    // The balance: "value" in lamports, nothing added on a second run; what does not read as
    // lamports within 64 bits writes nothing.
    void balance_data()
    {
        QTest::addColumn<QJsonValue>("result");
        QTest::addColumn<QString>("lamports");
        QTest::addColumn<QString>("sol");
        QTest::newRow("lamports") << QJsonValue(QJsonObject{{"context", QJsonObject{{"slot", 1}}}, {"value", 2500000000LL}})
                                  << "2500000000" << "2.50000000";
        QTest::newRow("fraction") << QJsonValue(QJsonObject{{"value", 2.5}}) << "" << "";
        QTest::newRow("text") << QJsonValue(QJsonObject{{"value", "abc"}}) << "" << "";
        QTest::newRow("no value") << QJsonValue(7) << "" << "";
    }

    void balance()
    {
        QFETCH(QJsonValue, result);
        QFETCH(QString, lamports);
        QFETCH(QString, sol);
        SolRunFixture f;
        f.balance = true;
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 0);
        f.balanceResult = result;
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
            const QString error = "[ERREUR] " + kSolWallet + " — balance: Format balance inattendu";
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

    // Cancel during the batches: the request in progress is given up, nothing more is sent, what
    // was fetched is drawn and logged, and the next node never starts.
    void cancelDuringBatches()
    {
        SolRunFixture f;
        f.chosen = 20;
        f.addSolNode("a", kSolWallet);
        f.addSolNode("b", solAddress(2));
        f.serveAddress(kSolWallet, 20);
        f.answer = [&](const QString &method, const QJsonArray &params) -> Answer {
            if (method == "getTransaction" && params.at(0).toString() == solSignature(2))
                f.parent.findChild<ComponentUtils::ComponentProgressDialog *>()->cancelButton->click();
            return std::nullopt;
        };
        f.run({"a", "b"});
        QCOMPARE(f.detailCalls(), signatures(0, 3));
        QCOMPARE(edgesFrom(f.graph, "a").size(), 2);
        QCOMPARE(f.recorded.log.first(), "[OK] " + kSolWallet + " → 2 relation(s) créées");
        QCOMPARE(f.methods().count("getSignaturesForAddress"), 1);
    }

    // Cancel while the list is asked: no confirmation, no balance, no detail.
    void cancelDuringList()
    {
        SolRunFixture f;
        f.balance = true;
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 3);
        f.answer = [&](const QString &, const QJsonArray &) -> Answer {
            f.parent.findChild<ComponentUtils::ComponentProgressDialog *>()->cancelButton->click();
            return std::nullopt;
        };
        f.run({"a"});
        QCOMPARE(f.methods(), QStringList{"getSignaturesForAddress"});
        QVERIFY(f.confirmTitles.isEmpty());
        QVERIFY(f.recorded.log.isEmpty());
    }

    // A signature from the reply that is not Base58 is never sent back.
    void signatureNeverInjected()
    {
        SolRunFixture f;
        f.chosen = 3;
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 1);
        f.signatures = QJsonArray{QJsonObject{{"signature", "\"},{\"x\":1"}}, QJsonObject{{"signature", "a/b"}},
                                  QJsonObject{{"signature", solSignature(0)}}};
        f.run({"a"});
        QCOMPARE(f.detailCalls(), QStringList{solSignature(0)});
        QCOMPARE(f.recorded.log, QStringList{"[OK] " + kSolWallet + " → 1 relation(s) créées"});
    }

    // A redirect to another origin is followed without the key.
    void keyStaysOnItsOrigin()
    {
        SolRunFixture f;
        FakeHttpServer other;
        f.addSolNode("a", kSolWallet);
        other.setFallback(rpcResult(QJsonArray()));
        f.server.setFallback(FakeHttpResponse::redirect((other.baseUrl() + "/rpc").toUtf8(), 307));
        f.run({"a"});
        QCOMPARE(f.server.requests().first().header("x-api-key"), SolRunFixture::kKey.toUtf8());
        QCOMPARE(other.requests().size(), 1);
        QVERIFY(!other.requests().first().hasHeader("x-api-key"));
        QCOMPARE(f.recorded.log, QStringList{"[OK] " + kSolWallet + " → 0 relation(s) créées"});
    }

    // A failure's trace names the endpoint by its origin alone: a provider's key in the URL's
    // path or query never reaches the developer log.
    void tracesHideAKeyInTheUrl()
    {
        SolRunFixture f;
        f.options = [&f](ComponentSolToTxDialog *d) {
            namedChild<QLineEdit>(d, "providerEdit")->setText(f.server.baseUrl() + "/v2/pr0v1der?api-key=pr0v1der");
        };
        f.addSolNode("a", kSolWallet);
        f.server.setFallback(rpcError(-32602, "Invalid param"));
        f.run({"a"});
        QCOMPARE(f.server.requests().size(), 1);
        QVERIFY(f.server.requests().first().path.contains("pr0v1der"));
        bool traced = false;
        for (const QString &line : TraceRecorder::lines()) {
            QVERIFY2(!line.contains("pr0v1der"), qPrintable(line));
            traced = traced || (line.startsWith("[SOLSCAN][RPC][ERR]") && line.contains("url= " + f.server.baseUrl()));
        }
        QVERIFY(traced);
    }

    // The node deleted while a request is pending: no relation from a missing node, the skip
    // line, and the run goes on.
    void nodeDeletedDuringRequest_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("list") << QStringLiteral("getSignaturesForAddress");
        QTest::newRow("detail") << QStringLiteral("getTransaction");
    }

    void nodeDeletedDuringRequest()
    {
        QFETCH(QString, method);
        SolRunFixture f;
        f.chosen = 3;
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 3);
        f.answer = [&](const QString &called, const QJsonArray &) -> Answer {
            if (called == method)
                f.graph.nodes.remove("a");
            return std::nullopt;
        };
        f.run({"a"});
        QCOMPARE(f.recorded.log, QStringList{"[SKIP] " + kSolWallet + " — nœud supprimé pendant la requête"});
        QVERIFY(f.graph.edges.isEmpty());
        for (const Node &n : f.graph.nodes)
            QVERIFY(n.label != solAddress(100));
    }

    // Under the real pace scale the public endpoint's pace is kept in time: calls at least a
    // quarter of a second apart (40 in 10 s).
    void paceKeptInTime()
    {
        SolRunFixture f;
        f.chosen = 2;
        f.addSolNode("a", kSolWallet);
        f.serveAddress(kSolWallet, 2);
        QList<qint64> at;
        QElapsedTimer clock;
        clock.start();
        f.answer = [&](const QString &method, const QJsonArray &) -> Answer {
            if (method == "getTransaction")
                at.append(clock.elapsed());
            return std::nullopt;
        };
        const double scale = Pacing::pauseScale();
        Pacing::setPauseScale(1.0);
        f.run({"a"});
        Pacing::setPauseScale(scale);
        QCOMPARE(at.size(), 2);
        // Seen by the server: the first request may reach it late (a new connection on a loaded
        // machine), so a quarter of the interval is allowed for that; no pace at all gives ~0.
        const int interval = RequestPacer::intervalFor(40, 10000);
        QVERIFY2(at[1] - at[0] >= interval - interval / 4, qPrintable(QString::number(at[1] - at[0])));
    }
};

KALVIO_TEST(TestSolRuns)
#include "tst_solruns.moc"
