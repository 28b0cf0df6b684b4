#include "solrunfixture.h"

#include "common/testregistry.h"
#include "model/graphcheck.h"
#include "model/graphoperations.h"

#include <QTest>

namespace {

const QString kPeer = solAddress(2);
const QString kSystem = QStringLiteral("11111111111111111111111111111111");
const QString kToken = QStringLiteral("TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA");
const QString kSig = solSignature(7);

// A second detail: account list, and the address's balance before and after (none when equal
// to -1).
QJsonObject secondDetail(const QJsonArray &accounts, qint64 before, qint64 after)
{
    QJsonObject detail{{"blockTime", 1700000000}, {"accounts", accounts}};
    if (before >= 0) {
        detail.insert("meta", QJsonObject{{"preBalances", QJsonArray{before, 0, 0}},
                                          {"postBalances", QJsonArray{after, 0, 0}}});
    }
    return detail;
}

struct Builder
{
    SolRunFixture f;
    SolToTxOptions options;
    ComponentSolToTx component{&f.parent, &f.graph, {}, nullptr};

    Builder()
    {
        options.baseUrl = f.server.baseUrl();
        f.addSolNode("a", kSolWallet);
    }
    int build(const QJsonArray &details) { return component.buildTxGraph("a", " " + kSolWallet + " ", details, options); }
    // The second detail of kSig.
    void serveSecond(const QJsonObject &detail)
    {
        f.server.answer("/transaction/" + kSig, FakeHttpResponse::json(jsonBody(QJsonObject{{"data", detail}})));
    }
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

// The transaction-to-graph builder of the Solana component.
class TestSolTxGraph : public QObject
{
    Q_OBJECT

private slots:
    // Which counterpart, in which direction, and at the price of how many second requests.
    void counterpart_data()
    {
        QTest::addColumn<QJsonObject>("element");
        QTest::addColumn<QJsonObject>("second"); // empty: the request fails (404)
        QTest::addColumn<QString>("peer");        // empty: no relation
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("requests");
        const QJsonObject bare{{"txHash", kSig}};
        QTest::newRow("complete, balance falls") << completeDetail(kSig, kSolWallet, kPeer) << QJsonObject() << kPeer << 0 << 0;
        QTest::newRow("complete, balance rises") << completeDetail(kSig, kSolWallet, kPeer, true) << QJsonObject() << kPeer << 1 << 0;
        QJsonObject noBalances = completeDetail(kSig, kSolWallet, kPeer);
        QJsonObject inner = noBalances["detail"].toObject();
        inner["meta"] = QJsonObject{{"fee", 1}};
        noBalances["detail"] = inner;
        QTest::newRow("complete without balances")
            << noBalances << QJsonObject{{"from", kPeer}} << kPeer << 2 << 1;
        QTest::newRow("unchanged balance") << bare << secondDetail({kSolWallet, kSystem, kPeer}, 5, 5) << QString() << 0 << 1;
        QTest::newRow("system program passed over")
            << bare << secondDetail({kSolWallet, kSystem, kPeer}, 5000000, 3000000) << kPeer << 0 << 1;
        QTest::newRow("object entries") << bare
                                        << secondDetail({QJsonObject{{"pubkey", kSolWallet}}, QJsonObject{{"pubkey", kPeer}}}, 1, 9)
                                        << kPeer << 1 << 1;
        QJsonObject from = secondDetail({kSolWallet}, -1, -1);
        from.insert("from", kPeer);
        QTest::newRow("from without meta") << bare << from << kPeer << 2 << 1;
        QJsonObject to = secondDetail({kSolWallet}, -1, -1);
        to.insert("to", kToken);
        QTest::newRow("token program as to") << bare << to << QString() << 0 << 1;
        QTest::newRow("no counterpart") << bare << secondDetail({kSolWallet, kSystem}, 5, 9) << QString() << 0 << 1;
        QTest::newRow("second request fails") << bare << QJsonObject() << QString() << 0 << 1;
        QTest::newRow("not an object") << QJsonObject{{"x", 1}} << QJsonObject() << QString() << 0 << 0;
    }

