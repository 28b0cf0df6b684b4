/*
 * Draws the transactions of selected EVM addresses as graph relations. run asks for options once;
 * handleNode then takes each node through a pre-count request, a per-node confirmation, an
 * optional balance request and the transaction-list request. createTxEdges turns that list into
 * counterparty nodes and relations. The free functions nodeTxAddress, readPreCountAnswer and
 * readBalanceAnswer keep the reading rules apart from the network. run_ is set only while run() is
 * in progress, and each request is handed it through etherscanGetJson. Dialogs and requests let
 * events run, so handleNode looks the node up again by id after each one instead of keeping a
 * pointer.
 */
#include "componentethtotx.h"

#include "addressgraph.h"
#include "componentethtotxconfirmdialog.h"
#include "componentethtotxdialog.h"
#include "etherscanquery.h"
#include "evmaddress.h"
#include "evmamounts.h"
#include "components/componentutils.h"
#include "components/nodeattributes.h"
#include "net/boundedrequest.h"
#include "net/requestfailure.h"
#include "components/componentrun.h"
#include "model/graph.h"
#include "model/graphlayouts.h"
#include "model/recordids.h"
#include "model/wholecharacters.h"
#include "ui/dialogseam.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Free functions have no tr(), so this translates in the "ComponentEthToTx" context, sharing the
// class's translations.
QString componentEthToTxTr(const char *text)
{
    return QCoreApplication::translate("ComponentEthToTx", text);
}

// Bound on how many characters of a service text reach the logs and refusal errors, so a long body
// cannot flood them.
constexpr int kRefusalChars = 200;

QString textMember(const QJsonObject &object, const char *key)
{
    // A missing or non-string member reads as an empty string, which the callers treat as absent.
    return object.value(QLatin1String(key)).toString().trimmed();
}

// Empty, or decimal digits: what an amount member must be.
bool isAmount(const QString &text)
{
    // An empty amount passes, so a transaction lacking "value" or a gas member is still drawn.
    return text.isEmpty() || isDecimalDigits(text);
}

} // namespace

QString nodeTxAddress(Node &node)
{
    // std::as_const keeps the range-for from detaching the attribute list, since node is a
    // non-const reference.
    for (const Attribute &a : std::as_const(node.attrs)) {
        if (!equalsTrimmed(a.key, QStringLiteral("adresse")))
            continue;
        // Only the first one counts, as written: the requests carry it as an encoded query value.
        const QString value = a.value.trimmed();
        if (!value.isEmpty())
            return value;
        // An empty first "adresse" ends the search: later ones are never consulted and the label
        // is used instead.
        break;
    }
    // When the label normalises to an address, the node gains an "adresse" attribute, so the graph
    // can change during this call.
    const QString address = queryableEvmAddress(node.label);
    if (!address.isEmpty())
        ensureAddressAttribute(node, address);
    return address;
}

bool readPreCountAnswer(const QJsonObject &answer, qint64 *count, QString *error)
{
    // fail and found write only through non-null out-pointers, so callers may pass null for what
    // they do not need.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    auto found = [count](qint64 n) {
        if (count)
            *count = n;
        return true;
    };
    // An "error" member overrides everything else; its text is taken from an object's "message" or
    // from a plain string.
    if (answer.contains(QLatin1String("error"))) {
        const QJsonValue e = answer.value(QLatin1String("error"));
        const QString text = e.isObject() ? e.toObject().value(QLatin1String("message")).toString().trimmed()
                                          : e.toString().trimmed();
        return fail(text.isEmpty() ? componentEthToTxTr("Erreur proxy") : text);
    }
    const QJsonValue result = answer.value(QLatin1String("result"));
    // Two forms of an empty history count as zero rather than as a failure: the message "No
    // transactions found", or status "0" with an empty result array. A "NOTOK" message fails. Any
    // other message falls through to reading "result".
    if (answer.contains(QLatin1String("message"))) {
        const QString message = answer.value(QLatin1String("message")).toString();
        if (message.compare(QLatin1String("No transactions found"), Qt::CaseInsensitive) == 0)
            return found(0);
        if (answer.value(QLatin1String("status")).toString() == QLatin1String("0") && result.isArray()
            && result.toArray().isEmpty())
            return found(0);
        if (message.compare(QLatin1String("NOTOK"), Qt::CaseInsensitive) == 0)
            return fail(message);
    }
    // Array result: the count is its length, that is, the number of records in the returned page.
    if (result.isArray())
        return found(result.toArray().size());
    // String result: a hexadecimal count, for example "0x1a" reads as 26. "" and a bare "0x" read
    // as 0.
    if (result.isString()) {
        QString text = result.toString().trimmed();
        if (text.isEmpty() || text.compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0)
            return found(0);
        if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            text = text.mid(2);
        bool ok = false;
        const qint64 n = text.toLongLong(&ok, 16);
        // toLongLong takes a sign: "-1a" would be -26.
        if (!ok || n < 0)
            return fail(componentEthToTxTr("Compteur invalide"));
        return found(n);
    }
    return fail(componentEthToTxTr("Réponse invalide"));
}

