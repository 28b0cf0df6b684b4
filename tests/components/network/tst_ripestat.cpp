/*
 * Exercises the RIPEstat-backed AS and prefix components against a fake HTTP server that replays
 * canned JSON bodies. Each test builds an AsRunFixture, registers or queues answers per request
 * path before calling run, adds one AS or CIDR node, and runs one component on it. It then checks
 * the paths and queries the server saw, the attributes written on the node, the nodes created
 * around it, the recorded log lines and pauses, and the RunOutcome. Tests that read the outcome
 * first drain any earlier one with ComponentRun::takeLastOutcome, so the value read afterwards
 * belongs to this run.
 */
#include "asrunfixture.h"

#include "common/testregistry.h"

#include "components/network/componentastocidr.h"
#include "components/network/componentastodownstreams.h"
#include "components/network/componentastopeers.h"
#include "components/network/componentastoupstreams.h"
#include "components/componentprogressdialog.h"
#include "components/componentrun.h"
#include "components/network/componentcidrtoas.h"

#include <QNetworkReply>
#include <QTest>

#include <cmath>

// The five AS and prefix components against their default service, the RIPEstat Data API,
// with answers written after its documented forms (AS3333 and 193.0.0.0/21, the RIPE NCC's).

namespace {

// Holds three "left" neighbours, one "right" and one "uncertain"; each data row below selects one
// type, so the same body serves the downstream, upstream and peer cases.
const QByteArray kNeighbours = R"json({"messages":[],"see_also":[],"version":"5.1",
 "data_call_name":"asn-neighbours","data_call_status":"supported","cached":false,
 "data":{"resource":"3333","query_starttime":"2024-05-01T08:00:00","query_endtime":"2024-05-01T08:00:00",
  "latest_time":"2024-05-01T08:00:00","earliest_time":"2024-05-01T08:00:00",
  "neighbour_counts":{"left":3,"right":1,"unique":5,"uncertain":1},
  "neighbours":[{"asn":1103,"type":"left","power":12,"v4_peers":0,"v6_peers":0},
   {"asn":2603,"type":"left","power":30,"v4_peers":0,"v6_peers":0},
   {"asn":12859,"type":"left","power":4,"v4_peers":0,"v6_peers":0},
   {"asn":197000,"type":"right","power":2,"v4_peers":0,"v6_peers":0},
   {"asn":25152,"type":"uncertain","power":1,"v4_peers":0,"v6_peers":0}]},
 "query_id":"20240501080000-0a1b2c3d","process_time":42,"server_id":"app111",
 "build_version":"live.2024.4.24.167","status":"ok","status_code":200,"time":"2024-05-01T08:00:00.123456"})json";

// Holds three prefixes, one of them IPv6; the prefixes row expects them back in exactly this
// order.
const QByteArray kAnnounced = R"json({"messages":[],"see_also":[],"version":"1.2",
 "data_call_name":"announced-prefixes","data_call_status":"supported",
 "data":{"prefixes":[{"prefix":"193.0.0.0/21","timelines":[{"starttime":"2024-04-17T08:00:00","endtime":"2024-05-01T08:00:00"}]},
   {"prefix":"2001:67c:2e8::/48","timelines":[{"starttime":"2024-04-17T08:00:00","endtime":"2024-05-01T08:00:00"}]},
   {"prefix":"193.0.10.0/23","timelines":[{"starttime":"2024-04-17T08:00:00","endtime":"2024-05-01T08:00:00"}]}],
  "query_starttime":"2024-04-17T08:00:00","query_endtime":"2024-05-01T08:00:00","resource":"3333",
  "latest_time":"2024-05-01T08:00:00","earliest_time":"2000-08-18T08:00:00"},
 "status":"ok","status_code":200,"time":"2024-05-01T08:00:01.5"})json";

// Holds a single AS entry whose "holder" text prefixToAs expects to be ignored, so only the number
// becomes an attribute.
const QByteArray kPrefixOverview = R"json({"messages":[],"see_also":[],"version":"1.3",
 "data_call_name":"prefix-overview","data_call_status":"supported",
 "data":{"is_less_specific":false,"announced":true,
  "asns":[{"asn":3333,"holder":"RIPE-NCC-AS - Reseaux IP Europeens Network Coordination Centre (RIPE NCC)"}],
  "related_prefixes":[],"resource":"193.0.0.0/21","type":"prefix",
  "block":{"resource":"193.0.0.0/8","desc":"RIPE NCC (Status: ALLOCATED)","name":"IANA IPv4 Address Space Registry"},
  "actual_num_related":0,"query_time":"2024-05-01T08:00:00","num_filtered_out":0},
 "status":"ok","status_code":200,"time":"2024-05-01T08:00:02"})json";