    void counterpart()
    {
        QFETCH(QJsonObject, element);
        QFETCH(QJsonObject, second);
        QFETCH(QString, peer);
        QFETCH(int, direction);
        QFETCH(int, requests);
        Builder b;
        if (!second.isEmpty())
            b.serveSecond(second);
        const QJsonArray details = element.contains("x") ? QJsonArray{42} : QJsonArray{element};
        QCOMPARE(b.build(details), peer.isEmpty() ? 0 : 1);
        QCOMPARE(b.f.server.requests().size(), requests);
        if (peer.isEmpty()) {
            QVERIFY(b.f.graph.edges.isEmpty());
            return;
        }
        const Edge e = b.f.graph.edges.begin().value();
        QCOMPARE(e.src, QStringLiteral("a"));
        QCOMPARE(int(e.direction), direction);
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

    // The relation's label, attributes and dates, from an element's "amount" in SOL.
    void relationFields()
    {
        Builder b;
        QJsonObject second = secondDetail({kSolWallet, kPeer}, 5, 3);
        second.insert("fee", "5000");
        second.remove("blockTime");
        b.serveSecond(second);
        QCOMPARE(b.build({QJsonObject{{"txHash", kSig}, {"amount", 2.5}, {"fee", 1}}}), 1);
        const Edge e = b.f.graph.edges.begin().value();
        QCOMPARE(e.label, "2.50000000 • " + kSig.left(7) + "…" + kSig.right(7));
        QCOMPARE(e.type, QStringLiteral("Txn SOLSCAN"));
        QVERIFY(e.showLabel);
        QCOMPARE(e.width, 1.8);
        QVERIFY(!e.color.isValid());
        QStringList attrs;
        for (const Attribute &a : e.attrs)
            attrs.append(a.key + "=" + a.value);
        QCOMPARE(attrs, (QStringList{"signature=" + kSig, "fee_sol=0.00000500", "amount_sol=2.50000000"}));
        QVERIFY(!e.validity.start.has_value());

        Builder c;
        c.options.labelTemplate = QStringLiteral("%FEE_SOL|%AMOUNT_SOL");
        QCOMPARE(c.build({completeDetail(kSig, kSolWallet, kPeer)}), 1);
        const Edge d = c.f.graph.edges.begin().value();
        QCOMPARE(d.label, QStringLiteral("0.00000500|0.00200000"));
        QCOMPARE(d.validity.start.value_or(QDateTime()), QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC));
    }

    // Counterpart nodes are found by the options' type only; a second build adds nothing but
    // still pauses after each transaction.
    void reuseAndSecondRun()
    {
        Builder b;
        const QString other = solAddress(3);
        b.f.addSolNode("same type", other, " adresse solana (solscan) ");
        b.f.addSolNode("other type", kPeer, "ADRESSE SOLANA");
        const QJsonArray details{completeDetail(kSig, kSolWallet, kPeer), completeDetail(solSignature(8), kSolWallet, other)};
        QCOMPARE(b.build(details), 2);
        QCOMPARE(b.f.graph.nodes.size(), 4);
        QStringList ends;
        for (const Edge &e : b.f.graph.edges)
            ends.append(b.f.graph.nodes[e.dst].label + " " + b.f.graph.nodes[e.dst].type);
        ends.sort();
        QStringList expected{kPeer + " ADRESSE SOLANA (SOLSCAN)", other + "  adresse solana (solscan) "};
        expected.sort();
        QCOMPARE(ends, expected);

        b.f.recorded.pauses.clear();
        QCOMPARE(b.build(details), 0);
        QCOMPARE(b.f.graph.edges.size(), 2);
        QCOMPARE(b.f.graph.nodes.size(), 4);
        QCOMPARE(b.f.recorded.pauses, (QList<QPair<int, int>>{{120, 25}, {120, 25}}));
        QVERIFY(TraceRecorder::lines().contains("[SOLSCAN] edge already exists skip"));
    }

    // Nothing to build from: an empty list, a node not in the graph, a node gone during a
    // second request.
    void nothingToBuild()
    {
        Builder b;
        QCOMPARE(b.build({}), 0);
        QVERIFY(TraceRecorder::lines().last().startsWith("[SOLSCAN] summary: nodesCreated="));
        TraceRecorder::lines().clear();
        QCOMPARE(b.component.buildTxGraph("missing", kSolWallet, {completeDetail(kSig, kSolWallet, kPeer)}, b.options), 0);
        QVERIFY(TraceRecorder::lines().isEmpty());

        b.serveSecond(secondDetail({kSolWallet, kPeer}, 5, 3));
        b.f.server.onRequest = [&](const FakeHttpRequest &) { b.f.graph.nodes.remove("a"); };
        QCOMPARE(b.build({QJsonObject{{"txHash", kSig}}, completeDetail(solSignature(8), kSolWallet, kPeer)}), 0);
        QVERIFY(b.f.graph.edges.isEmpty());
        QCOMPARE(b.f.graph.nodes.size(), 0);
    }

    // Nodes deleted during the pause between two transactions (the window answers meanwhile):
    // nothing is linked from or to a node that is gone.
    void nodesDeletedDuringThePause_data()
    {
        QTest::addColumn<bool>("sourceGone");
        QTest::newRow("the address node") << true;
        QTest::newRow("the peer node") << false;
    }
    void nodesDeletedDuringThePause()
    {
        QFETCH(bool, sourceGone);
        Builder b;
        bool deleted = false;
        ComponentUtils::setPauseRecorder([&](int, int) {
            if (deleted)
                return;
            deleted = true;
            const Node *peer = b.peerNode();
            QVERIFY(peer);
            removeNodesAndTheirEdges(b.f.graph, {sourceGone ? QStringLiteral("a") : peer->id});
        });
        b.build({completeDetail(kSig, kSolWallet, kPeer), completeDetail(solSignature(8), kSolWallet, kPeer)});
        ComponentUtils::setPauseRecorder({});
        QVERIFY(deleted);
        QCOMPARE(checkGraph(b.f.graph), QStringList());
        QCOMPARE(b.f.graph.edges.size(), sourceGone ? 0 : 1);
        if (!sourceGone)
            QCOMPARE(b.peerNode()->label, kPeer);
    }
};

KALVIO_TEST(TestSolTxGraph)
#include "tst_soltxgraph.moc"