bool readBalanceAnswer(const QJsonObject &answer, QString *balance, QString *error)
{
    const QJsonValue result = answer.value(QLatin1String("result"));
    // A result that is not a string is read as empty text.
    const QString text = result.isString() ? result.toString().trimmed() : QString();
    if (isDecimalDigits(text)) {
        if (balance)
            *balance = text;
        return true;
    }
    // Empty text gives "Réponse invalide". Otherwise the service's own text, cut to kRefusalChars
    // and passed through serviceRefusalText, becomes the error.
    if (error)
        *error = text.isEmpty() ? componentEthToTxTr("Réponse invalide") : serviceRefusalText(firstCharacters(text, kRefusalChars));
    return false;
}

// Only stores its arguments; run() does all the work.
ComponentEthToTx::ComponentEthToTx(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent)
    : QObject(parent)
    , parentWidget_(parentWidget)
    , graph_(graph)
    , nodeIds_(nodeIds)
{
}

ComponentEthToTx::~ComponentEthToTx() = default;

bool ComponentEthToTx::askOptions(EthToTxOptions &options)
{
    ComponentEthToTxDialog dialog(parentWidget_);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return false;
    options.txListUrlTemplate = dialog.txListUrlTemplate();
    options.balanceUrlTemplate = dialog.balanceUrlTemplate();
    options.preCountUrlTemplate = dialog.preCountUrlTemplate();
    options.apiKey = dialog.apiKey();
    options.timeoutMs = dialog.timeoutMs();
    options.chainId = dialog.chainId();
    options.symbol = dialog.symbol();
    options.preCountOffset = dialog.preCountOffset();
    options.nodeColor = dialog.nodeColor();
    options.nodeType = dialog.nodeType();
    options.labelTemplate = dialog.labelTemplate();
    options.relationType = dialog.relationType();
    return true;
}

bool ComponentEthToTx::queryOutgoingCount(const QString &address, const EthToTxOptions &options, qint64 *count,
                                          QString *error)
{
    // Whatever the dialog gave, the offset is clamped to 1..kEtherscanMaxRecords. The same value
    // sizes the accepted body through evmBodyCap.
    const int offset = qBound(1, options.preCountOffset, kEtherscanMaxRecords);
    // The placeholders are C for the chain id, 1 for the address, 2 for the key and 4 for the
    // offset. The template decides where each one lands.
    const QUrl url = fillUrlPlaceholders(options.preCountUrlTemplate, {{QLatin1Char('C'), QString::number(options.chainId)},
                                                                       {QLatin1Char('1'), address},
                                                                       {QLatin1Char('2'), options.apiKey},
                                                                       {QLatin1Char('4'), QString::number(offset)}});
    // The URL is logged with the key masked, never as built.
    qDebug().noquote() << "[BSC] pre-count GET" << maskedUrl(url, options.apiKey);
    QJsonObject answer;
    if (!etherscanGetJson(run_, url, options.timeoutMs, &answer, error, evmBodyCap(offset)))
        return false;
    const QJsonValue result = answer.value(QLatin1String("result"));
    // The trace shows the status, the message and either the array's size or the start of a text
    // result. Each part is cut to kRefusalChars and masked, so a long or key-bearing reply stays
    // short and hidden.
    qDebug().noquote() << "[BSC][NET] status" << answer.value(QLatin1String("status")).toString() << "message"
                       << maskedText(firstCharacters(answer.value(QLatin1String("message")).toString(), kRefusalChars), options.apiKey)
                       << "result" << (result.isArray() ? QStringLiteral("array of %1").arg(result.toArray().size())
                                                        : maskedText(firstCharacters(result.toString(), kRefusalChars), options.apiKey));
    const bool read = readPreCountAnswer(answer, count, error);
    // Any failure text read from the answer may quote the service, so it gets the same masking as
    // the logged URL.
    if (!read && error)
        *error = maskedText(*error, options.apiKey);
    return read;
}

