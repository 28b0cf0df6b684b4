#pragma once

#include "components/enrichmentcomponent.h"

#include <QByteArray>
#include <QColor>
#include <QJsonArray>
#include <QString>

class ComponentRun;
class QJsonObject;
class QUrl;
struct Node;

// Options of one run, all from the options dialog (only the key's preset comes from the
// configuration).
struct SolToTxOptions
{
    QString baseUrl; // request paths are appended to it as text
    QString apiKey;  // "x-api-key", sent only to the base URL's origin; may be empty
    int timeoutMs = 8000;
    int preCountMax = 500; // "limit" of the transaction list
    int batchSize = 8;     // signatures per detail batch
    QColor color = QColor(QStringLiteral("#a0d7ff"));
    QString nodeType = QStringLiteral("ADRESSE SOLANA (SOLSCAN)");
    QString labelTemplate = QStringLiteral("%AMOUNT_SOL • %SIG_SHORT"); // "%AMOUNT_SOL", "%SIG_SHORT", "%FEE_SOL"
    QString relationType = QStringLiteral("Txn SOLSCAN");
};

// The address the component queries for `node`: the first "adresse", "address" or "pubkey"
// attribute (key trimmed, case ignored) whose value is a Base58 address, trimmed; else the
// label when it is one; else empty.
QString solAddressOfNode(const Node &node);

// The system program and the token program: never a counterpart.
bool isProgramAccount(const QString &address);

// The recent transactions of each selected Solana address (types "ADRESSE SOLANA", "ADRESSE
// SOLANA (SOLSCAN)", "ADRESSE SOL") through the Solscan REST API: list, confirmation per node,
// balance, details in paced batches with retries, then one relation per transaction from the
// node to its counterpart's address node (found or created). The graph is changed in place.
class ComponentSolToTx : public EnrichmentComponent
{
    Q_OBJECT

public:
    ComponentSolToTx(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent);
    ~ComponentSolToTx() override;

    // Options dialog (cancelled: return), then per eligible node with an address: list,
    // confirmation, balance, details, relations, paced pause. The node is looked up again after
    // every reply and dialog: one gone meanwhile ends its turn with "[SKIP] <address> — nœud
    // supprimé pendant la requête".
    void run() override;

    // The options dialog, modal on the parent widget; false (options unchanged) unless accepted.
    bool askOptions(SolToTxOptions &options);
    // The confirmation of one node: the number of transactions to draw, 0 when cancelled (the
    // balance choice then stays as it was). With `run`, its progress window is put aside meanwhile.
    int confirmTransactionCount(const QString &label, qint64 count, bool *balance, ComponentRun *run = nullptr);

    // One GET with the options' time-out, the User-Agent and, on the base URL's origin only,
    // the key. True with the answer object; false with "Réseau: %1 — %2" (Qt's code and text:
    // 5 after the time-out, an HTTP error status as its code), "Réponse trop volumineuse" or
    // "Réponse non JSON". `raw` receives the body whatever the outcome.
    bool solscanGet(const QUrl &url, const SolToTxOptions &options, QJsonObject *answer, QString *error,
                    QByteArray *raw = nullptr);
    // The list of an address: the answer's "data" array, or a body that is a bare array; else
    // "Format txlist inattendu" (with " — " and the request's error when it failed).
    bool queryTxList(const QString &address, int limit, const SolToTxOptions &options, QJsonArray *list,
                     QString *error);
    // The detail of one transaction ("data" when an object, else the whole non-empty answer).
    // A signature that is not Base58 is never sent ("Signature invalide").
    bool queryTxDetail(const QString &signature, const SolToTxOptions &options, QJsonObject *detail,
                       QString *error);
    // The balance in lamports: "data"."lamports", else "data"."balance" in SOL; "Format balance
    // inattendu" when neither reads as a whole number of lamports within 64 bits.
    bool queryBalance(const QString &address, const SolToTxOptions &options, qint64 *lamports, QString *error);
    // "balance_lamports" and "balance_sol" on the node, each unless it holds that value already.
    void writeBalanceAttributes(const QString &nodeId, qint64 lamports);

    // One relation per usable detail from the node to its counterpart, unless the same
    // relation (ends, label, direction) exists; the number created. An element without block
    // time, account list or balances is completed by a second detail request; a node gone
    // during one ends the build. One pass over the graph per request made.
    int buildTxGraph(const QString &nodeId, const QString &address, const QJsonArray &details,
                     const SolToTxOptions &options);

    // Above 14 characters: the first 7, "…" and the last 7.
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
};
