#pragma once

#include "components/enrichmentcomponent.h"
#include "net/requestpacer.h"

#include <QByteArray>
#include <QColor>
#include <QJsonArray>
#include <QString>

class ComponentRun;
class QJsonObject;
class QJsonValue;
struct Node;

// Options of one run, all from the options dialog.
struct SolToTxOptions
{
    QString baseUrl; // the JSON-RPC endpoint, posted to as it stands
    QString apiKey;  // "x-api-key", for an RPC provider that asks for one; sent only to the base URL's origin
    int timeoutMs = 8000;
    int preCountMax = 500; // signatures asked for
    int batchSize = 8;     // signatures per detail batch
    QColor color = QColor(QStringLiteral("#a0d7ff"));
    QString nodeType = QStringLiteral("ADRESSE SOLANA (SOLSCAN)");
    QString labelTemplate = QStringLiteral("%AMOUNT_SOL • %SIG_SHORT"); // "%AMOUNT_SOL", "%SIG_SHORT", "%FEE_SOL"
    QString relationType = QStringLiteral("Txn SOLSCAN");
};

// Solana's public JSON-RPC endpoint answers at most about 40 calls of one method in 10 s from
// one address: the pace the component keeps with `baseUrl` and `apiKey`, across runs
// (servicePacer).
RequestPacer &solanaRpcPacer(const QString &baseUrl, const QString &apiKey);

// The address the component queries for `node`: the first "adresse", "address" or "pubkey"
// attribute (key trimmed, case ignored) whose value is a Base58 address, trimmed; else the
// label when it is one; else empty.
QString solAddressOfNode(const Node &node);

// The system program and the token program: never a counterpart.
bool isProgramAccount(const QString &address);

// The recent transactions of each selected Solana address (types "ADRESSE SOLANA", "ADRESSE
// SOLANA (SOLSCAN)", "ADRESSE SOL") through Solana's JSON-RPC ("getSignaturesForAddress",
// "getTransaction", "getBalance"): list, confirmation per node, balance, details in paced
// batches with retries, then one relation per transaction from the node to its counterpart's
// address node (found or created). The graph is changed in place.
class ComponentSolToTx : public EnrichmentComponent
{
    Q_OBJECT

public:
    ComponentSolToTx(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent);
    ~ComponentSolToTx() override;

    // Options dialog (cancelled: return), then per eligible node with an address: list,
    // confirmation, balance, details, relations, paced pause. The node is looked up again after
    // every reply and dialog: one gone meanwhile ends its turn with "[SKIP] <address> — nœud
    // supprimé pendant la requête". After Cancel nothing more is sent.
    void run() override;

    // The options dialog, modal on the parent widget; false (options unchanged) unless accepted.
    bool askOptions(SolToTxOptions &options);
    // The confirmation of one node: the number of transactions to draw, 0 when cancelled (the
    // balance choice then stays as it was). With `run`, its progress window is put aside meanwhile.
    int confirmTransactionCount(const QString &label, qint64 count, bool *balance, ComponentRun *run = nullptr);

    // One JSON-RPC call (a POST of {"jsonrpc", "id", "method", "params"}, User-Agent
    // "DererOri/1.0") with the options' time-out and, on the base URL's origin only, the key;
    // within a run at the endpoint's pace, a 429 waited for and sent again. True with the
    // answer's "result" (undefined when the answer has none); false with "Réseau: %1 — %2" for
    // a failed request (Qt's error number and text, the URL cut to its origin), the RPC "error"
    // as a refusal ("… — message (code -32602)") or "Réponse non JSON".
    bool rpcCall(const QString &method, const QJsonArray &params, const SolToTxOptions &options, QJsonValue *result,
                 QString *error);
    // The `limit` most recent signatures of an address ("getSignaturesForAddress", pages of at
    // most 1,000 linked by "before"), newest first; "Format txlist inattendu" when a result is
    // not an array, followed by " — " and the call's error when the call failed.
    bool queryTxList(const QString &address, int limit, const SolToTxOptions &options, QJsonArray *list,
                     QString *error);
    // The detail of one transaction ("getTransaction", JSON encoding, versioned transactions
    // read); "Détail transaction inattendu" when the result is none. A signature that is not Base58
    // is never sent ("Signature invalide").
    bool queryTxDetail(const QString &signature, const SolToTxOptions &options, QJsonObject *detail,
                       QString *error);
    // The balance in lamports ("getBalance": "result"."value"); "Format balance inattendu" when
    // it does not read as a whole number of lamports within 64 bits.
    bool queryBalance(const QString &address, const SolToTxOptions &options, qint64 *lamports, QString *error);
    // "balance_lamports" and "balance_sol" on the node, each unless it holds that value already.
    void writeBalanceAttributes(const QString &nodeId, qint64 lamports);

    // One relation per transaction that moved the address's balance, from the node to its
    // counterpart, unless the same relation (ends, label, direction) exists; the number created.
    // Each detail is read as it was fetched (no further request); a transaction that failed
    // ("meta"."err") moved no value and is passed over. The look-ups of address nodes and
    // relations are kept up to date from one transaction to the next and rebuilt only when the
    // graph changed under a pause; a node gone meanwhile ends the build.
    int buildTxGraph(const QString &nodeId, const QString &address, const QJsonArray &details,
                     const SolToTxOptions &options);

    // Above 14 characters: the first 7, "…" and the last 7, never half a character.
    static QString shortenMiddle(const QString &text);

private:
    // One eligible node, from its address to its relations.
    void handleNode(ComponentRun &progress, const SolToTxOptions &options, const Node &node, int position,
                    int total);
    // Details of `signatures` in batches, each detail tried up to 4 times; stops before a batch
    // once Cancel was clicked, and as soon as the node `nodeId` is gone (false then).
    bool fetchDetails(ComponentRun &progress, const SolToTxOptions &options, const QString &nodeId,
                      const QStringList &signatures, QJsonArray *details);
    bool nodeGone(ComponentRun &progress, const QString &nodeId, const QString &address) const;

    // The run in progress (null outside run()): its requests keep the endpoint's pace and end
    // on Cancel.
    ComponentRun *run_ = nullptr;
};