int ComponentEthToTx::askConfirmationPerNode(const QString &label, qint64 count, bool *balance, ComponentRun *run)
{
    ComponentEthToTxConfirmDialog dialog(label, count, parentWidget_);
    return askTransactionCount(dialog, balance, run);
}

bool ComponentEthToTx::queryBalance(const QString &address, const EthToTxOptions &options, QString *balance,
                                    QString *error)
{
    // No offset placeholder here, and no body cap argument is passed to etherscanGetJson.
    const QUrl url = fillUrlPlaceholders(options.balanceUrlTemplate, {{QLatin1Char('C'), QString::number(options.chainId)},
                                                                      {QLatin1Char('1'), address},
                                                                      {QLatin1Char('2'), options.apiKey}});
    qDebug().noquote() << "[BSC] balance GET" << maskedUrl(url, options.apiKey);
    QJsonObject answer;
    if (!etherscanGetJson(run_, url, options.timeoutMs, &answer, error))
        return false;
    if (readBalanceAnswer(answer, balance, error))
        return true;
    // A refusal may repeat the key it was given.
    if (error)
        *error = maskedText(*error, options.apiKey);
    return false;
}

bool ComponentEthToTx::queryTx(const QString &address, int count, const EthToTxOptions &options,
                               QJsonArray *transactions, QString *error)
{
    // Clamped to 0..kEtherscanMaxRecords. For example, a confirmed count above the maximum asks
    // for kEtherscanMaxRecords. handleNode passes at least 1.
    const int wanted = qBound(0, count, kEtherscanMaxRecords);
    const QUrl url = fillUrlPlaceholders(options.txListUrlTemplate, {{QLatin1Char('C'), QString::number(options.chainId)},
                                                                     {QLatin1Char('1'), address},
                                                                     {QLatin1Char('2'), options.apiKey},
                                                                     {QLatin1Char('3'), QString::number(wanted)}});
    qDebug().noquote() << "[BSC] txlist GET" << maskedUrl(url, options.apiKey);
    QJsonObject answer;
    if (!etherscanGetJson(run_, url, options.timeoutMs, &answer, error, evmBodyCap(wanted)))
        return false;
    const QJsonValue result = answer.value(QLatin1String("result"));
    // Anything but an array, including a refusal text in "result", is reported as "Aucune donnée".
    // An empty array counts as success, and handleNode reports it.
    if (!result.isArray()) {
        if (error)
            *error = componentEthToTxTr("Aucune donnée");
        return false;
    }
    if (transactions)
        *transactions = result.toArray();
    return true;
}

void ComponentEthToTx::writeBalanceAttributes(const QString &nodeId, const QString &balance, const QString &symbol)
{
    // Silent no-op when the graph or node is missing; the node may have been deleted during the
    // request.
    if (!graph_)
        return;
    Node *node = nodeOf(graph_, nodeId);
    if (!node)
        return;
    addAttributeIfMissing(*node, QStringLiteral("balance_wei"), balance);
    // The second key uses the lower-cased symbol: "BNB" gives "balance_bnb", holding weiToDecimal
    // of the same wei text.
    addAttributeIfMissing(*node, QStringLiteral("balance_") + symbol.toLower(), weiToDecimal(balance));
}

