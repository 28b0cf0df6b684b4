/*
 * Times ComponentSolToTx::buildTxGraph adding the same 2000 synthetic Solana transaction results
 * to graphs of 1,000 and 100,000 synthetic nodes, to show how much the cost grows with the graph's
 * size. base58 and makeDetails build the JSON input once, and each round copies a base graph with
 * a wallet node added and builds only from the results already fetched. Pacing and log output are
 * turned off for the run and restored afterwards, and the median for each size is printed along
 * with their ratio.
 */
#include "benchgraph.h"
#include "benchregistry.h"

#include "components/blockchain/componentsoltotx.h"
#include "model/pacing.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <vector>

namespace {

// Base58 texts of a given length from a number (digits 1-9 and letters a-k only).
QString base58(int n, int length)
{
    QString text;
    for (int i = 0; i < length; ++i) {
        // Digits come out lowest first in base 20: base58(25, 3) takes 25 % 20 = 5 to '6', then 1
        // to '2', then 0 to '1', giving "621"; numbers below 20^length give distinct texts.
        text.append(QLatin1Char("123456789abcdefghijk"[n % 20]));
        n /= 20;
    }
    return text;
}

const QString kSolWallet = QStringLiteral("Wa11etWa11etWa11etWa11etWa11etWa11et");

// `count` "getTransaction" results of the wallet over `peers` counterparts, half sent (the
// wallet pays the fee), half received.
QJsonArray makeDetails(int count, int peers)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        // With 88 characters each of the 2000 indices gets its own signature; peers repeat every
        // `peers` indices, 10 times each for 2000 over 200.
        const QString signature = base58(i, 88);
        const QString peer = QStringLiteral("Peer") + base58(i % peers, 40);
        const bool received = i % 2 == 0;
        // Even indices list the peer first and the wallet second, odd ones the wallet first.
        const QJsonArray accounts = received ? QJsonArray{peer, kSolWallet} : QJsonArray{kSolWallet, peer};
        // The first account's balance drops by 13000, which is the 8000 the second gains plus the
        // 5000 fee, so the first listed account pays.
        const QJsonObject meta{{"err", QJsonValue::Null},
                               {"fee", 5000},
                               {"preBalances", QJsonArray{20000, 1000}},
                               {"postBalances", QJsonArray{7000, 9000}}};
        const QJsonObject transaction{{"signatures", QJsonArray{signature}},
                                      {"message", QJsonObject{{"accountKeys", accounts}}}};
        // Block times rise by one per transaction.
        list.append(QJsonObject{{"blockTime", 1700000000 + i}, {"meta", meta}, {"transaction", transaction}});
    }
    return list;
}

} // namespace

static void benchSolTx(const QStringList &args)
{
    const int rounds = qMax(1, args.value(0, QStringLiteral("5")).toInt());
    const QJsonArray details = makeDetails(2000, 200);
    SolToTxOptions options;
    options.baseUrl = QStringLiteral("http://127.0.0.1:9"); // never asked: the builder reads what was fetched
    // Scale 0 holds for both sizes and is set back to 1 once they are done.
    Pacing::setPauseScale(0);
    // The builder's developer traces would time the terminal.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    // The two graph sizes compared; only the node count passed to syntheticGraph differs.
    const int sizes[2] = {1000, 100000};
    double times[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
        Graph base = syntheticGraph(sizes[s]);
        Node wallet;
        wallet.id = QStringLiteral("wallet");
        wallet.label = kSolWallet;
        wallet.type = QStringLiteral("ADRESSE SOLANA");
        // The wallet node goes into the base graph, so every round's copy already holds it.
        base.nodes.insert(wallet.id, wallet);
        std::vector<double> runs;
        for (int r = 0; r < rounds; ++r) {
            Graph g = base;
            // Detach the shared tables outside the timing.
            g.nodes.detach();
            g.edges.detach();
            ComponentSolToTx component(nullptr, &g, {}, nullptr);
            int created = 0;
            runs.push_back(kalviobench::timeMs([&] { created = component.buildTxGraph(wallet.id, kSolWallet, details, options); }));
            // The count is checked outside the timing; a mismatch is reported, but its time still
            // enters the median.
            if (created != 2000)
                std::printf("unexpected: %d relations created\n", created);
        }
        times[s] = kalviobench::median(runs);
    }
    Pacing::setPauseScale(1);
    // The previous handler is restored so later output is logged as before.
    qInstallMessageHandler(previous);
    std::printf("Solana buildTxGraph, 2000 transactions over 200 counterparts, median of %d rounds\n", rounds);
    std::printf("graph of 1,000 nodes (2,000 relations)       %9.1f ms\n", times[0]);
    std::printf("graph of 100,000 nodes (200,000 relations)   %9.1f ms\n", times[1]);
    std::printf("ratio 100,000 / 1,000                        %9.2f   (goal at most 3)\n", times[1] / times[0]);
    std::fflush(stdout);
}

KALVIO_BENCH_CASE(soltx, "[rounds]", benchSolTx)
