/*
 * Runs ComponentEthToTx against a fake HTTP server held by EvmRunFixture and checks what each run
 * sends, asks, logs, pauses and writes into the graph. Each slot adds address nodes, sets `route`
 * to answer each request by its query, then calls run on chosen node ids. The helpers in the
 * anonymous namespace build Etherscan-style JSON answers, and find edges by `tx_hash` or nodes by
 * label and type. The expected request order is the pre-count list, then the confirmation, then
 * the balance, then the final list.
 */
#include "evmrunfixture.h"

#include "common/testregistry.h"

#include "components/blockchain/componentethtotx.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// kWritten is mixed case and kTxWallet is its lower-case form; the sample transactions use both,
// so the wallet must be recognised whatever the case.
const QString kWritten = QStringLiteral("0xAbCdEf0123456789abcdef0123456789ABCDEF01");
const QString kTxWallet = kWritten.toLower();
const QString kOut = QStringLiteral("0x1111111111111111111111111111111111111111");
const QString kIn = QStringLiteral("0x2222222222222222222222222222222222222222");
const QString kThird = QStringLiteral("0x3333333333333333333333333333333333333333");
const QString kFourth = QStringLiteral("0x4444444444444444444444444444444444444444");
// A node is created with this mixed-case label, while transaction 20 names its lower-case form;
// the test expects a new node for that form, so peers are found by exact label.
const QString kChecksummed = QStringLiteral("0xABCDEFabcdef0000000000000000000000000005");

QString hashOf(int i)
{
    // Formats i in hex, zero-padded to 64 digits after "0x"; for example hashOf(10) is "0x", 63
    // zeros, then "a".
    return QStringLiteral("0x%1").arg(i, 64, 16, QLatin1Char('0'));
}

// The defaults are a value of 10^18 wei, a gas price of 20000000000 and 21000 gas used, so the fee
// is 4.2×10^14 wei, or 0.00042000 in the coin.
QJsonObject tx(int i, const QString &from, const QString &to, const QString &value = QStringLiteral("1000000000000000000"))
{
    return QJsonObject{{"hash", hashOf(i)}, {"from", from}, {"to", to}, {"value", value},
                       {"gasPrice", "20000000000"}, {"gasUsed", "21000"}, {"input", "0x"}, {"timeStamp", "0"}};
}

