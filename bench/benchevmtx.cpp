/*
 * Times how long ComponentEthToTx::createTxEdges takes to turn one wallet's 1,000 synthetic
 * transactions into relations on a small and on a large synthetic graph, and prints the two
 * medians and their ratio. makeTransactions builds the transaction list once. For each of the two
 * sizes, a base graph gets a wallet node whose label is the wallet address. Each round then works
 * on its own copy of that base graph and on a new component, so no round sees edges added by an
 * earlier one.
 */
#include "benchgraph.h"
#include "benchregistry.h"

#include "components/blockchain/componentethtotx.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <vector>

namespace {

const QString kWallet = QStringLiteral("0x00000000000000000000000000000000000000aa");

// `count` transactions of the wallet over `peers` counterparties, sent and received in turn.
QJsonArray makeTransactions(int count, int peers)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        // The counterparty is i modulo `peers` in hex, zero-padded to 40 digits. For example, i =
        // 105 with 100 peers gives index 5. With 1,000 transactions over 100 peers, each peer
        // appears 10 times.
        const QString peer = QStringLiteral("0x%1").arg(i % peers, 40, 16, QLatin1Char('0'));
        // Even i is sent by the wallet and odd i is received. Since `peers` is even here, i and i
        // % peers have the same parity, so each peer only ever receives (even index) or only ever
        // sends (odd index).
        const bool sent = i % 2 == 0;
        // The hash is i in 64 zero-padded hex digits, so every transaction has a distinct hash.
        // The value grows with i: i = 0 gives 1000000000000000.
        list.append(QJsonObject{{"hash", QStringLiteral("0x%1").arg(i, 64, 16, QLatin1Char('0'))},
                                {"from", sent ? kWallet : peer},
                                {"to", sent ? peer : kWallet},
                                {"value", QString::number(1000000000000000LL * (i + 1))},
                                {"gasPrice", "20000000000"},
                                {"gasUsed", "21000"},
                                {"input", "0xa9059cbb0000"},
                                {"timeStamp", QString::number(1700000000 + i)}});
    }
    return list;
}

} // namespace

static void benchEvmTx(const QStringList &args)
{
    // The first argument sets the number of rounds, default 5. A missing or non-numeric value
    // turns into 0 and is raised to 1.
    const int rounds = qMax(1, args.value(0, QStringLiteral("5")).toInt());
    const QJsonArray transactions = makeTransactions(1000, 100);
    EthToTxOptions options;
    options.chainId = 1;
    options.symbol = QStringLiteral("ETH");
    options.nodeType = QStringLiteral("ADRESSE ETH");
    options.relationType = QStringLiteral("Txn ETH");

    // syntheticGraph makes twice as many relations as nodes, which gives the 2,000 and 200,000
    // relations named in the printout.
    const int sizes[2] = {1000, 100000};
    double times[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
        Graph base = syntheticGraph(sizes[s]);
        Node wallet;
        wallet.id = QStringLiteral("wallet");
        wallet.label = kWallet;
        wallet.type = options.nodeType;
        base.nodes.insert(wallet.id, wallet);
        std::vector<double> runs;
        for (int r = 0; r < rounds; ++r) {
            // The copy is made outside the timed lambda, so each round starts from the unmodified
            // base graph.
            Graph g = base;
            // The copy shares its tables until written: detach them outside the timing (a
            // reserve within the capacity would not).
            g.nodes.detach();
            g.edges.detach();
            ComponentEthToTx component(nullptr, &g, {}, nullptr);
            runs.push_back(kalviobench::timeMs(
                [&] { component.createTxEdges(wallet.id, kWallet, transactions, options); }));
        }
        // The median of the rounds keeps one slow round from setting the result.
        times[s] = kalviobench::median(runs);
    }
    std::printf("EVM createTxEdges, 1000 transactions over 100 counterparties, median of %d rounds\n", rounds);
    std::printf("graph of 1,000 nodes (2,000 relations)       %9.1f ms\n", times[0]);
    std::printf("graph of 100,000 nodes (200,000 relations)   %9.1f ms\n", times[1]);
    // The large graph has 100 times the nodes, and the goal is that the time grows at most
    // tenfold.
    std::printf("ratio 100,000 / 1,000                        %9.2f   (goal at most 10)\n", times[1] / times[0]);
    std::fflush(stdout);
}

KALVIO_BENCH_CASE(evmtx, "[rounds]", benchEvmTx)
