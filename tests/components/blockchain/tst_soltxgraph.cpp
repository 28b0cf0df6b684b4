/*
 * Tests how the Solana component builds graph relations from "getTransaction" results. Each case
 * passes details straight to buildTxGraph on a graph holding the one address node "a". It then
 * checks which counterpart account is linked, in which direction and for what amount, and the
 * fields written on the node and edge. It also covers reuse of existing nodes and what happens
 * when the graph changes in the pause between two transactions. The fake server must see no
 * request, since every detail arrives whole.
 */
#include "solrunfixture.h"

#include "common/testregistry.h"
#include "model/graphcheck.h"
#include "model/graphoperations.h"

#include <QTest>

namespace {

const QString kPeer = solAddress(2);
const QString kOther = solAddress(3);
const QString kToken = QStringLiteral("TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA");
const QString kSig = solSignature(7);

// A "getTransaction" result with these accounts and balances (fee 5000, paid by the first
// account).
QJsonObject transaction(const QJsonArray &accounts, const QJsonArray &before, const QJsonArray &after,
                        const QJsonValue &err = QJsonValue::Null, const QJsonObject &loaded = QJsonObject())
{
    // The balances line up with the account keys by index, and "fee" counts in the same unit. As
    // an example, the 5000 fee is read as "0.00000500" and 2000000 as "0.00200000".
    QJsonObject meta{{"err", err}, {"fee", 5000}, {"preBalances", before}, {"postBalances", after}};
    // Rows that do not pass `loaded` model a transaction with only static keys and no
    // "loadedAddresses" member.
    if (!loaded.isEmpty())
        meta.insert("loadedAddresses", loaded);
    return QJsonObject{{"blockTime", 1700000000},
                       {"meta", meta},
                       {"transaction", QJsonObject{{"signatures", QJsonArray{kSig}},
                                                   {"message", QJsonObject{{"accountKeys", accounts}}}}}};
}

struct Builder
{
    SolRunFixture f;
    SolToTxOptions options;
    // The component gets no node ids, because the tests call buildTxGraph directly rather than
    // running it.
    ComponentSolToTx component{&f.parent, &f.graph, {}, nullptr};

    Builder()
    {
        options.baseUrl = f.server.baseUrl();
        f.addSolNode("a", kSolWallet);
    }
    // The address is padded with spaces, so matching it against the account keys needs it trimmed
    // first.
    int build(const QJsonArray &details) { return component.buildTxGraph("a", " " + kSolWallet + " ", details, options); }
    // Returns the first node other than the address node, which is only meaningful while the graph
    // holds at most one such node.
    const Node *peerNode() const
    {
        for (const Node &n : f.graph.nodes) {
            if (n.id != "a")
                return &n;
        }
        return nullptr;
    }
};

} // namespace

// The transaction-to-graph builder of the Solana component, on "getTransaction" results.
class TestSolTxGraph : public QObject
{
    Q_OBJECT

private slots:
    // Which counterpart, in which direction, for what amount; never a further request.
    void counterpart_data()
    {
        QTest::addColumn<QJsonObject>("detail");
        QTest::addColumn<QString>("peer"); // empty: no relation
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("amount");
        // Direction 0 is a relation from "a" to the peer, and 1 is one from the peer to "a".
        QTest::newRow("sent, fee paid by the address") << completeDetail(kSig, kSolWallet, kPeer) << kPeer << 0 << "0.00200000";
        QTest::newRow("received, fee paid by the peer") << completeDetail(kSig, kSolWallet, kPeer, true) << kPeer << 1
                                                        << "0.00200000";
        // The wallet drops 10000 to 5000, exactly the fee it paid, so nothing was transferred and
        // no relation is made.
        QTest::newRow("only the fee moved") << transaction({kSolWallet, kPeer, kSystemProgram}, {10000, 5, 1}, {5000, 5, 1})
                                            << QString() << 0 << "";
        // The wallet's own balance stays at 5 while the peer pays, so the wallet took no part and
        // nothing is linked.
        QTest::newRow("unchanged balance") << transaction({kPeer, kSolWallet, kSystemProgram}, {9, 5, 1}, {4, 5, 1})
                                           << QString() << 0 << "";
        // The balances show a transfer, but a non-null "err" rules the transaction out.
        QTest::newRow("failed transaction")
            << transaction({kSolWallet, kPeer, kSystemProgram}, {5005000, 0, 1}, {3000000, 2000000, 1},
                           QJsonObject{{"InstructionError", QJsonArray{0, "Custom"}}})
            << QString() << 0 << "";
        // The wallet loses 2005000, which is the 5000 fee plus 2000000 sent. The unchanged system
        // program is passed over for the peer behind it.
        QTest::newRow("system program passed over")
            << transaction({kSolWallet, kSystemProgram, kPeer}, {5005000, 1, 0}, {3000000, 1, 2000000}) << kPeer << 0
            << "0.00200000";
        // Keys may come as objects carrying "pubkey". Here the wallet gains 1000000 while the peer
        // pays the fee, so the relation is "received, 0.00100000".
        QTest::newRow("object entries")
            << transaction({QJsonObject{{"pubkey", kPeer}}, QJsonObject{{"pubkey", kSolWallet}}}, {9000, 1}, {4000, 1000001})
            << kPeer << 1 << "0.00100000";
        // A versioned transaction: the address loaded from a lookup table follows the static keys.
        QTest::newRow("loaded address")
            << transaction({kPeer, kSystemProgram}, {9000000, 1, 2000000}, {6995000, 1, 4000000}, QJsonValue::Null,
                           QJsonObject{{"writable", QJsonArray{kSolWallet}}, {"readonly", QJsonArray{}}})
            << kPeer << 1 << "0.00200000";
        // The address appears nowhere among the keys, so no balance can be read for it.
        QTest::newRow("address not among the accounts")
            << transaction({kPeer, kOther}, {9, 1}, {4, 6}) << QString() << 0 << "";
        // Besides the wallet, only an account named by kToken is present, so the wallet's loss
        // finds no counterpart.
        QTest::newRow("token program only") << transaction({kSolWallet, kToken}, {5005000, 1}, {3000000, 1})
                                            << QString() << 0 << "";
        QTest::newRow("no meta") << QJsonObject{{"blockTime", 1700000000}} << QString() << 0 << "";
    }

