/*
 * Checks the prefix-to-AS component: cidrFromNode, prefixRequestUrl, readAsnAnswer and
 * findAsNodeId are called directly, table by table. Whole runs through the run fixture check which
 * nodes are asked, the request paths, the log lines, the "asn" attributes, and the AS nodes found,
 * relabelled or created. Fake HTTP answers are keyed by path, so a run also shows the prefix was
 * put into the path unencoded. Runs are repeated to show that the second pass adds no node,
 * relation or attribute.
 */
#include "asrunfixture.h"

#include "common/testregistry.h"

#include "components/network/componentcidrtoas.h"

#include <QTest>

namespace {

using Pairs = QList<QPair<QString, QString>>;

// The two records for 13335 share a number, so only the first is kept and "Later" never appears;
// in this form the string "64500" is dropped, and " Name " is trimmed.
const QByteArray kTwoAses = R"({"status":"ok","data":{"asns":[
    {"asn":13335,"name":" Name ","description":"Org Inc"},
    {"asn":"64500","name":"As text"},
    {"asn":2,"description":"Org Inc"},
    {"asn":13335,"name":"Later"}]}})";

} // namespace

class TestCidrToAs : public QObject
{
    Q_OBJECT

private slots:
    // Where the prefix comes from: the first usable "cidr" attribute, else a prefix label.
    void prefixOfNode_data()
    {
        // Given flat as key, value pairs, these become the node's attributes, with the pair's
        // index as id.
        QTest::addColumn<QStringList>("attrs"); // key, value, ...
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("prefix");
        // The key is trimmed and matched in any case, and the value is trimmed.
        QTest::newRow("attribute, any key case") << QStringList{" CIDR ", "  10.0.0.0/8  "} << "x" << "10.0.0.0/8";
        // A blank value is passed over for the next cidr attribute.
        QTest::newRow("blank attribute, next one") << QStringList{"cidr", " ", "cidr", "1.0.0.0/8"} << "" << "1.0.0.0/8";
        // A non-blank attribute is returned even when it is not a prefix, and the label is then
        // not read.
        QTest::newRow("attribute not a prefix, label unread") << QStringList{"cidr", "hello world"} << "2.0.0.0/8"
                                                              << "hello world";
        // With no attribute, the trimmed label is taken when it has text, a slash and up to three
        // digits.
        QTest::newRow("label") << QStringList() << " 192.0.2.0/24 " << "192.0.2.0/24";
        // Text before the slash need not be an address.
        QTest::newRow("label with text before") << QStringList() << "net a/7" << "net a/7";
        // No slash, four digits after it, or nothing before it: the result is empty.
        QTest::newRow("bare address") << QStringList() << "192.0.2.1" << "";
        QTest::newRow("four digits") << QStringList() << "10.0.0.0/1000" << "";
        QTest::newRow("slash alone") << QStringList() << "/24" << "";
    }

    void prefixOfNode()
    {
        QFETCH(QStringList, attrs);
        QFETCH(QString, label);
        QFETCH(QString, prefix);
        Node n;
        n.label = label;
        for (int i = 0; i + 1 < attrs.size(); i += 2)
            n.attrs.append({QString::number(i), attrs.at(i), attrs.at(i + 1)});
        QCOMPARE(cidrFromNode(n), prefix);
    }