// A refusal in RIPEstat's own form: "status" "error" and its "messages".
const QByteArray kUnknownResource = R"json({"messages":[["info","Results exclude routes with very low visibility."],
 ["error","The given resource is not valid: AS3333x"]],"see_also":[],"version":"5.1",
 "data_call_name":"asn-neighbours","data_call_status":"supported","cached":false,"data":{},
 "query_id":"20240501080000-0a1b2c3e","process_time":3,"server_id":"app112",
 "build_version":"live.2024.4.24.167","status":"error","status_code":400,"time":"2024-05-01T08:00:00.2"})json";

// The rate-limit text sits inside a "status":"error" body. Served with HTTP 200 it counts as an
// unknown format; served with status 429 and Retry-After it triggers a wait and a retry.
const QByteArray kRateLimited = R"json({"messages":[["error","Rate limit exceeded: too many requests from your address."]],
 "data_call_name":"asn-neighbours","data_call_status":"supported","data":{},
 "status":"error","status_code":429,"time":"2024-05-01T08:00:00.3"})json";

// Has an empty "asns" array, the case the component logs as "aucun AS trouvé" without enriching
// the node.
const QByteArray kNoAs = R"json({"messages":[],"see_also":[],"version":"1.3",
 "data_call_name":"prefix-overview","data_call_status":"supported",
 "data":{"is_less_specific":false,"announced":false,"asns":[],"related_prefixes":[],"resource":"192.0.2.0/24",
  "type":"prefix","block":{"resource":"192.0.0.0/8","desc":"","name":""},"actual_num_related":0,
  "query_time":"2024-05-01T08:00:00","num_filtered_out":0},
 "status":"ok","status_code":200,"time":"2024-05-01T08:00:02"})json";

} // namespace

class TestRipeStat : public QObject
{
    Q_OBJECT

private slots:
    // The neighbour components keep the neighbours of their side of the AS paths, the prefixes
    // component every announced prefix; each asks the RIPEstat path with "resource=AS3333".
    void asComponents_data()
    {
        // Indexes the switch in asComponents: 0 is downstreams, 1 upstreams, 2 peers, and any
        // other value prefixes.
        QTest::addColumn<int>("component");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("values");
        const QString neighbours = QStringLiteral("/data/asn-neighbours/data.json");
        QTest::newRow("downstreams: right") << 0 << neighbours << kNeighbours << "downstream" << QStringList{"AS197000"};
        // The expected upstreams are in text order, not in the answer's numeric order: the answer
        // gives 1103, 2603, 12859, but "AS12859" sorts before "AS2603".
        QTest::newRow("upstreams: left")
            << 1 << neighbours << kNeighbours << "upstream" << QStringList{"AS1103", "AS12859", "AS2603"};
        QTest::newRow("peers: uncertain") << 2 << neighbours << kNeighbours << "peer" << QStringList{"AS25152"};
        // Unlike the neighbour rows, the prefix list keeps the answer's order.
        QTest::newRow("prefixes") << 3 << QStringLiteral("/data/announced-prefixes/data.json") << kAnnounced << "cidr"
                                  << QStringList{"193.0.0.0/21", "2001:67c:2e8::/48", "193.0.10.0/23"};
    }

    void asComponents()
    {
        QFETCH(int, component);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, key);
        QFETCH(QStringList, values);
        AsRunFixture f;
        f.ripeStat = true;
        f.offerCreation();
        // Registers a standing answer for the path before the run, so the component's single
        // request finds it.
        f.server.answer(path, FakeHttpResponse::json(body));
        f.addAsNode(QStringLiteral("n"), QStringLiteral("RIPE NCC"), QStringLiteral("AS3333"));
        // Fixes the AS node at (100, 100); the distance checks at the end measure offsets from
        // this point.
        f.graph.nodes[QStringLiteral("n")].pos = QPointF(100, 100);
        const QStringList ids{QStringLiteral("n")};
        switch (component) {
        case 0: f.run<ComponentAsToDownstreams>(ids); break;
        case 1: f.run<ComponentAsToUpstreams>(ids); break;
        case 2: f.run<ComponentAsToPeers>(ids); break;
        default: f.run<ComponentAsToCidr>(ids); break;
        }
        // Exactly one request was sent, and it went to the row's path.
        QCOMPARE(f.server.paths(), QStringList{path});
        // The query as the options' URL writes it, nothing added.
        QCOMPARE(f.server.requests().first().query, QStringLiteral("resource=AS3333"));
        QCOMPARE(attributeValues(f.graph.nodes.value(QStringLiteral("n")), key), values);
        // One log line per AS node; its count is the number of values found, e.g. "[OK] AS3333 → 3
        // " for upstreams.
        QCOMPARE(f.recorded.log.size(), 1);
        QVERIFY2(f.recorded.log.first().startsWith(QStringLiteral("[OK] AS3333 → %1 ").arg(values.size())),
                 qPrintable(f.recorded.log.first()));

