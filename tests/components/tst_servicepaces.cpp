/*
 * Runs each enrichment component that asks a rate-limited service against a FakeHttpServer, with
 * the service URLs pointed at it through ScopedServiceUrl and every options dialog accepted with a
 * key filled in. paceAtArrival has the server replay the service's 60-second counting window on
 * each request's arrival time and checks that the component's pacing keeps every request inside
 * the published count. cancelDuringLimitWait makes every answer a limit answer and clicks Cancel
 * from the pause recorder once a long wait begins, then checks that nothing more was sent and how
 * the outcome counts the nodes. Each run first drops any outcome left by an earlier test so the
 * checks read this run's outcome.
 */
#include "common/dialoganswers.h"
#include "common/fakehttpserver.h"
#include "common/runrecorder.h"
#include "common/scopedserviceurl.h"
#include "common/stillpaceclock.h"
#include "common/testregistry.h"

#include "components/componentprogressdialog.h"
#include "components/componentrun.h"
#include "components/componentutils.h"
#include "components/network/componentastocidr.h"
#include "components/network/componentastodownstreams.h"
#include "components/network/componentcidrtoas.h"
#include "components/network/componentipgeolocalisation.h"
#include "components/network/componentiptoas.h"
#include "components/threatintel/componentemailbreaches.h"
#include "components/threatintel/componentfilevirustotaldownload.h"
#include "components/threatintel/componentipvirustotal.h"
#include "components/threatintel/componentransomwarelivemoadescription.h"
#include "model/graph.h"
#include "net/requestpacer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

// Every component that asks a service with a published limit, run against a fake of that
// service: paces at arrival, and Cancel during the wait a limit answer asked for.

namespace {

// One value per component under test; runComponent, nodeFor and limitAnswer each switch on it.
enum class Asked { IpToAs, Geolocation, VirusTotalIp, Breaches, RansomwareGroups, AsDownstreams, AsToCidr, CidrToAs,
                   SampleDownload };

// One run of a component over `ids`, its options dialog accepted (with a key where it asks one).
void runComponent(Asked which, QWidget *parent, Graph *graph, const QStringList &ids)
{
    // The component is owned here and destroyed when this function returns.
    std::unique_ptr<EnrichmentComponent> component;
    switch (which) {
    case Asked::IpToAs:
        component = std::make_unique<ComponentIpToAs>(parent, graph, ids);
        break;
    case Asked::Geolocation:
        component = std::make_unique<ComponentIpGeolocalisation>(parent, graph, ids);
        break;
    case Asked::VirusTotalIp:
        component = std::make_unique<ComponentIpVirusTotal>(parent, graph, ids);
        break;
    case Asked::Breaches:
        component = std::make_unique<ComponentEmailBreaches>(parent, graph, ids);
        break;
    case Asked::RansomwareGroups:
        component = std::make_unique<ComponentRansomwareLiveMoaDescription>(parent, graph, ids);
        break;
    case Asked::AsDownstreams:
        component = std::make_unique<ComponentAsToDownstreams>(parent, graph, ids);
        break;
    case Asked::AsToCidr:
        component = std::make_unique<ComponentAsToCidr>(parent, graph, ids);
        break;
    case Asked::CidrToAs:
        component = std::make_unique<ComponentCidrToAs>(parent, graph, ids);
        break;
    case Asked::SampleDownload:
        component = std::make_unique<ComponentFileVirusTotalDownload>(parent, graph, ids);
        break;
    }
    // The checks after this call read the server and the outcome straight away, so the whole run
    // is expected to finish inside run().
    component->run();
}

// A node the component of `which` takes, the `n`-th of the run.
Node nodeFor(Asked which, int n)
{
    Node node;
    // Ids follow "n0", "n1", … so that PacedRun::ids() can rebuild the list from the count alone.
    node.id = QStringLiteral("n%1").arg(n);
    const QString address = QStringLiteral("192.0.2.%1").arg(n + 1);
    switch (which) {
    case Asked::IpToAs:
    case Asked::Geolocation:
    case Asked::VirusTotalIp:
        node.type = QStringLiteral("IP");
        node.label = address;
        break;
    case Asked::Breaches:
        // These nodes have no type; the address reaches the component through the attribute keyed
        // "email".
        node.label = QStringLiteral("Personne %1").arg(n);
        node.attrs.append({QStringLiteral("a"), QStringLiteral("email"), QStringLiteral("p%1@ex.com").arg(n)});
        break;
    case Asked::RansomwareGroups:
        node.label = QStringLiteral("Incident %1").arg(n);
        // Every incident names the same group, so each node asks about "akira".
        node.attrs.append({QStringLiteral("a"), QStringLiteral("MOA"), QStringLiteral("akira")});
        break;
    case Asked::AsDownstreams:
    case Asked::AsToCidr:
        node.type = QStringLiteral("AS");
        // Node 0 is labelled AS64500, node 1 AS64501, and the label is repeated in an "asn"
        // attribute.
        node.label = QStringLiteral("AS6450%1").arg(n);
        node.attrs.append({QStringLiteral("a"), QStringLiteral("asn"), node.label});
        break;
    case Asked::CidrToAs:
        node.type = QStringLiteral("CIDR");
        node.label = QStringLiteral("198.51.%1.0/24").arg(n);
        break;
    case Asked::SampleDownload:
        node.type = QStringLiteral("FICHIER");
        // Thirty-two copies of one letter, shifted per node: node 0 gets "aaa…a", node 1 "bbb…b",
        // so each node has its own label.
        node.label = QString(32, QLatin1Char('a' + n));
        break;
    }
    return node;
}

// Members are built in declaration order, so the server exists and has its base URL before the
// service overrides read it, and they are destroyed in reverse, ending the overrides before the
// server goes.
struct PacedRun
{
    FakeHttpServer server;
    ScopedServiceUrl asLookup{Service::AsLookup, server.baseUrl()};
    ScopedServiceUrl ipInfo{Service::IpInfo, server.baseUrl()};
    ScopedServiceUrl virusTotal{Service::VirusTotal, server.baseUrl()};
    ScopedServiceUrl breaches{Service::HaveIBeenPwned, server.baseUrl()};
    ScopedServiceUrl groups{Service::RansomwareLive, server.baseUrl()};
    DialogAnswers answers;
    RunRecorder recorded;
    QWidget parent;
    Graph graph;