// 25 transactions, 3 of them unusable: 10 sent (the first with a method and a time), 9
// received, one between two others, one to a checksummed peer, one sent without value, a
// contract creation, a bad gas price and an element that is no object.
QJsonArray twentyFive()
{
    QJsonArray list;
    QJsonObject first = tx(0, kWritten, kOut);
    // Only the first ten characters, "0xa9059cbb", are expected back as the edge's `method`
    // attribute; a plain "0x" input gives no `method` attribute.
    first.insert("input", "0xa9059cbb000000000000000000000000");
    // The padded seconds are expected to be trimmed and read as UTC: 1700000000 gives 2023-11-14
    // 22:13:20.
    first.insert("timeStamp", " 1700000000 ");
    list.append(first);
    // Sent from the lower-case form with 2500000000000000 wei each.
    for (int i = 1; i < 10; ++i)
        list.append(tx(i, kTxWallet, kOut, QStringLiteral("2500000000000000")));
    // Received by the wallet written in upper case, with the prefix put back to "0x".
    for (int i = 10; i < 19; ++i)
        list.append(tx(i, kIn, kWritten.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x"))));
    // Neither end is the wallet; this one is expected as an undirected relation to kThird's node.
    list.append(tx(19, kFourth, kThird));
    list.append(tx(20, kTxWallet, kChecksummed.toLower()));
    // An empty value is expected to read as an amount of 0.00000000.
    list.append(tx(21, kTxWallet, kOut, QString()));
    // An empty "to" gives no relation. It is one of the three unusable elements, with the hex gas
    // price and the bare number 7, which leaves 22 relations.
    list.append(tx(22, kTxWallet, QString()));
    QJsonObject badGas = tx(23, kTxWallet, kThird);
    badGas.insert("gasPrice", "0x4a817c800");
    list.append(badGas);
    list.append(7);
    return list;
}

QByteArray listAnswer(const QJsonArray &list)
{
    // Wraps a list in the status "1" / message "OK" envelope as compact JSON.
    return QJsonDocument(QJsonObject{{"status", "1"}, {"message", "OK"}, {"result", list}}).toJson(QJsonDocument::Compact);
}

// 1234567890123456789 wei is expected as balance_eth "1.23456789", with eight decimals.
const QByteArray kBalance = R"({"status":"1","message":"OK","result":"1234567890123456789"})";

// Answers by query: balance, pre-count (offset 1000) or transaction list.
std::function<FakeHttpResponse(const FakeHttpRequest &)> router(const FakeHttpResponse &preCount,
                                                                const FakeHttpResponse &balance,
                                                                const FakeHttpResponse &transactions)
{
    // Captures the three answers by value. A balance query is chosen by its action; otherwise
    // offset 1000 marks the pre-count. Any other list query gets `transactions`.
    return [=](const FakeHttpRequest &r) {
        const QUrlQuery q = r.queryItems();
        if (q.queryItemValue(QStringLiteral("action")) == QStringLiteral("balance"))
            return balance;
        return q.queryItemValue(QStringLiteral("offset")) == QStringLiteral("1000") ? preCount : transactions;
    };
}

const Edge *edgeWithHash(const Graph &g, const QString &hash)
{
    // The returned pointer refers into g.edges, so callers use it before the graph is changed or
    // copied over.
    for (const Edge &e : g.edges) {
        if (e.attrMap.value(QStringLiteral("tx_hash")).toString() == hash)
            return &e;
    }
    return nullptr;
}

// Matches label and type exactly and returns an empty id when no node fits. The default type is
// the one new Ethereum peers get.
QString nodeIdByLabel(const Graph &g, const QString &label, const QString &type = QStringLiteral("ADRESSE ETH"))
{
    for (const Node &n : g.nodes) {
        if (n.label == label && n.type == type)
            return n.id;
    }
    return QString();
}

using Pauses = QList<QPair<int, int>>;

} // namespace

// Each slot builds its own EvmRunFixture, so no graph, route or log carries over from one slot to
// the next.
class TestEvmTxRuns : public QObject
{
    Q_OBJECT

private slots:
    // The three queries as sent, the confirmation, the balance, one relation per usable
    // transaction with its attributes, counterparties found or created; a second run adds
    // nothing; the key is in no trace.
    void transactionsDrawn()
    {
        EvmRunFixture f;
        // The size 2.5 is expected back on every counterparty node the run creates.
        Node &selected = f.addAddressNode(QStringLiteral("n1"), QStringLiteral("Wallet"), QString(),
                                          QStringLiteral("ADRESSE ETH"), 2.5);
        // The address is held only under the key "Adresse ", with a capital and a trailing space,
        // and the queries carry it exactly as written, case included.
        selected.attrs.append({QStringLiteral("x"), QStringLiteral("Adresse "), kWritten});
        // The type here differs only in case and spaces, yet received transfers are expected to
        // end on this node.
        f.addAddressNode(QStringLiteral("in"), kIn, QString(), QStringLiteral(" adresse eth "));
        // This is the same address under another type; it is not reused, and a new ADRESSE ETH
        // node is expected.
        f.addAddressNode(QStringLiteral("otherType"), kOut, QString(), QStringLiteral("WALLET"));
        f.addAddressNode(QStringLiteral("checksummed"), kChecksummed);
        const QByteArray list = listAnswer(twentyFive());
        // The pre-count and the final list get the same 25-element answer.
        f.route = router(FakeHttpResponse::json(list), FakeHttpResponse::json(kBalance), FakeHttpResponse::json(list));
        // The count picked when the fixture is asked to choose; it becomes offset=25 in the third
        // query.
        f.chosen = 25;
        f.run<ComponentEthToTx>({QStringLiteral("n1")});

        // %1 takes the action. The address is kWritten exactly as written in the attribute.
        const QString common = QStringLiteral("chainid=1&module=account&action=%1&address=") + kWritten;
        QStringList queries;
        for (const FakeHttpRequest &r : f.server.requests()) {
            QCOMPARE(r.path, QStringLiteral("/v2/api"));
            queries.append(r.query);
        }
        // Order and content are fixed: the pre-count with offset 1000, the balance with
        // tag=latest, then the list with the chosen count.
        QCOMPARE(queries, (QStringList{common.arg("txlist") + "&sort=desc&page=1&offset=1000&apikey=" + f.kKey,
                                       common.arg("balance") + "&tag=latest&apikey=" + f.kKey,
                                       common.arg("txlist") + "&sort=desc&page=1&offset=25&apikey=" + f.kKey}));
        // The title uses the node's label. The text gives the raw pre-count of 25 elements,
        // unusable ones included.
        QCOMPARE(f.confirmTitles, QStringList{QStringLiteral("Confirmation – Wallet")});
        QCOMPARE(f.confirmTexts, QStringList{QStringLiteral("25 transaction(s) trouvée(s).")});
        QVERIFY(f.progressAsideDuringConfirm);
        // The OK line also reports 25, not the 22 relations drawn.
        QCOMPARE(f.recorded.log, QStringList{"[OK] " + kWritten + " → 25 transaction(s)"});
        // The second pair appears only when relations are written, as oneNodeOutcomes expects too.
        QCOMPARE(f.componentPauses(), (Pauses{{120, 3}, {12500, 1000}}));
        // The free plan's pace between the three requests.
        QCOMPARE(f.pacingPauses().size(), 2);
        // Makes sure traces were written, so the key check below has something to look at.
        QVERIFY(!TraceRecorder::lines().isEmpty());
        QVERIFY(!f.tracesHoldTheKey());

        const Node n1 = f.graph.nodes.value(QStringLiteral("n1"));
        QCOMPARE(valuesOf(n1, QStringLiteral("balance_wei")), QStringList{QStringLiteral("1234567890123456789")});
        QCOMPARE(valuesOf(n1, QStringLiteral("balance_eth")), QStringList{QStringLiteral("1.23456789")});

        // Four nodes were there; the sent-to peer (only under another type), the third party
        // and the lower-case peer of the checksummed one are new.
        QCOMPARE(f.graph.nodes.size(), 7);
        const QString out = nodeIdByLabel(f.graph, kOut);
        const QString third = nodeIdByLabel(f.graph, kThird);
        const QString lower = nodeIdByLabel(f.graph, kChecksummed.toLower());
        QVERIFY(!out.isEmpty() && out != QStringLiteral("otherType"));
        QVERIFY(!third.isEmpty() && !lower.isEmpty());
        for (const QString &id : {out, third, lower}) {
            const Node n = f.graph.nodes.value(id);
            // Every new peer gets the same colour, the selected node's size, and a single
            // "adresse" attribute equal to its label.
            QCOMPARE(n.color, QColor(QStringLiteral("#ffd27f")));
            QCOMPARE(n.size, 2.5);
            QCOMPARE(n.attrs.size(), 1);
            QCOMPARE(n.attrs.first().key, QStringLiteral("adresse"));
            QCOMPARE(n.attrs.first().value, n.label);
        }

        // 25 elements minus the 3 unusable ones gives 22.
        QCOMPARE(f.graph.edges.size(), 22);
        const Edge *sent = edgeWithHash(f.graph, hashOf(0));
        QVERIFY(sent);
        QCOMPARE(sent->src, QStringLiteral("n1"));
        QCOMPARE(sent->dst, out);
        // The amount has eight decimals. The hash is cut to its first six and last six characters
        // around an ellipsis: hashOf(0) gives "0x0000…000000".
        QCOMPARE(sent->label, QString::fromUtf8("1.00000000 ETH • 0x0000…000000"));
        QCOMPARE(sent->type, QStringLiteral("Txn ETH"));
        QCOMPARE(sent->direction, EdgeDirection::Directed);
        QVERIFY(sent->showLabel && sent->visible && !sent->color.isValid() && sent->width == 1.8);
        QList<QPair<QString, QString>> attrs;
        for (const Attribute &a : sent->attrs)
            attrs.append({a.key, a.value});
        // The order is fixed: hash, fee (20000000000 × 21000 wei = 0.00042000), amount, then
        // method.
        QCOMPARE(attrs, (QList<QPair<QString, QString>>{{"tx_hash", hashOf(0)},
                                                        {"fee_eth", "0.00042000"},
                                                        {"amount_eth", "1.00000000"},
                                                        {"method", "0xa9059cbb"}}));
        // attrMap mirrors attrs, with the same four keys.
        QCOMPARE(sent->attrMap.size(), 4);
        QCOMPARE(*sent->validity.start, QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC));
        QVERIFY(!sent->validity.end);

        const Edge *received = edgeWithHash(f.graph, hashOf(10));
        QVERIFY(received);
        // A received transfer has the sender's existing node as dst and is marked DirectedInverse.
        QCOMPARE(received->dst, QStringLiteral("in"));
        QCOMPARE(received->direction, EdgeDirection::DirectedInverse);
        QCOMPARE(received->attrs.size(), 3); // no method for a plain transfer
        // A timeStamp of "0" leaves the validity start unset.
        QVERIFY(!received->validity.start);
        const Edge *between = edgeWithHash(f.graph, hashOf(19));
        QVERIFY(between);
        QCOMPARE(between->dst, third);
        // A transfer between two other parties is Undirected.
        QCOMPARE(between->direction, EdgeDirection::Undirected);
        QCOMPARE(edgeWithHash(f.graph, hashOf(21))->attrMap.value(QStringLiteral("amount_eth")).toString(),
                 QStringLiteral("0.00000000"));
        // A gas price in hex makes the transaction unusable.
        QVERIFY(!edgeWithHash(f.graph, hashOf(23)));

        // A second run with the same answers must add no node and no edge, and must not append the
        // balance attributes again.
        const Graph after = f.graph;
        f.run<ComponentEthToTx>({QStringLiteral("n1")});
        QCOMPARE(f.graph.nodes.size(), after.nodes.size());
        QCOMPARE(f.graph.edges.size(), after.edges.size());
        QCOMPARE(f.graph.nodes.value(QStringLiteral("n1")).attrs.size(), n1.attrs.size());
    }

    // Another chain: its id in the queries, its coin in types and attribute keys.
    void otherChain()
    {
        EvmRunFixture f;
        f.addAddressNode(QStringLiteral("n1"), kTxWallet);
        QJsonArray one;
        one.append(tx(1, kTxWallet, kOut));
        const QByteArray list = listAnswer(one);
        f.route = router(FakeHttpResponse::json(list), FakeHttpResponse::json(kBalance), FakeHttpResponse::json(list));
        // Index 2 of the chain list is expected to give chain id 137 and the MATIC coin in every
        // name below.
        f.options = [](EvmOptionsDialog *d) { namedChild<QComboBox>(d, "chainCombo")->setCurrentIndex(2); };
        f.run<ComponentEthToTx>({QStringLiteral("n1")});
        for (const FakeHttpRequest &r : f.server.requests())
            QVERIFY(r.query.startsWith(QStringLiteral("chainid=137&")));
        // The balance key is built from the lower-case coin name.
        QVERIFY(!valuesOf(f.graph.nodes.value(QStringLiteral("n1")), QStringLiteral("balance_matic")).isEmpty());
        QCOMPARE(f.graph.edges.size(), 1);
        const Edge e = *f.graph.edges.cbegin();
        QCOMPARE(e.type, QStringLiteral("Txn MATIC"));
        QVERIFY(e.label.startsWith(QStringLiteral("1.00000000 MATIC • ")));
        QVERIFY(e.attrMap.contains(QStringLiteral("amount_matic")) && e.attrMap.contains(QStringLiteral("fee_matic")));
        // New peers take the type built from the coin.
        QCOMPARE(f.graph.nodes.value(e.dst).type, QStringLiteral("ADRESSE MATIC"));
    }

    // What each step's failure or refusal writes and asks next.
    void oneNodeOutcomes_data()
    {
        // Each row gives the pre-count answer, the time-out, whether the confirmation is accepted
        // and the balance asked, the other two answers, then the expected actions, log, balance
        // write and relation count.
        QTest::addColumn<FakeHttpResponse>("preCount");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("balance");
        QTest::addColumn<FakeHttpResponse>("balanceAnswer");
        QTest::addColumn<FakeHttpResponse>("transactions");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("balanceWritten");
        QTest::addColumn<int>("relations");

        QJsonArray one;
        one.append(tx(1, kTxWallet, kOut));
        const FakeHttpResponse list = FakeHttpResponse::json(listAnswer(one));
        const FakeHttpResponse balance = FakeHttpResponse::json(kBalance);
        const QString txlist = QStringLiteral("txlist");
        const QStringList all{txlist, QStringLiteral("balance"), txlist};
        const QString ok = "[OK] " + kTxWallet + " → 1 transaction(s)";
        // No answer within 200 ms ends the node at the pre-count; nothing else is asked.
        QTest::newRow("pre-count time-out") << FakeHttpResponse::noAnswer() << 200 << true << true << balance << list
                                            << QStringList{txlist} << QStringList{"[ERREUR] " + kTxWallet + " — Réseau: 5"}
                                            << false << 0;
        // A JSON array where an object is expected counts as an invalid answer.
        QTest::newRow("pre-count array body") << FakeHttpResponse::json("[]") << 6000 << true << true << balance << list
                                              << QStringList{txlist} << QStringList{"[ERREUR] " + kTxWallet + " — Réponse invalide"}
                                              << false << 0;
        // Status "0" logs the service's message and stops the node.
        QTest::newRow("pre-count refused") << FakeHttpResponse::json(R"({"status":"0","message":"NOTOK","result":"x"})")
                                           << 6000 << true << true << balance << list << QStringList{txlist}
                                           << QStringList{"[ERREUR] " + kTxWallet + " — NOTOK"} << false << 0;
        // Refusing the confirmation logs a SKIP and sends no balance or list query.
        QTest::newRow("confirmation cancelled") << list << 6000 << false << true << balance << list << QStringList{txlist}
                                                << QStringList{"[SKIP] " + kTxWallet + " — action annulée"} << false << 0;
        // With the balance turned off, only the two list queries are sent, and the relation is
        // still drawn.
        QTest::newRow("balance not asked") << list << 6000 << true << false << balance << list
                                           << QStringList{txlist, txlist} << QStringList{ok} << false << 1;
        // A refused balance is logged but does not stop the node: the list is still asked and
        // drawn, giving two log lines.
        QTest::newRow("balance refused") << list << 6000 << true << true
                                         << FakeHttpResponse::json(R"({"status":"0","message":"NOTOK","result":"Invalid API Key"})")
                                         << list << all
                                         << QStringList{"[ERREUR] " + kTxWallet + " — balance: Clé API refusée par le service — Invalid API Key", ok} << false << 1;
        // A refusal that repeats the key shows it masked.
        QTest::newRow("balance refusal with the key")
            << list << 6000 << true << true
            << FakeHttpResponse::json(QStringLiteral(R"({"status":"0","message":"NOTOK","result":"Invalid API Key %1"})")
                                          .arg(EvmRunFixture::kKey)
                                          .toUtf8())
            << list << all
            << QStringList{"[ERREUR] " + kTxWallet + " — balance: Clé API refusée par le service — Invalid API Key ***", ok}
            << false << 1;
        // An HTTP 500 with an empty body is logged as a network failure for the balance, and the
        // list still follows.
        QTest::newRow("balance network failure") << list << 6000 << true << true << FakeHttpResponse::text("", 500) << list
                                                 << all << QStringList{"[ERREUR] " + kTxWallet + " — balance: Réseau: 401", ok}
                                                 << false << 1;
        // A rate limit that holds: asked again three times after a wait, then shown.
        const QString wait = QStringLiteral("[INFO] Limite de requêtes du service atteinte (« Max rate limit reached »): nouvel essai dans 2 s");
        // A list answer with status "0" and the rate-limit text is retried three times, each after
        // a logged 2 s wait, before "Aucune donnée". The balance is already written by then, so it
        // stays.
        QTest::newRow("no transaction list") << list << 6000 << true << true << balance
                                             << FakeHttpResponse::json(R"({"status":"0","result":"Max rate limit reached"})")
                                             << all + QStringList{txlist, txlist, txlist}
                                             << QStringList{wait, wait, wait, "[ERREUR] " + kTxWallet + " — Aucune donnée"}
                                             << true << 0;
        // An empty list is logged as INFO, not an error, and the balance stays written.
        QTest::newRow("empty transaction list") << list << 6000 << true << true << balance
                                                << FakeHttpResponse::json(listAnswer(QJsonArray())) << all
                                                << QStringList{"[INFO] " + kTxWallet + " — aucune transaction récupérée"} << true
                                                << 0;
    }

    void oneNodeOutcomes()
    {
        QFETCH(FakeHttpResponse, preCount);
        QFETCH(int, timeoutMs);
        QFETCH(bool, confirm);
        QFETCH(bool, balance);
        QFETCH(FakeHttpResponse, balanceAnswer);
        QFETCH(FakeHttpResponse, transactions);
        QFETCH(QStringList, actions);
        QFETCH(QStringList, log);
        QFETCH(bool, balanceWritten);
        QFETCH(int, relations);
        EvmRunFixture f;
        // The label is not an address, so the third argument supplies it.
        f.addAddressNode(QStringLiteral("n1"), QStringLiteral("Wallet"), kTxWallet);
        f.route = router(preCount, balanceAnswer, transactions);
        // The time-out is set through the options dialog's spin box before the run.
        f.options = [timeoutMs](EvmOptionsDialog *d) { namedChild<QSpinBox>(d, "timeoutSpin")->setValue(timeoutMs); };
        f.confirmAccept = confirm;
        f.balance = balance;
        f.run<ComponentEthToTx>({QStringLiteral("n1")});
        QCOMPARE(f.actions(), actions);
        QCOMPARE(f.recorded.log, log);
        const Node n1 = f.graph.nodes.value(QStringLiteral("n1"));
        QCOMPARE(!valuesOf(n1, QStringLiteral("balance_wei")).isEmpty(), balanceWritten);
        QCOMPARE(!valuesOf(n1, QStringLiteral("balance_eth")).isEmpty(), balanceWritten);
        QCOMPARE(f.graph.edges.size(), relations);
        // The second pause pair is expected only when relations were written.
        const Pauses expected = relations > 0 ? Pauses{{120, 3}, {12500, 1000}} : Pauses{{120, 3}};
        QCOMPARE(f.componentPauses(), expected);
    }

    // Nodes without an address send nothing; an id gone before its turn is silent.
    void noAddressNoRequest()
    {
        EvmRunFixture f;
        // A blank address with a non-address label is skipped before any request.
        f.addAddressNode(QStringLiteral("empty"), QStringLiteral("Wallet"), QStringLiteral(" "));
        // A label with an upper-case "0X" prefix is not taken as an address.
        f.addAddressNode(QStringLiteral("upperX"), QStringLiteral("0X") + kTxWallet.mid(2));
        // "gone" is not in the graph; it yields no log line and no pause, as the two expected
        // lines and two pause pairs show.
        f.run<ComponentEthToTx>({QStringLiteral("gone"), QStringLiteral("empty"), QStringLiteral("upperX")});
        QVERIFY(f.server.requests().isEmpty());
        const QString line = QStringLiteral("[SKIP] Nœud %1 : attribut 'adresse' manquant et label non valide");
        QCOMPARE(f.recorded.log, (QStringList{line.arg("empty"), line.arg("upperX")}));
        QCOMPARE(f.componentPauses(), (Pauses{{120, 3}, {120, 3}}));
    }

    // An "adresse" that is no address is asked as written, as one query value: it adds no query
    // item and reaches no other placeholder (the key's among them).
    void addressAskedAsWritten()
    {
        EvmRunFixture f;
        // The & and # must be encoded into the single address value, so the query keeps one
        // chainid and one apikey.
        f.addAddressNode(QStringLiteral("amp"), QStringLiteral("Wallet"), QStringLiteral("0xabc&chainid=56&apikey=x#"));
        // "%2" checks that the address is not filled in as an argument placeholder, which could
        // pull in the key.
        f.addAddressNode(QStringLiteral("placeholder"), kTxWallet, QStringLiteral("%2"));
        f.route = [](const FakeHttpRequest &) {
            return FakeHttpResponse::json(R"({"status":"0","message":"NOTOK","result":"Error! Invalid address format"})");
        };
        f.run<ComponentEthToTx>({QStringLiteral("amp"), QStringLiteral("placeholder")});
        const QStringList sent{QStringLiteral("0xabc&chainid=56&apikey=x#"), QStringLiteral("%2")};
        QCOMPARE(f.server.requests().size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QUrlQuery query = f.server.requests().at(i).queryItems();
            QCOMPARE(query.allQueryItemValues(QStringLiteral("chainid")), QStringList{QStringLiteral("1")});
            // Decoded fully, so the value compares with the address as written.
            QCOMPARE(query.allQueryItemValues(QStringLiteral("address"), QUrl::FullyDecoded), QStringList{sent.at(i)});
            QCOMPARE(query.allQueryItemValues(QStringLiteral("apikey")), QStringList{f.kKey});
        }
        QCOMPARE(f.recorded.log, (QStringList{"[ERREUR] " + sent.at(0) + " — NOTOK", "[ERREUR] %2 — NOTOK"}));
    }

    // The node deleted while a request or the confirmation waits: its turn ends there and no
    // relation or node is written for it.
    void nodeDeletedMeanwhile_data()
    {
        QTest::addColumn<QString>("during");
        QTest::addColumn<QStringList>("actions");
        const QString txlist = QStringLiteral("txlist");
        QTest::newRow("pre-count") << "pre-count" << QStringList{txlist};
        QTest::newRow("confirmation") << "confirmation" << QStringList{txlist};
        QTest::newRow("balance") << "balance" << QStringList{txlist, QStringLiteral("balance")};
        QTest::newRow("transactions") << "transactions" << QStringList{txlist, QStringLiteral("balance"), txlist};
    }

    void nodeDeletedMeanwhile()
    {
        QFETCH(QString, during);
        QFETCH(QStringList, actions);
        EvmRunFixture f;
        f.addAddressNode(QStringLiteral("n1"), QStringLiteral("Wallet"), kTxWallet);
        f.addAddressNode(QStringLiteral("n2"), QStringLiteral("Other"), kIn);
        QJsonArray one;
        one.append(tx(1, kTxWallet, kOut));
        const FakeHttpResponse list = FakeHttpResponse::json(listAnswer(one));
        const auto answers = router(list, FakeHttpResponse::json(kBalance), list);
        int requests = 0;
        // Only n1's requests are counted, by address, to name the step. n1 is deleted while the
        // named step is being answered.
        f.route = [&](const FakeHttpRequest &r) {
            const bool first = r.queryItems().queryItemValue(QStringLiteral("address")) == kTxWallet;
            if (first) {
                const QString step = requests == 0 ? QStringLiteral("pre-count")
                                     : requests == 1 ? QStringLiteral("balance")
                                                     : QStringLiteral("transactions");
                ++requests;
                if (step == during)
                    f.deleteNode(QStringLiteral("n1"));
            }
            return answers(r);
        };
        // Acts only on the first confirmation, which is n1's.
        f.duringConfirm = [&] {
            if (during == QStringLiteral("confirmation") && f.confirmTitles.size() == 1)
                f.deleteNode(QStringLiteral("n1"));
        };
        f.run<ComponentEthToTx>({QStringLiteral("n1"), QStringLiteral("n2")});

        // Only the prefix is compared, since n2's requests follow.
        QCOMPARE(f.actions().mid(0, actions.size()), actions);
        QCOMPARE(f.recorded.log, (QStringList{"[SKIP] " + kTxWallet + " — nœud supprimé pendant la requête",
                                              "[OK] " + kIn + " → 1 transaction(s)"}));
        // Only the second node's relation, between nodes that exist.
        QCOMPARE(f.graph.edges.size(), 1);
        // No edge may point at the deleted node.
        for (const Edge &e : std::as_const(f.graph.edges))
            QVERIFY(f.graph.nodes.contains(e.src) && f.graph.nodes.contains(e.dst));
        QCOMPARE(f.graph.edges.cbegin()->src, QStringLiteral("n2"));
    }

    // What the service answers today: a reverted transaction ("isError" "1") moved no value and
    // is drawn as no transfer; "Max rate limit reached" waits and asks again; a count asked
    // beyond the free plan's 1,000 records is asked as 1,000; after Cancel nothing more is sent.
    void serviceLimitsAndReverts()
    {
        EvmRunFixture f;
        f.addAddressNode(QStringLiteral("n1"), QStringLiteral("Wallet"), kWritten);
        // Four transactions; the last one is marked reverted by isError "1".
        QJsonArray list{tx(0, kWritten, kOut), tx(1, kIn, kWritten), tx(2, kWritten, kThird)};
        QJsonObject reverted = tx(3, kWritten, kFourth);
        reverted.insert("isError", "1");
        reverted.insert("txreceipt_status", "0");
        list.append(reverted);
        const FakeHttpResponse limited =
            FakeHttpResponse::json(R"({"status":"0","message":"NOTOK","result":"Max rate limit reached"})");
        int listQueries = 0;
        f.route = [&](const FakeHttpRequest &r) {
            const QUrlQuery q = r.queryItems();
            if (q.queryItemValue(QStringLiteral("action")) == QStringLiteral("balance"))
                return FakeHttpResponse::json(kBalance);
            if (q.queryItemValue(QStringLiteral("offset")) == QStringLiteral("1000"))
                return FakeHttpResponse::json(listAnswer(list));
            // The first list query is rate-limited, and the retry gets the list.
            return ++listQueries == 1 ? limited : FakeHttpResponse::json(listAnswer(list));
        };
        f.chosen = 4;
        f.run<ComponentEthToTx>({QStringLiteral("n1")});
        // Pre-count, balance, the limited list query, then its retry.
        QCOMPARE(f.actions(), (QStringList{"txlist", "balance", "txlist", "txlist"}));
        QCOMPARE(f.recorded.log.size(), 2);
        QVERIFY(f.recorded.log.at(0).startsWith(QStringLiteral("[INFO] Limite de requêtes du service atteinte (« Max rate limit reached »)")));
        QCOMPARE(f.recorded.log.at(1), "[OK] " + kWritten + " → 4 transaction(s)");
        QVERIFY(edgeWithHash(f.graph, hashOf(0)) && edgeWithHash(f.graph, hashOf(2)));
        // The reverted transaction gets no relation, and its peer no node.
        QVERIFY(!edgeWithHash(f.graph, hashOf(3)));
        QVERIFY(nodeIdByLabel(f.graph, kFourth).isEmpty());
        QCOMPARE(f.graph.edges.size(), 3);

        // The component asks at most 1,000 records, whatever its options say.
        EvmRunFixture capped;
        // The two query methods are called directly with options that ask more than 1,000 records.
        ComponentEthToTx component(&capped.parent, &capped.graph, {}, nullptr);
        EthToTxOptions options;
        options.apiKey = EvmRunFixture::kKey;
        options.chainId = 1;
        // Both the pre-count offset of 10000 and the count of 5000 are expected to go out as
        // offset 1000.
        options.preCountOffset = 10000;
        capped.route = [&](const FakeHttpRequest &) { return FakeHttpResponse::json(listAnswer(list)); };
        qint64 count = 0;
        QVERIFY(component.queryOutgoingCount(kWritten, options, &count, nullptr));
        QJsonArray got;
        QVERIFY(component.queryTx(kWritten, 5000, options, &got, nullptr));
        QCOMPARE(capped.server.requests().size(), 2);
        for (const FakeHttpRequest &r : capped.server.requests())
            QCOMPARE(r.queryItems().queryItemValue(QStringLiteral("offset")), QStringLiteral("1000"));

        // Cancel during the pre-count: no balance, no list asked.
        EvmRunFixture cancelled;
        cancelled.addAddressNode(QStringLiteral("n1"), QStringLiteral("Wallet"), kWritten);
        cancelled.addAddressNode(QStringLiteral("n2"), QStringLiteral("Other"), kOut);
        // Clicks Cancel on the progress dialog while the first request is answered: only that
        // request is sent, nothing is logged or confirmed, and n2 is never asked.
        cancelled.route = [&](const FakeHttpRequest &) {
            cancelled.parent.findChild<ComponentUtils::ComponentProgressDialog *>()->cancelButton->click();
            return FakeHttpResponse::json(listAnswer(list));
        };
        cancelled.run<ComponentEthToTx>({QStringLiteral("n1"), QStringLiteral("n2")});
        QCOMPARE(cancelled.server.requests().size(), 1);
        QVERIFY(cancelled.recorded.log.isEmpty());
        QVERIFY(cancelled.confirmTitles.isEmpty());
    }
};

// Registers the class with the shared test registry. The moc include follows because Q_OBJECT is
// declared in this .cpp file.
KALVIO_TEST(TestEvmTxRuns)
#include "tst_evmtxruns.moc"
