#pragma once

#include "evmchains.h"

#include "etherscanquery.h"
#include "net/requestpacer.h"

#include <QColor>
#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>

class ComponentRun;
class QJsonObject;
class QWidget;
struct Graph;
struct Node;

// Options of one run. The record starts on chain 56, but the dialog opens on chain 1 and
// replaces every field: these initial chain values never take effect.
struct EthToTxOptions
{
    QString txListUrlTemplate = evmTxListTemplate();     // "%C", "%1", "%2", "%3"
    QString balanceUrlTemplate = evmBalanceTemplate();   // "%C", "%1", "%2"
    QString preCountUrlTemplate = evmPreCountTemplate(); // "%C", "%1", "%2", "%4"
    QString apiKey;
    int timeoutMs = 6000;
    int chainId = 56;
    QString symbol = QStringLiteral("BNB");
    int preCountOffset = kEtherscanMaxRecords;
    QColor nodeColor = QColor(QStringLiteral("#ffd27f"));
    QString nodeType = QStringLiteral("ADRESSE BNB");
    QString labelTemplate = QStringLiteral("%AMOUNT %SYMBOL • %TXHASH_SHORT");
    QString relationType = QStringLiteral("Txn BNB");
};

// The address the component queries for `node`: the value of the first attribute "adresse"
// (key trimmed, case ignored), trimmed and otherwise as written, unchecked; when there is none or
// it is empty, the label normalised, which the node then keeps as its "adresse" attribute. Empty
// when neither gives an address.
QString nodeTxAddress(Node &node);

// Reads a pre-count answer (see the rules in the source): true with the number of
// transactions; false with the service's "error" text ("Erreur proxy" when it has none), its
// "NOTOK" message, "Compteur invalide" (a hexadecimal count that does not read, or a negative
// one) or "Réponse invalide".
bool readPreCountAnswer(const QJsonObject &answer, qint64 *count, QString *error);

// Reads a balance answer: true with "result", a whole decimal number of wei; false with the
// service's text instead (a refusal such as "Invalid API Key", at most 200 characters) or
// "Réponse invalide" when "result" is empty or not a text.
bool readBalanceAnswer(const QJsonObject &answer, QString *balance, QString *error);

// The most recent transactions of each selected EVM address on one chain: after a pre-count
// and a confirmation per node, one relation per transaction from the node to its counterparty
// ("ADRESSE <coin>" nodes, found or created) and, when asked, the address's balance as
// attributes. Built on its launcher's stack for one run; the graph is changed in place.
class ComponentEthToTx : public QObject
{
    Q_OBJECT

public:
    ComponentEthToTx(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent);
    ~ComponentEthToTx() override;

    // Options dialog (cancelled: return), progress window, then per selected node with an
    // address: pre-count, confirmation, balance, transactions, relations, paced pause. The
    // node is looked up again after every reply and dialog: one gone meanwhile ends its turn
    // with "[SKIP] <address> — nœud supprimé pendant la requête".
    void run();

    // The options dialog, modal on the parent widget; false (options unchanged) unless accepted.
    bool askOptions(EthToTxOptions &options);
    // The pre-count request and readPreCountAnswer.
    bool queryOutgoingCount(const QString &address, const EthToTxOptions &options, qint64 *count, QString *error);
    // The confirmation of one node: the number of transactions to draw, 0 when cancelled (the
    // balance choice then stays as it was). With `run`, its progress window is put aside meanwhile.
    int askConfirmationPerNode(const QString &label, qint64 count, bool *balance, ComponentRun *run = nullptr);
    // The balance request and readBalanceAnswer.
    bool queryBalance(const QString &address, const EthToTxOptions &options, QString *balance, QString *error);
    // The `count` newest transactions; false with the request's error or "Aucune donnée" when
    // "result" is not an array.
    bool queryTx(const QString &address, int count, const EthToTxOptions &options, QJsonArray *transactions,
                 QString *error);
    // "balance_wei" and "balance_<coin>" on the node, each unless it holds that value already.
    void writeBalanceAttributes(const QString &nodeId, const QString &balance, const QString &symbol);
    // One relation per usable transaction, from the node to its counterparty (direction 0 sent,
    // 1 received, 2 neither), unless the same relation exists. A transaction without
    // counterparty, or whose non-empty "value", "gasPrice" or "gasUsed" is not decimal
    // digits, is passed over. One pass over the graph per call.
    void createTxEdges(const QString &nodeId, const QString &address, const QJsonArray &transactions,
                       const EthToTxOptions &options);

private:
    // One selected node, from its address to its relations. False when the node ended early
    // (the run then makes the short pause); true after the long pause of a drawn node.
    bool handleNode(ComponentRun &progress, const EthToTxOptions &options, const QString &id, int position,
                    int total);

    QWidget *parentWidget_;
    Graph *graph_;
    QStringList nodeIds_;
    // The run in progress (null outside run()): its requests keep the service's pace and end on
    // Cancel.
    ComponentRun *run_ = nullptr;
};