    void counterpart()
    {
        QFETCH(QJsonObject, detail);
        QFETCH(QString, peer);
        QFETCH(int, direction);
        QFETCH(QString, amount);
        Builder b;
        // The return value counts the relations made. The trailing 42 is not an object, so it is
        // expected to be ignored without a relation and without failing the build.
        QCOMPARE(b.build({detail, 42}), peer.isEmpty() ? 0 : 1);
        QVERIFY(b.f.server.requests().isEmpty());
        if (peer.isEmpty()) {
            QVERIFY(b.f.graph.edges.isEmpty());
            return;
        }
        // Only one edge is expected, so the first entry of the map is it.
        const Edge e = b.f.graph.edges.begin().value();
        QCOMPARE(e.src, QStringLiteral("a"));
        QCOMPARE(int(e.direction), direction);
        QCOMPARE(e.attrMap.value("amount_sol").toString(), amount);
        const Node *n = b.peerNode();
        QVERIFY(n);
        QCOMPARE(e.dst, n->id);
        QCOMPARE(n->label, peer);
        QCOMPARE(n->type, QStringLiteral("ADRESSE SOLANA (SOLSCAN)"));
        QCOMPARE(n->color, QColor(QStringLiteral("#a0d7ff")));
        QCOMPARE(n->size, 2.5);
        QCOMPARE(n->attrs.size(), 1);
        QCOMPARE(n->attrs.first().key + "=" + n->attrs.first().value, "adresse=" + peer);
    }

    // The relation's label, attributes and date.
    void relationFields()
    {
        Builder b;
        QCOMPARE(b.build({completeDetail(kSig, kSolWallet, kPeer)}), 1);
        const Edge e = b.f.graph.edges.begin().value();
        // The default label is the amount, a bullet, and the signature shortened to its first and
        // last seven characters around an ellipsis.
        QCOMPARE(e.label, "0.00200000 • " + kSig.left(7) + "…" + kSig.right(7));
        QCOMPARE(e.type, QStringLiteral("Txn SOLSCAN"));
        QVERIFY(e.showLabel);
        QCOMPARE(e.width, 1.8);
        QVERIFY(!e.color.isValid());
        QStringList attrs;
        for (const Attribute &a : e.attrs)
            attrs.append(a.key + "=" + a.value);
        // The attributes keep this order: signature, then fee, then amount.
        QCOMPARE(attrs, (QStringList{"signature=" + kSig, "fee_sol=0.00000500", "amount_sol=0.00200000"}));
        // The validity start comes from "blockTime" read as seconds, in UTC.
        QCOMPARE(e.validity.start.value_or(QDateTime()), QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC));