    // A prefix goes into the path as written; anything else stays one encoded path segment.
    void requestUrl_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("url");
        // A value that reads as a prefix goes into the path with its dots, colons and slash
        // unencoded.
        QTest::newRow("IPv4") << "1.2.3.0/24" << "http://h/prefix/1.2.3.0/24?x=1";
        QTest::newRow("IPv6") << "2001:DB8::/32" << "http://h/prefix/2001:DB8::/32?x=1";
        // The zone id makes this not a prefix, so the whole value is one segment with :, %, ? and
        // / percent-encoded.
        QTest::newRow("zone id") << "fe80::1%x?y/64" << "http://h/prefix/fe80%3A%3A1%25x%3Fy%2F64?x=1";
        // Dot segments and a query cannot leave the segment: the slashes and question mark are
        // encoded, so the path stays under /prefix/.
        QTest::newRow("not a prefix") << "../../admin?z" << "http://h/prefix/..%2F..%2Fadmin%3Fz?x=1";
        // A prefix followed by more text is treated as not a prefix.
        QTest::newRow("prefix with more") << "10.0.0.0/8#f" << "http://h/prefix/10.0.0.0%2F8%23f?x=1";
    }

    void requestUrl()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, url);
        // The template has %1 in the path and a fixed query; host and query must come out
        // unchanged.
        const QUrl made = prefixRequestUrl(QStringLiteral("http://h/prefix/%1?x=1"), prefix);
        QCOMPARE(QString::fromLatin1(made.toEncoded()), url);
        QCOMPARE(made.host(), QStringLiteral("h"));
        QCOMPARE(made.query(), QStringLiteral("x=1"));
    }

    // The two reply forms, each AS once (its first record), in the reply's order.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ases"); // asn|name|org
        QTest::addColumn<QString>("error");
        QTest::newRow("first form") << kTwoAses << QStringList{"AS13335|Name|Org Inc", "AS2||Org Inc"} << QString();
        // 0, -3, 1.5 and 4294967296 are all dropped, as are the non-object "x" and, in this form,
        // the string "64500"; only 7 remains, with no name or org.
        QTest::newRow("first form, odd numbers, elements not objects")
            << QByteArray(R"({"status":"OK","data":{"asns":[{"asn":0},{"asn":-3},{"asn":1.5},{"asn":4294967296},"x","64500",{"asn":7}]}})")
            << QStringList{"AS7||"} << QString();
        // In the second form the AS is a string, trimmed and read in any case with or without the
        // AS prefix; asn_name and asn_org give name and org; the bare number and the empty string
        // are dropped, and the later "AS13335" is a duplicate.
        QTest::newRow("second form")
            << QByteArray(R"({"asns":[{"asn":" as13335 ","asn_name":" N ","asn_org":"O"},{"asn":64500},{"asn":""},{"asn":"7","asn_name":"Seven"},{"asn":"AS13335"}]})")
            << QStringList{"AS13335|N|O", "AS7|Seven|"} << QString();
        // An ok status whose data has no asns falls back to the top-level asns array.
        QTest::newRow("ok without asns: second form")
            << QByteArray(R"({"status":"ok","data":{},"asns":[{"asn":"AS1"}]})") << QStringList{"AS1||"} << QString();
        // With no asns anywhere the reply fails with the unknown-format message.
        QTest::newRow("ok without any asns") << QByteArray(R"({"status":"ok","data":{}})") << QStringList()
                                             << "Format provider inconnu";
        // An empty top-level list is a success with no AS.
        QTest::newRow("empty list") << QByteArray(R"({"asns":[]})") << QStringList() << QString();
        QTest::newRow("root array") << QByteArray("[]") << QStringList() << "Réponse invalide";
    }

    void answers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ases);
        QFETCH(QString, error);
        QList<ComponentCidrToAs::AsInfo> read;
        QString message;
        QCOMPARE(readAsnAnswer(body, &read, &message), error.isEmpty());
        QCOMPARE(message, error);
        QStringList got;
        // Each AsInfo is flattened to asn|name|org so that one row can list it as a string.
        for (const ComponentCidrToAs::AsInfo &as : std::as_const(read))
            got.append(QStringList{as.asn, as.name, as.org}.join(QLatin1Char('|')));
        QCOMPARE(got, ases);
    }

    // The run: eligible nodes, the prefix in the path, the attributes, the lines.
    void run()
    {
        AsRunFixture f;
        f.server.answer(QStringLiteral("/prefix/1.2.3.0/24"), FakeHttpResponse::json(kTwoAses));
        f.server.answer(QStringLiteral("/prefix/5.0.0.0/8"), FakeHttpResponse::json(R"({"asns":[]})"));
        f.server.answer(QStringLiteral("/prefix/6.0.0.0/8"), FakeHttpResponse::json("{}"));
        // Type " cidr " is matched trimmed and in any case; the prefix comes from the CIDR
        // attribute, not the label.
        Node &cidr = f.addNode(QStringLiteral("c"), QStringLiteral("label"), QStringLiteral(" cidr "));
        cidr.attrs = {{QStringLiteral("1"), QStringLiteral("CIDR"), QStringLiteral(" 1.2.3.0/24 ")},
                      {QStringLiteral("2"), QStringLiteral("asn name"), QStringLiteral("Name")}};
        // No usable prefix: logged as SKIP with its type and label, and never requested.
        f.addNode(QStringLiteral("bare"), QStringLiteral("192.0.2.1"), QStringLiteral("CIDR"));
        // An empty asns list is an OK line saying no AS was found.
        f.addNode(QStringLiteral("none"), QStringLiteral("5.0.0.0/8"), QStringLiteral("CIDR"));
        // "{}" matches neither form, so the line is an error.
        f.addNode(QStringLiteral("bad"), QStringLiteral("6.0.0.0/8"), QStringLiteral("CIDR"));
        // Type IP is not eligible: no request and no log line.
        f.addNode(QStringLiteral("ip"), QStringLiteral("7.0.0.0/8"), QStringLiteral("IP"));
        f.run<ComponentCidrToAs>({"c", "bare", "ip", "none", "bad"});

        // Requests follow the order of ids, without "bare" and "ip", and each path holds the
        // trimmed prefix.
        QCOMPARE(f.server.paths(), (QStringList{"/prefix/1.2.3.0/24", "/prefix/5.0.0.0/8", "/prefix/6.0.0.0/8"}));
        QCOMPARE(f.recorded.log,
                 (QStringList{QStringLiteral("[OK] 1.2.3.0/24 → AS13335 (Name), AS2"),
                              QStringLiteral("[SKIP] bare — pas de CIDR exploitable (type:CIDR, label:192.0.2.1)"),
                              QStringLiteral("[OK] 5.0.0.0/8 → aucun AS trouvé"),
                              QStringLiteral("[ERREUR] 6.0.0.0/8 — Format provider inconnu")}));
        // One pause per logged node; the IP node gets none.
        QCOMPARE(f.recorded.pauses.size(), 4);
        // Underscored keys; "asn name" with a blank stands for nothing; one "asn_org" for two ASes.
        QCOMPARE(attributePairs(f.graph.nodes.value(QStringLiteral("c"))),
                 (Pairs{{"CIDR", " 1.2.3.0/24 "},
                        {"asn name", "Name"},
                        {"asn", "AS13335"},
                        {"asn_name", "Name"},
                        {"asn_org", "Org Inc"},
                        {"asn", "AS2"}}));
        QCOMPARE(f.graph.nodes.size(), 5); // creation is off

        // The repeat adds no attribute, since each value is already there under its underscored
        // key.
        f.run<ComponentCidrToAs>({QStringLiteral("c")});
        QCOMPARE(f.graph.nodes.value(QStringLiteral("c")).attrs.size(), 6);
    }

    // AS nodes: found by number in an attribute, as the label, or after " -- " in the label
    // (any case); a found node takes the label "<name> -- AS…" when the service names the AS,
    // even over the analyst's own; created otherwise; any relation from the prefix counts.
    void asNodes()
    {
        AsRunFixture f;
        f.server.answer(QStringLiteral("/prefix/10.0.0.0/8"),
                        FakeHttpResponse::json(R"({"asns":[{"asn":"AS13335","asn_name":"Name","asn_org":"Org"},
                                                           {"asn":"AS2"},{"asn":"AS3","asn_name":"Three"},
                                                           {"asn":"AS4","asn_name":"Four"}]})"));
        // Size 2.0 is copied by the AS node created for AS4.
        f.addNode(QStringLiteral("c"), QStringLiteral("10.0.0.0/8"), QStringLiteral("CIDR"), 2.0);
        // Found by the number after " -- " in the label, in any case, with a blank-padded type.
        f.addNode(QStringLiteral("by-label-end"), QStringLiteral(" Mine -- as13335 "), QStringLiteral(" as "));
        // Found because the whole label is the number, in any case; the "old" relation already
        // links it to the prefix.
        f.addNode(QStringLiteral("by-label"), QStringLiteral("as2"), QStringLiteral("AS"));
        Node &byAttr = f.addNode(QStringLiteral("by-attr"), QStringLiteral("Trois"), QStringLiteral("AS"));
        // Found by a trimmed ASN attribute whose value is " as3 ".
        byAttr.attrs = {{QStringLiteral("x"), QStringLiteral(" ASN "), QStringLiteral(" as3 ")}};
        // The label fits but the type is IP, so this node is not found and a new AS node is made
        // for AS4.
        f.addNode(QStringLiteral("wrong-type"), QStringLiteral("Four -- AS4"), QStringLiteral("IP"));
        // An undirected relation with another label, which still counts as a relation from the
        // prefix.
        f.addRelation(QStringLiteral("old"), QStringLiteral("c"), QStringLiteral("by-label"), QStringLiteral("autre"),
                      EdgeDirection::None);
        f.offerCreation();
        f.run<ComponentCidrToAs>({QStringLiteral("c")});

        // The five nodes added plus the one created for AS4.
        QCOMPARE(f.graph.nodes.size(), 6);
        // The analyst's " Mine -- as13335 " is replaced because the service named the AS.
        QCOMPARE(f.graph.nodes.value(QStringLiteral("by-label-end")).label, QStringLiteral("Name -- AS13335"));
        QCOMPARE(attributePairs(f.graph.nodes.value(QStringLiteral("by-label-end"))),
                 (Pairs{{"asn", "AS13335"}, {"asn_name", "Name"}, {"asn_org", "Org"}}));
        QCOMPARE(f.graph.nodes.value(QStringLiteral("by-label")).label, QStringLiteral("as2")); // no name: kept
        QCOMPARE(f.graph.nodes.value(QStringLiteral("by-attr")).label, QStringLiteral("Three -- AS3"));
        Node made;
        for (const Node &n : std::as_const(f.graph.nodes)) {
            if (n.label == QStringLiteral("Four -- AS4") && n.id != QStringLiteral("wrong-type"))
                made = n;
        }
        QCOMPARE(made.type, QStringLiteral("AS"));
        QCOMPARE(made.size, 2.0);
        QCOMPARE(made.color, QColor(QStringLiteral("#ffd166")));
        QCOMPARE(attributePairs(made), (Pairs{{"asn", "AS4"}, {"asn_name", "Four"}}));
        // by-label already had a relation from the prefix: none added to it.
        QCOMPARE(f.graph.edges.size(), 4);
        // Four relations: "old" plus new directed ones from the prefix to by-label-end, by-attr
        // and the created node.
        for (const Edge &e : std::as_const(f.graph.edges)) {
            QCOMPARE(e.src, QStringLiteral("c"));
            if (e.id != QStringLiteral("old")) {
                QCOMPARE(e.label, QStringLiteral("appartient à"));
                QCOMPARE(e.direction, EdgeDirection::Directed);
                QVERIFY(e.dst != QStringLiteral("by-label"));
            }
        }

        // A copy from before the repeat run, for comparing counts.
        const Graph before = f.graph;
        f.run<ComponentCidrToAs>({QStringLiteral("c")});
        QCOMPARE(f.graph.nodes.size(), before.nodes.size());
        QCOMPARE(f.graph.edges.size(), before.edges.size());
        // No node gains an attribute on the second run.
        for (const Node &n : std::as_const(before.nodes))
            QCOMPARE(f.graph.nodes.value(n.id).attrs.size(), n.attrs.size());
    }

    // The same answers from the per-call index as from a scan, node by node.
    void findAsNode_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("asn");
        QTest::addColumn<QString>("id");
        // "A -- B -- AS13335" is matched on the part after the last " -- ".
        QTest::newRow("label end") << "AS" << "AS13335" << "end";
        // Type and number are both matched in any case, and the number is trimmed.
        QTest::newRow("label, any case") << "as" << " as64500 " << "label";
        QTest::newRow("attribute") << "AS" << "AS7" << "attr";
        // "AS1 -- X" holds AS1 before the separator, not after it, so nothing matches.
        QTest::newRow("not a suffix") << "AS" << "AS1" << "";
        // Only nodes of the given type are searched.
        QTest::newRow("other type") << "PEER" << "AS13335" << "";
    }

    void findAsNode()
    {
        QFETCH(QString, type);
        QFETCH(QString, asn);
        QFETCH(QString, id);
        AsRunFixture f;
        f.addNode(QStringLiteral("end"), QStringLiteral("A -- B -- AS13335"), QStringLiteral("AS"));
        f.addNode(QStringLiteral("label"), QStringLiteral("AS64500"), QStringLiteral("AS"));
        // This node's number is as7, which AS7 finds in any case.
        f.addAsNode(QStringLiteral("attr"), QStringLiteral("Seven"), QStringLiteral("as7"));
        f.addNode(QStringLiteral("inside"), QStringLiteral("AS1 -- X"), QStringLiteral("AS"));
        // An empty id means no node was found.
        QCOMPARE(findAsNodeId(&f.graph, type, asn), id);
    }
};

KALVIO_TEST(TestCidrToAs)
#include "tst_cidrtoas.moc"
