/*
 * Tests the IP-to-AS component at three levels. ipFromLabel decides which node labels give an
 * address for the lookup path. readIpAsAnswer turns a JSON answer into an AS number, name and
 * organisation, or into a failure text. Whole runs through AsRunFixture check the requests that
 * reach the fake server, the log lines, the pauses, the attributes written, and the AS nodes found
 * or created. Inside run() and asNode() each later run reuses the same fixture, so it sees the
 * graph and the server answers the earlier runs left behind.
 */
#include "asrunfixture.h"

#include "common/testregistry.h"
#include "common/stillpaceclock.h"

#include "components/network/componentiptoas.h"

#include <QTest>

namespace {

using Pairs = QList<QPair<QString, QString>>;

// The query every lookup must carry; run() compares the first request's query with it, so the
// fields asked of the service are fixed here.
const QString kQuery = QStringLiteral("fields=status,message,as,asname,org,query");

} // namespace

class TestIpToAs : public QObject
{
    Q_OBJECT

private slots:
    // What reaches the URL: an address without zone id, trimmed; nothing else.
    void address_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("ip");
        QTest::newRow("IPv4") << "192.0.2.1" << "192.0.2.1";
        QTest::newRow("IPv6 with blanks") << "  2001:db8::1 " << "2001:db8::1";
        QTest::newRow("host name") << "example.org" << "";
        QTest::newRow("zone id") << "fe80::1%eth0" << "";
        // A label with a zone id is refused outright, so its "/../" or "?" can never reach the
        // request path and change it.
        QTest::newRow("zone id moving the query") << "fe80::1%x/../y?z" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("address and text") << "192.0.2.1 x" << "";
    }

    void address()
    {
        QFETCH(QString, label);
        QFETCH(QString, ip);
        QCOMPARE(ipFromLabel(label), ip);
    }

    // The AS number, name and organisation of an answer, or the failure text.
    void answers_data()
    {
        // The body as received, the three fields expected in IpAsInfo, and the message; an empty
        // error column means readIpAsAnswer must return true.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("org");
        QTest::addColumn<QString>("error");
        // The number is the first word of "as"; the name is asname when that is non-empty, else
        // the whole "as" text, as the next row shows.
        QTest::newRow("name from asname")
            << QByteArray(R"({"status":"success","as":"AS15169 Some Name","asname":"SOME","org":"Org"})")
            << "AS15169" << "SOME" << "Org" << QString();
        // The status is matched without regard to case: "success", "Success" and "SUCCESS" all
        // pass.
        QTest::newRow("name from as") << QByteArray(R"({"status":"Success","as":"AS15169 Some Name","asname":""})")
                                      << "AS15169" << "AS15169 Some Name" << "" << QString();
        QTest::newRow("lower case kept") << QByteArray(R"({"status":"SUCCESS","as":"as15169 x"})") << "as15169"
                                         << "as15169 x" << "" << QString();
        // The first word is taken whatever it is: "Net AS15169 y" gives the number "Net", not
        // "AS15169".
        QTest::newRow("AS elsewhere: first word") << QByteArray(R"({"status":"success","as":"Net AS15169 y"})")
                                                  << "Net" << "Net AS15169 y" << "" << QString();
        QTest::newRow("AS without digits") << QByteArray(R"({"status":"success","as":"ASx y"})") << "ASx"
                                           << "ASx y" << "" << QString();
        // " as " trims to a bare "as" with nothing after it, so no number is found and every field
        // stays empty.
        QTest::newRow("AS alone") << QByteArray(R"({"status":"success","as":" as "})") << "" << "" << ""
                                  << "Numéro d'AS introuvable";
        QTest::newRow("no AS") << QByteArray(R"({"status":"success","as":"15169"})") << "" << "" << ""
                               << "Numéro d'AS introuvable";
        // A failure says the service's own message.
        QTest::newRow("reserved range")
            << QByteArray(R"({"status":"fail","message":"reserved range","query":"192.0.2.1"})") << "" << "" << ""
            << "reserved range";
        QTest::newRow("another message") << QByteArray(R"({"status":"fail","message":"quota"})") << "" << "" << ""
                                         << "quota";
        // An empty service message and a missing status both fall back to the generic "Echec
        // provider".
        QTest::newRow("failure, empty message") << QByteArray(R"({"status":"fail","message":""})") << "" << "" << ""
                                                << "Echec provider";
        QTest::newRow("no status") << QByteArray(R"({"as":"AS1"})") << "" << "" << "" << "Echec provider";
        QTest::newRow("not JSON") << QByteArray("nope") << "" << "" << "" << "Réponse invalide";
    }

    void answers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, org);
        QFETCH(QString, error);
        IpAsInfo info;
        QString message;
        // The return value must be true exactly when no error is expected; on every failure row
        // the three fields must also stay empty.
        QCOMPARE(readIpAsAnswer(body, &info, &message), error.isEmpty());
        QCOMPARE(message, error);
        QCOMPARE(info.number, number);
        QCOMPARE(info.name, name);
        QCOMPARE(info.org, org);
    }

    // The run: eligible nodes, the address in the path, attributes, lines, pauses.
    void run()
    {
        const StillPaceClock still;
        AsRunFixture f;
        // Only these two paths are answered, so a request for any other label would show up in the
        // paths() check below.
        f.server.answer(QStringLiteral("/json/2001:db8::1"),
                        ipApiAnswer(R"({"status":"success","as":"AS15169 Some Name","asname":"","org":"",
                                        "query":"2001:db8::1"})"));
        f.server.answer(QStringLiteral("/json/192.0.2.9"),
                        ipApiAnswer(R"({"status":"fail","message":"reserved range","query":"192.0.2.9"})", 43));
        // Both the label and the type carry blanks: the type " ip " still counts as IP, and only
        // the trimmed address goes into the path.
        Node &ip = f.addNode(QStringLiteral("v6"), QStringLiteral(" 2001:db8::1 "), QStringLiteral(" ip "));
        ip.attrs = {{QStringLiteral("x"), QStringLiteral("ASN"), QStringLiteral("AS15169")},
                    {QStringLiteral("y"), QStringLiteral(" asn_name "), QStringLiteral("AS15169 Some Name")}};
        f.addNode(QStringLiteral("host"), QStringLiteral("example.org"), QStringLiteral("IP"));
        f.addNode(QStringLiteral("zone"), QStringLiteral("fe80::1%x/../y?z"), QStringLiteral("IP"));
        f.addNode(QStringLiteral("fails"), QStringLiteral("192.0.2.9"), QStringLiteral("IP"));
        // An IP address under type FQDN is not eligible: it gets no request and no log line,
        // unlike the refused labels.
        f.addNode(QStringLiteral("fqdn"), QStringLiteral("192.0.2.10"), QStringLiteral("FQDN"));
        f.run<ComponentIpToAs>({"v6", "host", "zone", "fqdn", "fails"});

        // Only the two eligible nodes reach the server, in the order given to run().
        QCOMPARE(f.server.paths(), (QStringList{"/json/2001:db8::1", "/json/192.0.2.9"}));
        QCOMPARE(f.server.requests().first().query, kQuery);
        // One line per node that is looked up or refused: host and zone are skipped, and "fqdn"
        // writes nothing at all.
        QCOMPARE(f.recorded.log, (QStringList{QStringLiteral("[OK] 2001:db8::1 → AS15169 (AS15169 Some Name)"),
                                              QStringLiteral("[SKIP] Label non-IP pour le nœud host"),
                                              QStringLiteral("[SKIP] Label non-IP pour le nœud zone"),
                                              QStringLiteral("[ERREUR] 192.0.2.9 — reserved range")}));
        // A pause after each node, and before the second request the rest of the 1,360 ms that
        // keep the free limit of 45 requests a minute with a margin.
        QCOMPARE(f.recorded.pauses.size(), 5);
        // Measured on the fake server's clock, from the first request to the second.
        const qint64 spacing = f.server.requests().at(1).clockMs - f.server.requests().at(0).clockMs;
        QCOMPARE(spacing, qint64(1360));
        // "ASN" in capitals holds the number already; " asn_name " with blanks is another key
        // (keys are not trimmed); an empty organisation is not written.
        QCOMPARE(attributePairs(f.graph.nodes.value(QStringLiteral("v6"))),
                 (Pairs{{"ASN", "AS15169"}, {" asn_name ", "AS15169 Some Name"}, {"asn_name", "AS15169 Some Name"}}));
        // No AS node is created here, so the graph keeps its five nodes.
        QCOMPARE(f.graph.nodes.size(), 5);

        // A second run adds nothing; a new number is added beside the old one.
        f.run<ComponentIpToAs>({QStringLiteral("v6")});
        // The same answer again writes nothing new: the three attributes stay.
        QCOMPARE(f.graph.nodes.value(QStringLiteral("v6")).attrs.size(), 3);
        f.server.answer(QStringLiteral("/json/2001:db8::1"),
                        ipApiAnswer(R"({"status":"success","as":"AS13335 Other","asname":"OTHER","org":"O"})"));
        // Under the new answer, "asn" AS13335 is added beside the existing "ASN", and "OTHER" is
        // added under a second "asn_name". The organisation "O" is now non-empty, so it is
        // written.
        f.run<ComponentIpToAs>({QStringLiteral("v6")});
        QCOMPARE(attributePairs(f.graph.nodes.value(QStringLiteral("v6"))),
                 (Pairs{{"ASN", "AS15169"},
                        {" asn_name ", "AS15169 Some Name"},
                        {"asn_name", "AS15169 Some Name"},
                        {"asn", "AS13335"},
                        {"asn_name", "OTHER"},
                        {"asn_org", "O"}}));
    }

    // The AS node: found by type (any case) and exact label, else created; one relation.
    void asNode()
    {
        AsRunFixture f;
        f.server.answer(QStringLiteral("/json/192.0.2.1"),
                        ipApiAnswer(R"({"status":"success","as":"AS15169 G","asname":"GOOGLE","org":"Google LLC"})"));
        f.server.answer(QStringLiteral("/json/192.0.2.2"),
                        ipApiAnswer(R"({"status":"success","as":"AS64500 X","asname":"KNOWN","org":""})"));
        // Size 2.0 here: the node created for this address takes this size, as checked below.
        f.addNode(QStringLiteral("a"), QStringLiteral("192.0.2.1"), QStringLiteral("IP"), 2.0);
        f.addNode(QStringLiteral("b"), QStringLiteral("192.0.2.2"), QStringLiteral("IP"));
        // The label follows the "NAME -- NUMBER" form and the type " as " matches "AS" once blanks
        // and case are set aside. The answer for b ("KNOWN", AS64500) therefore finds this node
        // and creates nothing.
        f.addNode(QStringLiteral("known"), QStringLiteral("KNOWN -- AS64500"), QStringLiteral(" as "));
        f.offerCreation();
        f.run<ComponentIpToAs>({QStringLiteral("a"), QStringLiteral("b")});

        // Two IP nodes, the known AS node, and the one node made for AS15169.
        QCOMPARE(f.graph.nodes.size(), 4);
        const Node made = nodeLabelled(f.graph, QStringLiteral("GOOGLE -- AS15169"));
        QCOMPARE(made.type, QStringLiteral("AS"));
        QCOMPARE(made.size, 2.0);
        QCOMPARE(made.color, QColor(QStringLiteral("#ffd27f")));
        QCOMPARE(attributePairs(made), (Pairs{{"asn", "AS15169"}, {"asn_name", "GOOGLE"}, {"asn_org", "Google LLC"}}));
        QVERIFY(f.graph.nodes.value(QStringLiteral("known")).attrs.isEmpty()); // reused unchanged
        QCOMPARE(f.graph.edges.size(), 2);
        for (const Edge &e : std::as_const(f.graph.edges)) {
            QCOMPARE(e.label, QStringLiteral("appartient à"));
            QCOMPARE(e.direction, EdgeDirection::Directed);
            // a points to the node made for it, and b to the existing "known" node.
            QCOMPARE(e.dst, e.src == QStringLiteral("a") ? made.id : QStringLiteral("known"));
        }
        // A second run finds both AS nodes and their relations, so neither nodes nor edges grow.
        f.run<ComponentIpToAs>({QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(f.graph.nodes.size(), 4);
        QCOMPARE(f.graph.edges.size(), 2);
    }
};

KALVIO_TEST(TestIpToAs)
#include "tst_iptoas.moc"