        Builder c;
        // The placeholders in a label template are replaced by the same formatted values as the
        // attributes.
        c.options.labelTemplate = QStringLiteral("%FEE_SOL|%AMOUNT_SOL");
        QJsonObject undated = completeDetail(kSig, kSolWallet, kPeer);
        undated.remove("blockTime");
        QCOMPARE(c.build({undated}), 1);
        const Edge d = c.f.graph.edges.begin().value();
        QCOMPARE(d.label, QStringLiteral("0.00000500|0.00200000"));
        QVERIFY(!d.validity.start.has_value());
    }

    // Counterpart nodes are found by the options' type only; a second build adds nothing but
    // still pauses after each transaction.
    void reuseAndSecondRun()
    {
        Builder b;
        // Its type differs from the component's type only by case and spaces, and it is still
        // reused for kOther, keeping its own type.
        b.f.addSolNode("same type", kOther, " adresse solana (solscan) ");
        // This node holds kPeer under another type, so it is not reused. A new node is made,
        // giving four nodes in all.
        b.f.addSolNode("other type", kPeer, "ADRESSE SOLANA");
        const QJsonArray details{completeDetail(kSig, kSolWallet, kPeer), completeDetail(solSignature(8), kSolWallet, kOther)};
        QCOMPARE(b.build(details), 2);
        QCOMPARE(b.f.graph.nodes.size(), 4);
        QStringList ends;
        for (const Edge &e : b.f.graph.edges)
            ends.append(b.f.graph.nodes[e.dst].label + " " + b.f.graph.nodes[e.dst].type);
        ends.sort();
        QStringList expected{kPeer + " ADRESSE SOLANA (SOLSCAN)", kOther + "  adresse solana (solscan) "};
        expected.sort();
        QCOMPARE(ends, expected);

        // Cleared so that only the second build's pauses are compared.
        b.f.recorded.pauses.clear();
        // Both relations already exist, so nothing is added. Each transaction still pauses, as the
        // two recorded pairs show.
        QCOMPARE(b.build(details), 0);
        QCOMPARE(b.f.graph.edges.size(), 2);
        QCOMPARE(b.f.graph.nodes.size(), 4);
        QCOMPARE(b.f.recorded.pauses, (QList<QPair<int, int>>{{120, 25}, {120, 25}}));
        QVERIFY(TraceRecorder::lines().contains("[SOLSCAN] edge already exists skip"));
    }

    // Nothing to build from: an empty list, a node not in the graph.
    void nothingToBuild()
    {
        Builder b;
        QCOMPARE(b.build({}), 0);
        // Even an empty list ends with the summary trace line.
        QVERIFY(TraceRecorder::lines().last().startsWith("[SOLSCAN] summary: nodesCreated="));
        TraceRecorder::lines().clear();
        // An unknown source id returns before anything is traced.
        QCOMPARE(b.component.buildTxGraph("missing", kSolWallet, {completeDetail(kSig, kSolWallet, kPeer)}, b.options), 0);
        QVERIFY(TraceRecorder::lines().isEmpty());
    }

    // The graph changed during the pause between two transactions (the window answers
    // meanwhile): nothing is linked from or to a node that is gone, a counterpart node renamed
    // meanwhile is no longer taken for the address it no longer names, and one the analyst made
    // meanwhile is used.
    void graphChangedDuringThePause_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("edges");
        QTest::addColumn<int>("peerNodes");
        QTest::newRow("the address node deleted") << "source" << 0 << 1;
        QTest::newRow("the peer node deleted") << "peer" << 1 << 1;
        QTest::newRow("the peer node renamed") << "rename" << 2 << 1;
        QTest::newRow("a node for the next peer made") << "add" << 1 << 1;
    }
    void graphChangedDuringThePause()
    {
        QFETCH(QString, change);
        QFETCH(int, edges);
        QFETCH(int, peerNodes);
        Builder b;
        // The hook acts only on the first pause, the one between the first and the second
        // transaction.
        bool changed = false;
        const QJsonArray details{completeDetail(kSig, kSolWallet, kPeer),
                                 completeDetail(solSignature(8), kSolWallet, change == "add" ? kOther : kPeer, true)};
        ComponentUtils::setPauseRecorder([&](int, int) {
            if (changed)
                return;
            changed = true;
            const Node *peer = b.peerNode();
            QVERIFY(peer);
            // Removing "a" leaves the second transaction no source, so no edge remains. Removing
            // the peer takes the first edge with it, and the second transaction makes a fresh peer
            // node.
            if (change == "source" || change == "peer") {
                removeNodesAndTheirEdges(b.f.graph, {change == "source" ? QStringLiteral("a") : peer->id});
            } else if (change == "rename") {
                // Once renamed, the node no longer names kPeer, so the second transaction makes a
                // new kPeer node and two edges remain.
                b.f.graph.nodes[peer->id].label = QStringLiteral("renamed");
            } else {
                Node made;
                made.id = QStringLiteral("made");
                made.label = kOther;
                made.type = QStringLiteral("ADRESSE SOLANA (SOLSCAN)");
                // This node carries the component's type and labels kOther, so the second relation
                // must end on "made".
                b.f.graph.nodes.insert(made.id, made);
                removeNodesAndTheirEdges(b.f.graph, {peer->id});
            }
        });
        b.build(details);
        // The hook is reset so that it does not fire in later tests.
        ComponentUtils::setPauseRecorder({});
        QVERIFY(changed);
        // An empty list means no edge refers to a node that is gone.
        QCOMPARE(checkGraph(b.f.graph), QStringList());
        QCOMPARE(b.f.graph.edges.size(), edges);
        int peers = 0;
        for (const Node &n : b.f.graph.nodes)
            peers += n.label == (change == "add" ? kOther : kPeer) ? 1 : 0;
        QCOMPARE(peers, peerNodes);
        if (change == "add") {
            for (const Edge &e : b.f.graph.edges)
                QCOMPARE(e.dst, QStringLiteral("made"));
        }
    }
};

KALVIO_TEST(TestSolTxGraph)
#include "tst_soltxgraph.moc"
