/*
 * Tests the ip-api geolocation component in two layers. The first is readGeoAnswer, which turns
 * one JSON body into a GeoResult (ok flag, error text, asn) and is checked row by row from a data
 * table. The second is full runs through AsRunFixture: the fixture serves a canned answer for each
 * request path and records the log lines, the pauses and the graph's nodes. Before each run, a
 * test sets widgets of the options dialog, found by object name, then reads back the requests, the
 * log, the pauses, and the coordinates and attributes of the nodes. Each test builds its own
 * fixture, so no state carries over between them.
 */
#include "asrunfixture.h"

#include "common/testregistry.h"

#include "components/network/componentipgeolocalisation.h"

#include <QTest>

namespace {

using Pairs = QList<QPair<QString, QString>>;

// A success answer carrying every field a run writes; only the "AS3215" token of its "as" text
// ends up in the asn attribute, as the run test shows.
const QByteArray kParis =
    R"({"status":"success","lat":48.8566,"lon":2.3522,"country":"France","city":"Paris","org":"Org","as":"AS3215 Orange"})";

} // namespace

class TestIpGeolocalisation : public QObject
{
    Q_OBJECT

private slots:
    // What an answer gives, or the failure text it gives.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The asn column is the expected AS token, empty when none is found.
        QTest::addColumn<QString>("error"); // empty: ok
        QTest::addColumn<QString>("asn");
        QTest::newRow("full") << kParis << QString() << "AS3215";
        // With no "status" key the answer still counts as a success; the asn is the token spelled
        // "AS" plus digits, so "xAS1" is passed over and "AS22" kept.
        QTest::newRow("no status") << QByteArray(R"({"lat":1,"lon":2,"as":"xAS1 AS22"})") << QString() << "AS22";
        // A lower-case "as15169" gives no asn: the "AS" prefix is matched with its case.
        QTest::newRow("lower-case as") << QByteArray(R"({"lat":1,"lon":2,"as":"as15169"})") << QString() << "";
        // "success" exactly: another letter case is a failure.
        QTest::newRow("capital S") << QByteArray(R"({"status":"Success","lat":1,"lon":2})") << "provider fail" << "";
        // Any status other than the exact "success" is a failure, and a string "message" becomes
        // the error text as it stands, here "m".
        QTest::newRow("upper case") << QByteArray(R"({"status":"SUCCESS","lat":1,"lon":2,"message":"m"})") << "m" << "";
        // A failure says the service's own message; "provider fail" without one; an empty one
        // stays empty (the run writes "échec").
        QTest::newRow("private range") << QByteArray(R"({"status":"fail","message":"private range","query":"10.0.0.1"})")
                                       << "private range" << "";
        // Without a string message the error falls back to "provider fail", whether the key is
        // absent or holds a number.
        QTest::newRow("no message") << QByteArray(R"({"status":"fail"})") << "provider fail" << "";
        QTest::newRow("message not a string") << QByteArray(R"({"status":"fail","message":3})")
                                              << "provider fail" << "";
        // A missing coordinate gives "absents"; a present one that is text, null or out of range
        // gives "invalides".
        QTest::newRow("lat only") << QByteArray(R"({"status":"success","lat":1})") << "lat/lon absents" << "";
        QTest::newRow("lat as text") << QByteArray(R"({"lat":"48.8","lon":2})") << "lat/lon invalides" << "";
        QTest::newRow("lon null") << QByteArray(R"({"lat":1,"lon":null})") << "lat/lon invalides" << "";
        // The ranges are closed at ±90 and ±180: 91 and -180.5 are both refused.
        QTest::newRow("latitude 91") << QByteArray(R"({"lat":91,"lon":0})") << "lat/lon invalides" << "";
        QTest::newRow("longitude -180.5") << QByteArray(R"({"lat":0,"lon":-180.5})") << "lat/lon invalides" << "";
        QTest::newRow("not JSON") << QByteArray("<html>") << "réponse non-JSON" << "";
    }

    void answers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QString, asn);
        // Only the parser is called here: no server, no run, no node.
        const ComponentIpGeolocalisation::GeoResult r = readGeoAnswer(body);
        // ok is true exactly when no error text is expected.
        QCOMPARE(r.ok, error.isEmpty());
        QCOMPARE(r.error, error);
        QCOMPARE(r.asn, asn);
    }

    // The run: requests, the lines, the delay between two requests and none for a skip.
    void run()
    {
        AsRunFixture f;
        f.server.answer(QStringLiteral("/json/192.0.2.1"), ipApiAnswer(kParis));
        f.server.answer(QStringLiteral("/json/2001:db8::1"),
                        ipApiAnswer(R"({"status":"success","lat":-1.5,"lon":-2.25,"country":"Pays","city":"",
                                        "org":"","as":"","query":"2001:db8::1"})"));
        f.server.answer(QStringLiteral("/json/192.0.2.3"),
                        ipApiAnswer(R"({"status":"fail","message":"","query":"192.0.2.3"})"));
        // A plain-text 404 is logged with Qt's network error number, not the HTTP status; 203 is
        // QNetworkReply::ContentNotFoundError.
        f.server.answer(QStringLiteral("/json/192.0.2.4"), FakeHttpResponse::text("404 page not found", 404));
        f.server.answer(QStringLiteral("/json/192.0.2.5"), ipApiAnswer(R"({"status":"success","lat":1,"lon":2})"));
        f.server.answer(QStringLiteral("/json/192.0.2.6"), ipApiAnswer(R"({"status":"success","lat":"x","lon":2})"));
        f.options = [](ComponentOptionsDialog *d) { namedChild<QSpinBox>(d, "delaySpin")->setValue(700); };
        f.addNode(QStringLiteral("paris"), QStringLiteral("192.0.2.1"), QStringLiteral("IP"));
        // Both the label and the type are padded, and the type has mixed case: they are trimmed
        // and the type is compared without case, so the request goes to "/json/2001:db8::1".
        f.addNode(QStringLiteral("v6"), QStringLiteral(" 2001:db8::1 "), QStringLiteral(" iP "));
        // A host name is not an address, so the node is skipped with no request and no pause.
        f.addNode(QStringLiteral("host"), QStringLiteral("example.org"), QStringLiteral("IP"));
        // A zone index with path and query characters is skipped as well, so no such text ever
        // reaches a request path.
        f.addNode(QStringLiteral("zone"), QStringLiteral("fe80::1%x/../y?z"), QStringLiteral("IP"));
        // This service failure has an empty message, which the log shows as "échec".
        f.addNode(QStringLiteral("empty"), QStringLiteral("192.0.2.3"), QStringLiteral("IP"));
        f.addNode(QStringLiteral("missing"), QStringLiteral("192.0.2.4"), QStringLiteral("IP"));
        f.addNode(QStringLiteral("bare"), QStringLiteral("192.0.2.5"), QStringLiteral("IP"));
        f.addNode(QStringLiteral("text"), QStringLiteral("192.0.2.6"), QStringLiteral("IP"));
        f.run<ComponentIpGeolocalisation>({"paris", "v6", "host", "zone", "empty", "missing", "bare", "text"});

        // Every request asks for exactly these nine fields.
        QCOMPARE(f.server.requests().first().query,
                 QStringLiteral("fields=status,message,lat,lon,country,city,org,as,query"));
        // Coordinates are printed with six decimals; the city is left out when empty ("/ Pays"),
        // and an answer with neither city nor country prints the coordinates alone.
        QCOMPARE(f.recorded.log,
                 (QStringList{QStringLiteral("[OK] 192.0.2.1 → lat=48.856600, lon=2.352200, Paris / France"),
                              QStringLiteral("[OK] 2001:db8::1 → lat=-1.500000, lon=-2.250000 / Pays"),
                              QStringLiteral("[SKIP] Label vide ou invalide pour le nœud host"),
                              QStringLiteral("[SKIP] Label vide ou invalide pour le nœud zone"),
                              QStringLiteral("[ERREUR] 192.0.2.3 — échec"),
                              QStringLiteral("[ERREUR] 192.0.2.4 — HTTP error: 203"),
                              QStringLiteral("[OK] 192.0.2.5 → lat=1.000000, lon=2.000000"),
                              QStringLiteral("[ERREUR] 192.0.2.6 — lat/lon invalides")}));
        // The delay, exactly, after each request, answered or not; nothing for the two skips.
        QCOMPARE(f.recorded.pauses, (QList<QPair<int, int>>(6, {700, 0})));
        // The parsed values are stored as they are, not the six-decimal log text.
        const Node paris = f.graph.nodes.value(QStringLiteral("paris"));
        QCOMPARE(paris.geoLat, std::optional<double>(48.8566));
        QCOMPARE(paris.geoLon, std::optional<double>(2.3522));
        QCOMPARE(attributePairs(paris),
                 (Pairs{{"pays", "France"}, {"ville", "Paris"}, {"org", "Org"}, {"asn", "AS3215"}}));
        // A failed parse and a service failure leave the node without coordinates.
        QVERIFY(!f.graph.nodes.value(QStringLiteral("text")).geoLat);
        QVERIFY(!f.graph.nodes.value(QStringLiteral("empty")).geoLat);

        // No delay: no pause at all.
        f.recorded.pauses.clear();
        // With a delay of 0, not even a zero-length pause is recorded.
        f.options = [](ComponentOptionsDialog *d) { namedChild<QSpinBox>(d, "delaySpin")->setValue(0); };
        f.run<ComponentIpGeolocalisation>({QStringLiteral("paris")});
        QVERIFY(f.recorded.pauses.isEmpty());
        // A second run on the same node adds nothing: each key and value pair is written only
        // once.
        QCOMPARE(f.graph.nodes.value(QStringLiteral("paris")).attrs.size(), 4);
    }

    // A node lacking either coordinate gets both; one that has both keeps them unless
    // "Écraser" is ticked; attributes are added whatever happened to the coordinates, once per
    // key (trimmed, any case) and value.
    void overwriteRule_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<bool>("hasLat");
        QTest::addColumn<bool>("hasLon");
        QTest::addColumn<bool>("latReplaced");
        QTest::addColumn<bool>("lonReplaced");
        QTest::newRow("both kept") << false << true << true << false << false;
        QTest::newRow("both, overwrite") << true << true << true << true << true;
        // When one coordinate is missing, both are replaced, even with overwrite off, so a node
        // never mixes old and new values.
        QTest::newRow("latitude only: both replaced") << false << true << false << true << true;
        QTest::newRow("longitude only: both replaced") << false << false << true << true << true;
        QTest::newRow("latitude only, overwrite") << true << true << false << true << true;
        QTest::newRow("none") << false << false << false << true << true;
    }

    void overwriteRule()
    {
        QFETCH(bool, overwrite);
        QFETCH(bool, hasLat);
        QFETCH(bool, hasLon);
        QFETCH(bool, latReplaced);
        QFETCH(bool, lonReplaced);
        AsRunFixture f;
        f.server.answer(QStringLiteral("/json/192.0.2.1"), ipApiAnswer(kParis));
        f.options = [overwrite](ComponentOptionsDialog *d) {
            namedChild<QCheckBox>(d, "overwriteCheck")->setChecked(overwrite);
        };
        // addNode returns a reference into the graph, so these edits are in place before the run.
        Node &n = f.addNode(QStringLiteral("n"), QStringLiteral("192.0.2.1"), QStringLiteral("IP"));
        if (hasLat)
            n.geoLat = 10.0;
        if (hasLon)
            n.geoLon = 20.0;
        // " PAYS "/France matches "pays"/France once the key is trimmed and compared without case,
        // so it is not added again; "ville"/Lyon differs in value, so "ville"/Paris is added
        // beside it.
        n.attrs = {{QStringLiteral("x"), QStringLiteral(" PAYS "), QStringLiteral("France")},
                   {QStringLiteral("y"), QStringLiteral("ville"), QStringLiteral("Lyon")}};
        f.run<ComponentIpGeolocalisation>({QStringLiteral("n")});
        const Node after = f.graph.nodes.value(QStringLiteral("n"));
        // Example row "latitude only": hasLat true, hasLon false, so both become Paris's 48.8566
        // and 2.3522 and the old 10.0 is lost.
        QCOMPARE(after.geoLat, std::optional<double>(latReplaced ? 48.8566 : 10.0));
        QCOMPARE(after.geoLon, std::optional<double>(lonReplaced ? 2.3522 : 20.0));
        QCOMPARE(f.recorded.log, QStringList{QStringLiteral("[OK] 192.0.2.1 → lat=48.856600, lon=2.352200, Paris / France")});
        // Existing attributes keep their place and their original key spelling; new ones follow in
        // answer order.
        QCOMPARE(attributePairs(after), (Pairs{{" PAYS ", "France"},
                                               {"ville", "Lyon"},
                                               {"ville", "Paris"},
                                               {"org", "Org"},
                                               {"asn", "AS3215"}}));
    }

    // No answer within the time-out, and an answer without attributes asked.
    void timeoutAndNoAttributes()
    {
        AsRunFixture f;
        // The first address never answers; with a time-out of 200 ms its node is logged "timeout"
        // and the run goes on to the second.
        f.server.answer(QStringLiteral("/json/192.0.2.1"), FakeHttpResponse::noAnswer());
        f.server.answer(QStringLiteral("/json/192.0.2.2"), ipApiAnswer(kParis));
        f.options = [](ComponentOptionsDialog *d) {
            namedChild<QSpinBox>(d, "timeoutSpin")->setValue(200);
            // With attributes off, the coordinates are still written but no attribute is added.
            namedChild<QCheckBox>(d, "attributesCheck")->setChecked(false);
        };
        f.addNode(QStringLiteral("a"), QStringLiteral("192.0.2.1"), QStringLiteral("IP"));
        f.addNode(QStringLiteral("b"), QStringLiteral("192.0.2.2"), QStringLiteral("IP"));
        f.run<ComponentIpGeolocalisation>({QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(f.recorded.log.first(), QStringLiteral("[ERREUR] 192.0.2.1 — timeout"));
        QVERIFY(f.graph.nodes.value(QStringLiteral("b")).geoLat);
        QVERIFY(f.graph.nodes.value(QStringLiteral("b")).attrs.isEmpty());
    }
};

KALVIO_TEST(TestIpGeolocalisation)
#include "tst_ipgeolocalisation.moc"