void ComponentEthToTx::createTxEdges(const QString &nodeId, const QString &address, const QJsonArray &transactions,
                                     const EthToTxOptions &options)
{
    if (!graph_ || transactions.isEmpty())
        return;
    const auto selected = graph_->nodes.constFind(nodeId);
    if (selected == graph_->nodes.cend())
        return;
    // A copy: the insertions below may move the records of the node table.
    const double size = selected->size;
    // Lower-cased so that "from" and "to" match whatever the case of their hex digits.
    const QString a = address.trimmed().toLower();
    const QString symbolKey = options.symbol.toLower();
    // Both lookups are built once per call, and every created node and relation is added to them.
    // Two transactions with the same new peer therefore share one node, and a repeated relation is
    // not drawn twice.
    NodeLookup nodes = addressNodeLookup(graph_, options.nodeType);
    QStringList created;
    EdgeLookup edges = transactionEdgeLookup(graph_, nodeId);

    for (const QJsonValue &item : transactions) {
        if (!item.isObject())
            continue;
        const QJsonObject tx = item.toObject();
        if (isFailedEvmTransaction(tx))
            continue; // reverted: no value moved, no transfer to draw
        const QString from = textMember(tx, "from");
        const QString to = textMember(tx, "to");
        QString peer;
        EdgeDirection direction = EdgeDirection::Undirected;
        // Sent when "from" is the address (the peer is "to"); received when "to" is (the peer is
        // "from"). When neither matches, the peer is "to", or "from" if "to" is empty, and the
        // relation is undirected. A self-transfer takes the first branch.
        if (!from.isEmpty() && from.toLower() == a) {
            peer = to;
            direction = EdgeDirection::Directed;
        } else if (!to.isEmpty() && to.toLower() == a) {
            peer = from;
            direction = EdgeDirection::DirectedInverse;
        } else {
            peer = to.isEmpty() ? from : to;
        }
        if (peer.isEmpty())
            continue;
        const QString value = textMember(tx, "value");
        const QString gasPrice = textMember(tx, "gasPrice");
        const QString gasUsed = textMember(tx, "gasUsed");
        // A malformed amount skips the whole transaction before any node is created for it.
        if (!isAmount(value) || !isAmount(gasPrice) || !isAmount(gasUsed))
            continue;

        QString peerId = nodes.find(peer);
        // A node for an unseen peer takes the selected node's size and an "adresse" attribute
        // holding the peer as written. Its id goes into created, so only new nodes are laid out.
        if (peerId.isEmpty()) {
            Node n;
            n.id = newRecordId();
            n.label = peer;
            n.type = options.nodeType;
            n.color = options.nodeColor;
            n.size = size;
            n.attrs.append(Attribute{newRecordId(), QStringLiteral("adresse"), peer});
            insertNode(graph_, n);
            nodes.add(n);
            peerId = n.id;
            created.append(n.id);
        }

        const QString hash = textMember(tx, "hash");
        const QString amount = weiToDecimal(value);
        // The fee in wei is gasPrice × gasUsed, multiplied as decimal text. For example,
        // 5000000000 × 21000 gives 105000000000000 wei before conversion.
        const QString fee = weiToDecimal(multiplyDecimal(gasPrice, gasUsed));
        const QString input = textMember(tx, "input");
        const QString method = transactionMethod(input);
        const QString label = applyLabelTemplate(options.labelTemplate, amount, shortenMiddle(hash), fee, options.symbol);
        // Relations count as duplicates when peer, label and direction all match. With the default
        // template, the label carries the amount and the shortened hash.
        const QString key = transactionEdgeKey(peerId, label, direction);
        if (edges.contains(key))
            continue;

        Edge e;
        e.id = newRecordId();
        e.src = nodeId;
        e.dst = peerId;
        e.label = label;
        e.type = options.relationType;
        e.direction = direction;
        bool ok = false;
        // timeStamp is read as base-10 seconds. A missing, non-numeric or non-positive value
        // leaves the relation without a start date.
        const qint64 seconds = textMember(tx, "timeStamp").toLongLong(&ok, 10);
        if (ok && seconds > 0) {
            const QDateTime start = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
            if (start.isValid())
                e.validity.start = start;
        }
        appendEdgeAttribute(e, QStringLiteral("tx_hash"), hash);
        appendEdgeAttribute(e, QStringLiteral("fee_") + symbolKey, fee);
        appendEdgeAttribute(e, QStringLiteral("amount_") + symbolKey, amount);
        if (!method.isEmpty())
            appendEdgeAttribute(e, QStringLiteral("method"), method);
        insertEdge(graph_, e);
        edges.add(e);
    }
    // Only nodes made in this call are laid out, around the selected node.
    placeAroundNode(*graph_, nodeId, created);
}