    explicit PacedRun(int nodes, Asked which)
    {
        // A fake server may get the port of an earlier test's: no wait carries over.
        resetServicePacers();
        // Every dialog the run opens is accepted; a dialog that has a line edit named "apiKeyEdit"
        // gets the key "K" first.
        answers.onExec = [](QDialog *dialog) {
            if (auto *key = dialog->findChild<QLineEdit *>(QStringLiteral("apiKeyEdit")))
                key->setText(QStringLiteral("K"));
            return int(QDialog::Accepted);
        };
        for (int n = 0; n < nodes; ++n) {
            const Node node = nodeFor(which, n);
            graph.nodes.insert(node.id, node);
        }
    }

    // Rebuilds the ids from the node count, relying on the "n%1" names given by nodeFor.
    QStringList ids() const
    {
        QStringList all;
        for (int n = 0; n < graph.nodes.size(); ++n)
            all.append(QStringLiteral("n%1").arg(n));
        return all;
    }
};

// The service's limit answer in its own form.
FakeHttpResponse limitAnswer(Asked which)
{
    // Kept aside for the answers that need headers added before they are returned.
    FakeHttpResponse refused;
    switch (which) {
    case Asked::RansomwareGroups:
        return FakeHttpResponse::json(R"({"message":"1 per 1 minute"})"); // a 200, as the keyless API says it
    case Asked::VirusTotalIp:
    case Asked::SampleDownload:
        // VirusTotal's quota answer carries no wait header, only a 429 status and its error body.
        return FakeHttpResponse::json(R"({"error":{"code":"QuotaExceededError","message":"Quota exceeded"}})", 429);
    case Asked::IpToAs:
    case Asked::Geolocation:
        // The ip-api form: no requests left in the window and a time to live of 30 in its own
        // headers.
        refused = FakeHttpResponse::json(R"({"status":"fail","message":"too many requests"})", 429);
        refused.headers = {{"X-Rl", "0"}, {"X-Ttl", "30"}};
        return refused;
    // Covers Have I Been Pwned, AS downstreams, AS → CIDR and CIDR → AS; Retry-After asks for 30
    // seconds, a pause above the 20000 ms the cancel test waits for.
    default:
        refused = FakeHttpResponse::json(R"({"message":"Rate limit is exceeded."})", 429);
        refused.headers = {{"Retry-After", "30"}};
        return refused;
    }
}

} // namespace

// Lets Asked be stored in a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(Asked)