        // The created nodes stand apart from each other, around the AS node.
        QCOMPARE(f.graph.nodes.size(), 1 + values.size());
        QList<QPointF> places;
        for (const Node &n : std::as_const(f.graph.nodes)) {
            if (n.id == QLatin1String("n"))
                continue;
            QVERIFY(values.contains(n.label));
            const QPointF offset = n.pos - QPointF(100, 100);
            // Each created node must lie at least 159 units from (100, 100), and every pair of
            // created nodes more than 50 units apart.
            QVERIFY(std::hypot(offset.x(), offset.y()) >= 159.0);
            for (const QPointF &other : std::as_const(places))
                QVERIFY(std::hypot(n.pos.x() - other.x(), n.pos.y() - other.y()) > 50.0);
            places.append(n.pos);
        }
    }

    // The AS of a prefix by "prefix-overview": its number; the answer's "holder" is no name or
    // description, so nothing more is written.
    void prefixToAs()
    {
        AsRunFixture f;
        f.ripeStat = true;
        f.server.answer(QStringLiteral("/data/prefix-overview/data.json"), FakeHttpResponse::json(kPrefixOverview));
        f.addNode(QStringLiteral("c"), QStringLiteral("193.0.0.0/21"), QStringLiteral("CIDR"));
        // Runs on a node typed "CIDR" whose label is the prefix that goes into the query.
        f.run<ComponentCidrToAs>({QStringLiteral("c")});
        QCOMPARE(f.server.requests().size(), 1);
        QCOMPARE(f.server.requests().first().query, QStringLiteral("resource=193.0.0.0/21"));
        // Only an "asn" attribute is written; no holder name or description is added.
        QCOMPARE(attributePairs(f.graph.nodes.value(QStringLiteral("c"))),
                 (QList<QPair<QString, QString>>{{"asn", "AS3333"}}));
        QCOMPARE(f.recorded.log, QStringList{QStringLiteral("[OK] 193.0.0.0/21 → AS3333")});
    }

    // A prefix that no AS announces: "[OK] … → aucun AS trouvé", yet a node without result, not
    // an enriched one.
    void prefixWithoutAs()
    {
        AsRunFixture f;
        f.ripeStat = true;
        f.server.answer(QStringLiteral("/data/prefix-overview/data.json"), FakeHttpResponse::json(kNoAs));
        f.addNode(QStringLiteral("c"), QStringLiteral("192.0.2.0/24"), QStringLiteral("CIDR"));
        RunOutcome stale;
        // Drains any outcome left by an earlier test, so the takeLastOutcome call after the run
        // reads this run's outcome.
        ComponentRun::takeLastOutcome(&stale);
        f.run<ComponentCidrToAs>({QStringLiteral("c")});
        QCOMPARE(f.recorded.log, QStringList{QStringLiteral("[OK] 192.0.2.0/24 → aucun AS trouvé")});
        RunOutcome outcome;
        QVERIFY(ComponentRun::takeLastOutcome(&outcome));
        // The node is counted as "sans résultat", not as enriched or as an error, even though the
        // log line reads "[OK]".
        QCOMPARE(outcome.summary(), QStringLiteral("0 nœud(s) enrichi(s), 0 erreur(s), 0 ignoré(s), 1 sans résultat"));
        QVERIFY(f.graph.nodes.value(QStringLiteral("c")).attrs.isEmpty());
    }

    // RIPEstat's failures: its own "status" "error" without an array is of neither form; an
    // HTTP error is Qt's number alone, the body unread; a 429 is waited as it says and asked
    // again.
    void failures_data()
    {
        // The answers are queued in order on one path and served one per request.
        QTest::addColumn<QList<FakeHttpResponse>>("answers");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("requests");
        FakeHttpResponse limited = FakeHttpResponse::json(kRateLimited, 429);
        // Retry-After of 20 s; the failures test looks for pauses in (19000, 20000] ms.
        limited.headers = {{"Retry-After", "20"}};
        // An error body with HTTP 200 fits neither expected form and is logged as an unknown
        // format after one request.
        QTest::newRow("error status, HTTP 200")
            << QList<FakeHttpResponse>{FakeHttpResponse::json(kUnknownResource)}
            << "[ERREUR] AS3333 — Format provider inconnu" << 1;
        // With HTTP 400 the body is not read; the line carries Qt's numeric error code alone.
        QTest::newRow("error status, HTTP 400")
            << QList<FakeHttpResponse>{FakeHttpResponse::json(kUnknownResource, 400)}
            << QStringLiteral("[ERREUR] AS3333 — Réseau: %1").arg(int(QNetworkReply::ProtocolInvalidOperationError))
            << 1;
        QTest::newRow("limit in an error status")
            << QList<FakeHttpResponse>{FakeHttpResponse::json(kRateLimited)}
            << "[ERREUR] AS3333 — Format provider inconnu" << 1;
        // One 429, then the real answer: two requests, and the final line reports the single
        // "right" neighbour.
        QTest::newRow("429, then the answer")
            << QList<FakeHttpResponse>{limited, FakeHttpResponse::json(kNeighbours)}
            << "[OK] AS3333 → 1 downstream(s) (appliqués selon votre choix)" << 2;
        // With four 429s queued, the run gives up after the fourth request and logs Qt's
        // UnknownContentError code.
        QTest::newRow("429 that stays")
            << QList<FakeHttpResponse>{limited, limited, limited, limited}
            << QStringLiteral("[ERREUR] AS3333 — Réseau: %1").arg(int(QNetworkReply::UnknownContentError)) << 4;
    }

    void failures()
    {
        QFETCH(QList<FakeHttpResponse>, answers);
        QFETCH(QString, line);
        QFETCH(int, requests);
        AsRunFixture f;
        f.ripeStat = true;
        // Each queued answer is used once, in order, so the number of requests equals how many
        // answers the run consumed.
        for (const FakeHttpResponse &answer : std::as_const(answers))
            f.server.enqueue(QStringLiteral("/data/asn-neighbours/data.json"), answer);
        f.addAsNode(QStringLiteral("n"), QStringLiteral("RIPE NCC"), QStringLiteral("AS3333"));
        f.run<ComponentAsToDownstreams>({QStringLiteral("n")});
        QCOMPARE(f.server.requests().size(), requests);
        QCOMPARE(f.recorded.log.last(), line);
        // One "[INFO]" line and one wait of the 20 s asked before each new try.
        QCOMPARE(f.recorded.log.size(), requests);
        int waits = 0;
        // Only pauses close to the 20 s Retry-After are counted; the jitter value is ignored.
        for (const auto &[ms, jitter] : std::as_const(f.recorded.pauses))
            waits += ms > 19000 && ms <= 20000 ? 1 : 0;
        // For example, "429, then the answer" makes 2 requests, 2 log lines (one "[INFO]" and the
        // "[OK]") and 1 wait.
        QCOMPARE(waits, requests - 1);
    }

    // Cancel during the wait a 429 asked for: nothing more is sent, and the node counts as
    // not processed, not as a node without result.
    void cancelDuringLimitWait()
    {
        AsRunFixture f;
        f.ripeStat = true;
        FakeHttpResponse limited = FakeHttpResponse::json(kRateLimited, 429);
        limited.headers = {{"Retry-After", "20"}};
        f.server.enqueue(QStringLiteral("/data/asn-neighbours/data.json"), limited);
        // The queued 429 is served to the first request; the standing answer would serve any later
        // one.
        f.server.answer(QStringLiteral("/data/asn-neighbours/data.json"), FakeHttpResponse::json(kNeighbours));
        f.addAsNode(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("AS3333"));
        f.addAsNode(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("AS3334"));
        ComponentUtils::setPauseRecorder([&f](int ms, int) {
            // Only a pause over 10 s sets off the click, i.e. the 20 s Retry-After wait, so the
            // cancel lands during that wait.
            if (ms > 10000)
                f.parent.findChild<ComponentUtils::ComponentProgressDialog *>()->cancelButton->click();
        });
        RunOutcome stale;
        ComponentRun::takeLastOutcome(&stale);
        f.run<ComponentAsToDownstreams>({QStringLiteral("a"), QStringLiteral("b")});
        // Node "a" was never retried after its 429, and node "b" was never asked at all.
        QCOMPARE(f.server.requests().size(), 1);
        QCOMPARE(f.recorded.log, QStringList{QStringLiteral("[INFO] Limite de requêtes du service atteinte (HTTP "
                                                            "429): nouvel essai dans 20 s")});
        RunOutcome outcome;
        QVERIFY(ComponentRun::takeLastOutcome(&outcome));
        // Both nodes count as not processed after the cancel; neither is counted as "sans
        // résultat".
        QCOMPARE(outcome.summary(), QStringLiteral("0 nœud(s) enrichi(s), 0 erreur(s), 0 ignoré(s), annulé: 2 non traité(s)"));
    }
};

KALVIO_TEST(TestRipeStat)
#include "tst_ripestat.moc"