void ComponentEthToTx::run()
{
    // The selection is checked only after the dialog. With no selected node, the options are still
    // asked for, and then nothing runs.
    if (!graph_)
        return;
    EthToTxOptions options;
    if (!askOptions(options))
        return;
    if (nodeIds_.isEmpty())
        return;

    ComponentRun progress(parentWidget_, graph_, componentEthToTxTr("Transactions (EVM)…"));
    // run_ is set for the whole loop so that each query can use the progress run. It is cleared
    // before progress goes out of scope.
    run_ = &progress;
    progress.forEachNode(nodeIds_, [&](const Node &node, int position, int total) {
        // A node that ended early gets only this short pause; handleNode makes its own long pause
        // after a drawn node.
        if (!handleNode(progress, options, node.id, position, total))
            progress.pauseAfterNode(120, 3);
    });
    run_ = nullptr;
}

bool ComponentEthToTx::handleNode(ComponentRun &progress, const EthToTxOptions &options, const QString &id,
                                  int position, int total)
{
    // After every reply and dialog: the node may have been deleted meanwhile.
    auto gone = [this, &progress, &id](const QString &address) {
        if (graph_->nodes.contains(id))
            return false;
        progress.log(componentEthToTxTr("[SKIP] %1 — nœud supprimé pendant la requête").arg(address));
        return true;
    };

    Node *node = nodeOf(graph_, id);
    // nodeTxAddress may add an "adresse" attribute, so the node is changed before any request.
    const QString address = node ? nodeTxAddress(*node) : QString();
    if (address.isEmpty()) {
        progress.log(componentEthToTxTr("[SKIP] Nœud %1 : attribut 'adresse' manquant et label non valide").arg(id));
        return false;
    }
    progress.progress(position, total, componentEthToTxTr("Pré-compte des transactions"), address);

    qint64 count = 0;
    QString error;
    if (!queryOutgoingCount(address, options, &count, &error)) {
        // After Cancel, the failed request is not logged as an error.
        if (progress.cancelled())
            return false; // nothing more is asked once Cancel was clicked
        progress.log(componentEthToTxTr("[ERREUR] %1 — %2").arg(address, error));
        return false;
    }
    if (gone(address))
        return false;
    // The label is read by id rather than through node, because the request may have moved or
    // removed records.
    const QString label = graph_->nodes.value(id).label;
    // Starts true; a cancelled confirmation leaves it unchanged.
    bool balance = true;
    const int chosen = askConfirmationPerNode(label.isEmpty() ? address : label, count, &balance, &progress);
    // A value below 1 means the confirmation was cancelled.
    if (chosen < 1) {
        progress.log(componentEthToTxTr("[SKIP] %1 — action annulée").arg(address));
        return false;
    }
    if (gone(address))
        return false;

    if (balance) {
        QString wei;
        // A balance failure is logged but does not stop the transaction fetch.
        const bool read = queryBalance(address, options, &wei, &error);
        if (gone(address))
            return false;
        if (read)
            writeBalanceAttributes(id, wei, options.symbol);
        else if (!progress.cancelled())
            progress.log(componentEthToTxTr("[ERREUR] %1 — balance: %2").arg(address, error));
    }

    QJsonArray transactions;
    const bool fetched = queryTx(address, chosen, options, &transactions, &error);
    if (gone(address))
        return false;
    if (!fetched) {
        if (!progress.cancelled())
            progress.log(componentEthToTxTr("[ERREUR] %1 — %2").arg(address, error));
        return false;
    }
    // An empty list ends the node early, so it gets only the short pause from run.
    if (transactions.isEmpty()) {
        progress.log(componentEthToTxTr("[INFO] %1 — aucune transaction récupérée").arg(address));
        return false;
    }
    createTxEdges(id, address, transactions, options);
    progress.log(componentEthToTxTr("[OK] %1 → %2 transaction(s)").arg(address, QString::number(transactions.size())));
    // Lets pending events run before the pause.
    pumpRunEvents();
    // The short pause returns false once cancelled (fetchDetails relies on the same rule), and
    // then the long 12500 ms pause is skipped.
    if (progress.pause(120, 3))
        progress.pause(12500, 1000);
    return true;
}