class TestServicePaces : public QObject
{
    Q_OBJECT

private slots:
    // The service counts the requests that arrive in its window; the first one takes 19 ms
    // longer on its way than the others (ransomware.live saw a few ms). With the margin kept
    // on each published pace, no request is refused and every node is enriched at the first try.
    void paceAtArrival_data()
    {
        QTest::addColumn<Asked>("which");
        // The number of requests the service accepts in one 60-second window.
        QTest::addColumn<int>("count");
        // One node more than the count (or two for ransomware.live), so every run must cross into
        // a second window.
        QTest::addColumn<int>("nodes");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray located = R"({"status":"success","lat":1,"lon":2,"as":"AS1 X","asname":"X","org":"O"})";
        // 45 per window and 46 nodes: the 46th request is accepted only once the first has left
        // the window.
        QTest::newRow("ip-api, IP → AS") << Asked::IpToAs << 45 << 46 << located;
        QTest::newRow("ip-api, geolocation") << Asked::Geolocation << 45 << 46 << located;
        QTest::newRow("VirusTotal") << Asked::VirusTotalIp << 4 << 5
                                    << QByteArray(R"({"data":{"attributes":{"reputation":1}}})");
        QTest::newRow("Have I Been Pwned") << Asked::Breaches << 10 << 11 << QByteArray("[]");
        QTest::newRow("ransomware.live") << Asked::RansomwareGroups << 1 << 3
                                         << QByteArray(R"({"name":"akira","description":"d","locations":[]})");
    }
    void paceAtArrival()
    {
        QFETCH(Asked, which);
        QFETCH(int, count);
        QFETCH(int, nodes);
        QFETCH(QByteArray, answer);
        const StillPaceClock still;
        PacedRun f(nodes, which);
        // Any request that has no limit answer queued gets the success answer of this row.
        f.server.setFallback(FakeHttpResponse::json(answer));
        QList<qint64> accepted;
        int refused = 0;
        f.server.onRequest = [&](const FakeHttpRequest &request) {
            // The first request is counted 19 ms later than it was sent; with 45 per window the
            // 46th must then be sent at least 60019 ms after the first, so the pace needs a margin
            // above the bare window.
            const qint64 arrival = request.clockMs + (f.server.requests().size() == 1 ? 19 : 0);
            int inWindow = 0;
            for (const qint64 at : std::as_const(accepted))
                inWindow += arrival - at < 60000 ? 1 : 0;
            if (inWindow >= count) {
                ++refused;
                // The refused request gets the service's own limit answer; the test requires that
                // this branch is never taken.
                f.server.enqueue(request.path, limitAnswer(which));
            } else {
                accepted.append(arrival);
            }
        };
        RunOutcome stale;
        // Drops any outcome left by an earlier test so the check below reads this run's outcome.
        ComponentRun::takeLastOutcome(&stale);
        runComponent(which, &f.parent, &f.graph, f.ids());

        QCOMPARE(refused, 0);
        // Exactly one request per node: nothing was retried.
        QCOMPARE(f.server.requests().size(), nodes);
        RunOutcome outcome;
        QVERIFY(ComponentRun::takeLastOutcome(&outcome));
        QCOMPARE(outcome.enriched, nodes);
        QCOMPARE(outcome.errors, 0);
    }

    // Cancel while the run waits as a limit answer asked: nothing more is sent, no line
    // counts the node, and the node waiting and the next one are both "non traité", in every
    // component that waits for a service.
    void cancelDuringLimitWait_data()
    {
        QTest::addColumn<Asked>("which");
        QTest::newRow("IP → AS") << Asked::IpToAs;
        QTest::newRow("geolocation") << Asked::Geolocation;
        QTest::newRow("VirusTotal") << Asked::VirusTotalIp;
        QTest::newRow("Have I Been Pwned") << Asked::Breaches;
        QTest::newRow("ransomware.live") << Asked::RansomwareGroups;
        QTest::newRow("AS downstreams") << Asked::AsDownstreams;
        QTest::newRow("AS → CIDR") << Asked::AsToCidr;
        QTest::newRow("CIDR → AS") << Asked::CidrToAs;
        QTest::newRow("sample download") << Asked::SampleDownload;
    }
    void cancelDuringLimitWait()
    {
        QFETCH(Asked, which);
        PacedRun f(2, which);
        // Every request is answered with the limit answer, so the first node already hits the
        // limit.
        f.server.setFallback(limitAnswer(which));
        bool clicked = false;
        // Clicks Cancel once, and only on a pause of at least 20000 ms, so short pacing pauses
        // pass and only the wait a limit answer asks for triggers it.
        ComponentUtils::setPauseRecorder([&](int ms, int) {
            if (ms < 20000 || clicked)
                return;
            clicked = true;
            f.parent.findChild<ComponentUtils::ComponentProgressDialog *>()->cancelButton->click();
        });
        RunOutcome stale;
        ComponentRun::takeLastOutcome(&stale);
        runComponent(which, &f.parent, &f.graph, f.ids());

        QVERIFY(clicked);
        // Only the first node's request was sent; nothing went out after the cancel.
        QCOMPARE(f.server.requests().size(), 1);
        // The only lines allowed are the limit notice and lines prefixed "[VT]": no line reports a
        // node as enriched, skipped or in error.
        for (const QString &line : std::as_const(f.recorded.log)) {
            QVERIFY2(line.startsWith(QStringLiteral("[INFO] Limite de requêtes du service atteinte"))
                         || line.startsWith(QLatin1String("[VT]")),
                     qPrintable(line));
        }
        RunOutcome outcome;
        QVERIFY(ComponentRun::takeLastOutcome(&outcome));
        QVERIFY(outcome.cancelled);
        // Both the node that was waiting and the one after it count as not processed.
        QCOMPARE(outcome.notProcessed, 2);
        QCOMPARE(outcome.errors + outcome.enriched + outcome.skipped + outcome.withoutResult, 0);
        QVERIFY2(outcome.summary().endsWith(QStringLiteral("annulé: 2 non traité(s)")), qPrintable(outcome.summary()));
    }
};

KALVIO_TEST(TestServicePaces)
#include "tst_servicepaces.moc"
