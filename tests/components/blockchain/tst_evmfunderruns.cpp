/*
 * Runs the funder walk end to end against a fake HTTP server through EvmRunFixture, then checks
 * the requests sent, the nodes and relations added, the log lines and the pauses. Each test seeds
 * address nodes, sets f.route to answer each request (often by its queried address), may adjust
 * the options dialog through f.options, and calls f.run with the selected node ids. fundedBy
 * builds a txlist answer that names one funder, and queriedAddresses reads back the address of
 * every request in order. Together they show when a level asks, pauses, logs or stops.
 */
#include "evmrunfixture.h"

#include "common/testregistry.h"

#include "components/blockchain/componentethfundedby.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Fixed lower-case addresses; fundedBy writes funders with upper-case digits, and the nodes the
// walk creates carry these lower-case forms.
const QString kA = QStringLiteral("0xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString kB = QStringLiteral("0xbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
const QString kC = QStringLiteral("0xcccccccccccccccccccccccccccccccccccccccc");
const QString kD = QStringLiteral("0xdddddddddddddddddddddddddddddddddddddddd");

// A transaction list (oldest first) whose first counted transaction comes from `funder`, after
// an incoming one without value and an outgoing one.
FakeHttpResponse fundedBy(const QString &address, const QString &funder)
{
    // Oldest first: an incoming transfer of value 0 and an outgoing one are both passed over, so
    // only the third, from the funder with value 7, counts. The funder's prefix is set back to
    // lower-case 0x because an upper-case 0X is not read as an address.
    const QJsonArray list{QJsonObject{{"from", kD}, {"to", address}, {"value", "0"}},
                          QJsonObject{{"from", address}, {"to", kD}, {"value", "5"}},
                          QJsonObject{{"from", funder.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x"))},
                                      {"to", address},
                                      {"value", "7"}}};
    // Wrapped as a successful Etherscan answer: status 1, message OK and the list as result.
    return FakeHttpResponse::json(
        QJsonDocument(QJsonObject{{"status", "1"}, {"message", "OK"}, {"result", list}}).toJson(QJsonDocument::Compact));
}

using Pauses = QList<QPair<int, int>>;

// The address query item of each request received, in order; a request without one adds an empty
// string.
QStringList queriedAddresses(const FakeHttpServer &server)
{
    QStringList list;
    for (const FakeHttpRequest &r : server.requests())
        list.append(r.queryItems().queryItemValue(QStringLiteral("address")));
    return list;
}

} // namespace

class TestEvmFunderRuns : public QObject
{
    Q_OBJECT

private slots:
    // Depth 1: the funder's node and the "financé par" relation; a second run adds nothing
    // but logs and pauses again.
    void depthOne()
    {
        EvmRunFixture f;
        // The label is kA with upper-case digits, yet the query below carries kA in lower case, so
        // the address is lower-cased before it is asked.
        f.addAddressNode(QStringLiteral("n1"), QStringLiteral("Start"), kA.toUpper().replace("0X", "0x"),
                         QStringLiteral("ADRESSE ETH"), 3.0);
        // Every request gets the same answer: kA funded by kB.
        f.route = [](const FakeHttpRequest &) { return fundedBy(kA, kB); };
        f.run<ComponentEthFundedBy>({QStringLiteral("n1")});

        QCOMPARE(f.server.requests().size(), 1);
        QCOMPARE(f.server.requests().first().path, QStringLiteral("/v2/api"));
        // One txlist request on chain 1, sorted ascending, page 1, with the dialog's default
        // offset of 1000 and the key last.
        QCOMPARE(f.server.requests().first().query,
                 "chainid=1&module=account&action=txlist&address=" + kA + "&sort=asc&page=1&offset=1000&apikey=" + f.kKey);
        QCOMPARE(f.graph.nodes.size(), 2);
        QCOMPARE(f.graph.edges.size(), 1);
        const Edge e = *f.graph.edges.cbegin();
        // The new funder node is the relation's source and the selected node its destination, with
        // the direction DirectedInverse.
        const Node funder = f.graph.nodes.value(e.src);
        QCOMPARE(funder.label, kB);
        QCOMPARE(funder.type, QStringLiteral("ADRESSE ETH"));
        // The new node takes the default colour, the ETH address type and size 3.0, the value
        // given for n1, and holds just one attribute, its address.
        QCOMPARE(funder.color, QColor(QStringLiteral("#ffd27f")));
        QCOMPARE(funder.size, 3.0);
        QCOMPARE(funder.attrs.size(), 1);
        QCOMPARE(funder.attrs.first().key, QStringLiteral("adresse"));
        QCOMPARE(funder.attrs.first().value, kB);
        QCOMPARE(e.dst, QStringLiteral("n1"));
        QCOMPARE(e.label, QStringLiteral("financé par"));
        QCOMPARE(e.type, QStringLiteral("FINANCEMENT ETH"));
        QCOMPARE(e.direction, EdgeDirection::DirectedInverse);
        QVERIFY(e.attrs.isEmpty() && e.showLabel && !e.color.isValid());
        QCOMPARE(f.recorded.log, QStringList{"[OK] " + kA + " funded by " + kB});
        // Each walked level that succeeds records these two pauses in this order; a skipped node
        // records only the first pair.
        QCOMPARE(f.componentPauses(), (Pauses{{120, 3}, {12500, 1000}}));
        // Traces were written, and none of them contains the API key.
        QVERIFY(!TraceRecorder::lines().isEmpty());
        QVERIFY(!f.tracesHoldTheKey());

        // A second run on the same graph finds the funder node and its relation and adds neither,
        // yet logs again and adds two more pauses.
        f.run<ComponentEthFundedBy>({QStringLiteral("n1")});
        QCOMPARE(f.graph.nodes.size(), 2);
        QCOMPARE(f.graph.edges.size(), 1);
        QCOMPARE(f.recorded.log.size(), 2);
        QCOMPARE(f.componentPauses().size(), 4);
    }

    // A funded by B funded by A, depth 3: A, B, A asked; nodes and relations reused.
    void depthThreeCycle()
    {
        EvmRunFixture f;
        f.addAddressNode(QStringLiteral("a"), kA, QString());
        f.route = [](const FakeHttpRequest &r) {
            const QString address = r.queryItems().queryItemValue(QStringLiteral("address"));
            // A is funded by B and B by A, so the walk alternates between the two addresses.
            return address == kA ? fundedBy(kA, kB) : fundedBy(kB, kA);
        };
        f.options = [](EvmOptionsDialog *d) { namedChild<QSpinBox>(d, "depthSpin")->setValue(3); };
        f.run<ComponentEthFundedBy>({QStringLiteral("a")});

        // The third level asks kA again: an address already walked is queried anew, but the node
        // and relation lookups reuse what the first two levels made, leaving 2 nodes and 2
        // relations.
        QCOMPARE(queriedAddresses(f.server), (QStringList{kA, kB, kA}));
        // The label gave the address: the node keeps it as its attribute.
        QCOMPARE(valuesOf(f.graph.nodes.value(QStringLiteral("a")), QStringLiteral("adresse")), QStringList{kA});
        QCOMPARE(f.graph.nodes.size(), 2);
        QCOMPARE(f.graph.edges.size(), 2);
        QSet<QPair<QString, QString>> pairs;
        for (const Edge &e : std::as_const(f.graph.edges))
            pairs.insert({f.graph.nodes.value(e.src).label, f.graph.nodes.value(e.dst).label});
        QCOMPARE(pairs, (QSet<QPair<QString, QString>>{{kB, kA}, {kA, kB}}));
        QCOMPARE(f.recorded.log, (QStringList{"[OK] " + kA + " funded by " + kB, "[OK] " + kB + " funded by " + kA,
                                              "[OK] " + kA + " funded by " + kB}));
        // Two pauses for each of the 3 levels.
        QCOMPARE(f.componentPauses().size(), 6);
        // The pause after each level is longer than Etherscan's pace: no wait of its own.
        QVERIFY(f.pacingPauses().isEmpty());
    }

    // A failed level ends the node's walk without a pause; the next node follows.
    void failures_data()
    {
        // Each row breaks only n1's request and gives the one log line that level must write.
        QTest::addColumn<FakeHttpResponse>("response");
        QTest::addColumn<QString>("line");
        // Qt's error number alone: 5 after the time-out, 203 for a 404.
        QTest::newRow("no answer") << FakeHttpResponse::noAnswer() << "[ERREUR] " + kA + " — txlist: Réseau: 5";
        QTest::newRow("404") << FakeHttpResponse::json("{}", 404) << "[ERREUR] " + kA + " — txlist: Réseau: 203";
        QTest::newRow("array body") << FakeHttpResponse::json("[]") << "[ERREUR] " + kA + " — txlist: Réponse invalide";
        // Status 0 with a text result is logged as no data, not as a refused key.
        QTest::newRow("text result") << FakeHttpResponse::json(R"({"status":"0","message":"NOTOK","result":"Invalid API Key"})")
                                     << "[ERREUR] " + kA + " — txlist: Aucune donnée";
        // An empty list is not an error: the line is INFO.
        QTest::newRow("no funder") << FakeHttpResponse::json(R"({"status":"0","message":"No transactions found","result":[]})")
                                   << "[INFO] " + kA + " — aucun 'funded by' trouvé";
    }

    void failures()
    {
        QFETCH(FakeHttpResponse, response);
        QFETCH(QString, line);
        EvmRunFixture f;
        f.addAddressNode(QStringLiteral("n1"), QStringLiteral("One"), kA);
        f.addAddressNode(QStringLiteral("n2"), QStringLiteral("Two"), kC);
        f.route = [response](const FakeHttpRequest &r) {
            return r.queryItems().queryItemValue(QStringLiteral("address")) == kA ? response : fundedBy(kC, kB);
        };
        // A 200 ms time-out, so the no-answer row gives up quickly.
        f.options = [](EvmOptionsDialog *d) { namedChild<QSpinBox>(d, "timeoutSpin")->setValue(200); };
        f.run<ComponentEthFundedBy>({QStringLiteral("n1"), QStringLiteral("n2")});
        QCOMPARE(f.recorded.log, (QStringList{line, "[OK] " + kC + " funded by " + kB}));
        // Only n2's level paused: the failed level of n1 adds no pause, and n2 is still walked
        // after it.
        QCOMPARE(f.componentPauses(), (Pauses{{120, 3}, {12500, 1000}}));
        // Only the relation from kB to kC's node.
        QCOMPARE(f.graph.edges.size(), 1);
    }

    // No address: a line and a short pause; an id not in the graph: nothing. A node of another
    // type, or with the funder's address in another case, is not the funder's node.
    void skipsAndReuse()
    {
        EvmRunFixture f;
        // Its address text is not 40 hexadecimal digits and its label is no address, so no request
        // is made for this node.
        f.addAddressNode(QStringLiteral("none"), QStringLiteral("no address"), QStringLiteral("0xabc&chainid=56"));
        f.addAddressNode(QStringLiteral("n1"), QStringLiteral("One"), kA);
        // Label kB but type WALLET: not taken as the funder's node.
        f.addAddressNode(QStringLiteral("otherType"), kB, QString(), QStringLiteral("WALLET"));
        // Label with kB's upper-case digits: the label must match exactly, so this node is not
        // reused either.
        f.addAddressNode(QStringLiteral("checksummed"), kB.toUpper().replace("0X", "0x"));
        f.route = [](const FakeHttpRequest &) { return fundedBy(kA, kB); };
        // "gone" is not in the graph and adds no log line and no pause.
        f.run<ComponentEthFundedBy>({QStringLiteral("gone"), QStringLiteral("none"), QStringLiteral("n1")});
        QCOMPARE(queriedAddresses(f.server), QStringList{kA});
        QCOMPARE(f.recorded.log, (QStringList{QString::fromUtf8("[SKIP] Nœud none : attribut/label d’adresse manquant"),
                                              "[OK] " + kA + " funded by " + kB}));
        // One pause for the skipped node, then the two of the walked level.
        QCOMPARE(f.componentPauses(), (Pauses{{120, 3}, {120, 3}, {12500, 1000}}));
        // Four seeded nodes plus one new node for the funder.
        QCOMPARE(f.graph.nodes.size(), 5);
        const Edge e = *f.graph.edges.cbegin();
        QVERIFY(e.src != QStringLiteral("otherType") && e.src != QStringLiteral("checksummed"));
    }

    // A node of the walk deleted while its request waits ends the walk; no relation reaches a
    // missing node.
    void nodeDeletedMeanwhile_data()
    {
        // request is the 1-based request that deletes the node while it is answered; removed is a
        // node id, or "funder" for the node labelled kB at that moment.
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("line");
        QTest::newRow("selected node, first level") << 1 << "n1" << "[SKIP] " + kA + " — nœud supprimé pendant la requête";
        QTest::newRow("funder's node, second level") << 2 << "funder" << "[SKIP] " + kB + " — nœud supprimé pendant la requête";
        QTest::newRow("selected node, second level") << 2 << "n1" << "[SKIP] " + kB + " — nœud supprimé pendant la requête";
    }

    void nodeDeletedMeanwhile()
    {
        QFETCH(int, request);
        QFETCH(QString, removed);
        QFETCH(QString, line);
        EvmRunFixture f;
        f.addAddressNode(QStringLiteral("n1"), QStringLiteral("One"), kA);
        int seen = 0;
        // The deletion happens inside the route, before the answer is returned, so the component
        // sees it only when the reply arrives.
        f.route = [&](const FakeHttpRequest &r) {
            if (++seen == request) {
                QString id = removed;
                for (const Node &n : std::as_const(f.graph.nodes)) {
                    // "funder" resolves to the id of the node labelled kB, which only exists once
                    // the first level has added it.
                    if (removed == QStringLiteral("funder") && n.label == kB)
                        id = n.id;
                }
                f.deleteNode(id);
            }
            // kA is funded by kB and kB by kC, so a completed second level would have added a node
            // for kC.
            return r.queryItems().queryItemValue(QStringLiteral("address")) == kA ? fundedBy(kA, kB) : fundedBy(kB, kC);
        };
        f.options = [](EvmOptionsDialog *d) { namedChild<QSpinBox>(d, "depthSpin")->setValue(2); };
        f.run<ComponentEthFundedBy>({QStringLiteral("n1")});
        // No request is sent after the one during which the node was deleted.
        QCOMPARE(f.server.requests().size(), request);
        QCOMPARE(f.recorded.log.last(), line);
        // Every remaining relation joins two nodes still present, and no node for kC was made.
        for (const Edge &e : std::as_const(f.graph.edges))
            QVERIFY(f.graph.nodes.contains(e.src) && f.graph.nodes.contains(e.dst));
        for (const Node &n : std::as_const(f.graph.nodes))
            QVERIFY(n.label != kC);
    }
};

KALVIO_TEST(TestEvmFunderRuns)
#include "tst_evmfunderruns.moc"
