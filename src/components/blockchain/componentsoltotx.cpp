/*
 * Draws the transactions of selected Solana addresses as graph relations through JSON-RPC calls.
 * run asks for options, then runOverNodes hands each eligible node to handleNode. handleNode lists
 * signatures with getSignaturesForAddress (paged by queryTxList), asks how many to draw,
 * optionally reads the balance, and fetches each transaction with retries in fetchDetails.
 * buildTxGraph then turns the balance change of the address into one relation per transaction.
 * Every call goes through rpcCall, which paces through run_ while a node is handled and masks the
 * request's secrets in what it logs. Requests, dialogs and pauses let the analyst edit the graph,
 * so the node is checked by id after each of them.
 */
#include "componentsoltotx.h"

#include "addressgraph.h"
#include "componentsoltotxconfirmdialog.h"
#include "componentsoltotxdialog.h"
#include "solanavalues.h"
#include "components/componentutils.h"
#include "components/nodeattributes.h"
#include "net/boundedrequest.h"
#include "net/requestfailure.h"
#include "components/componentrun.h"
#include "model/graph.h"
#include "model/wholecharacters.h"
#include "model/graphlayouts.h"
#include "model/recordids.h"
#include "ui/dialogseam.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <optional>

namespace {

// The node types passed to runOverNodes and eligibleNodeIds to choose which selected nodes are
// handled.
const QStringList kSolanaTypes{QStringLiteral("ADRESSE SOLANA"), QStringLiteral("ADRESSE SOLANA (SOLSCAN)"),
                               QStringLiteral("ADRESSE SOL")};
const QByteArray kUserAgent = QByteArrayLiteral("DererOri/1.0");
// A transaction detail is tried up to four times, with waits of 400, 800 and then 1600 ms between
// tries, doubling each time.
constexpr int kDetailAttempts = 4;
constexpr int kFirstRetryMs = 400;
// The most signatures one "getSignaturesForAddress" call returns.
constexpr int kSignaturesPerPage = 1000;

QJsonValue member(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key));
}

bool hasMember(const QJsonObject &object, const char *key)
{
    return object.contains(QLatin1String(key));
}

// A 64-bit field of the service: absent, or a value that does not read, counts as 0.
qint64 int64Member(const QJsonObject &object, const char *key)
{
    return jsonInt64(member(object, key)).value_or(0);
}

// An entry of an account list: a text, or an object's "pubkey".
QString accountAddress(const QJsonValue &entry)
{
    // Any other kind of entry yields an empty text, which never matches an address.
    if (entry.isString())
        return entry.toString();
    if (entry.isObject())
        return entry.toObject().value(QLatin1String("pubkey")).toString();
    return QString();
}

// The balances of a "meta" object, when it holds both lists.
struct Balances
{
    QJsonArray before;
    QJsonArray after;
};

std::optional<Balances> balancesOf(const QJsonObject &container)
{
    // Absent when meta or either list is missing. The two lengths are not compared here;
    // buildTxGraph checks the index against both.
    const QJsonValue meta = member(container, "meta");
    if (!meta.isObject())
        return std::nullopt;
    const QJsonObject m = meta.toObject();
    const QJsonValue pre = member(m, "preBalances");
    const QJsonValue post = member(m, "postBalances");
    if (!pre.isArray() || !post.isArray())
        return std::nullopt;
    return Balances{pre.toArray(), post.toArray()};
}

// The node has an "adresse" attribute (key trimmed, case ignored), whatever its value.
bool hasAddressKey(const Node &node)
{
    // Unlike solAddressOfNode, only "adresse" counts here, so a node holding its address under
    // "address" or "pubkey" still gets an "adresse" attribute.
    for (const Attribute &a : node.attrs) {
        if (equalsTrimmed(a.key, QStringLiteral("adresse")))
            return true;
    }
    return false;
}

// A result as a trace shows it: its first 1024 bytes of JSON.
QString rawJson(const QJsonValue &value)
{
    // Values that are not containers are wrapped in a one-element array, since QJsonDocument holds
    // only objects or arrays. A null result shows as [null].
    const QByteArray json = value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                            : value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                              : QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The cut is made on UTF-8 bytes, before decoding.
    return QString::fromUtf8(json.left(1024));
}

QString signatureOf(const QJsonObject &item)
{
    // "txHash" is tried first, then "signature". The result is empty when neither is a non-empty
    // string.
    QString signature = member(item, "txHash").toString();
    if (signature.isEmpty())
        signature = member(item, "signature").toString();
    return signature;
}

} // namespace

QString solAddressOfNode(const Node &node)
{
    // Three keys are accepted, in attribute order. The first one whose value passes
    // isBase58Address wins, trimmed. Otherwise the label goes through normaliseSolAddress, and
    // handleNode skips the node if that gives nothing.
    for (const Attribute &a : node.attrs) {
        const QString key = a.key.trimmed().toLower();
        if (key != QLatin1String("adresse") && key != QLatin1String("address") && key != QLatin1String("pubkey"))
            continue;
        if (isBase58Address(a.value))
            return a.value.trimmed();
    }
    return normaliseSolAddress(node.label);
}

bool isProgramAccount(const QString &address)
{
    // Accounts never taken as the counterparty in buildTxGraph, compared exactly as written.
    return address == QLatin1String("11111111111111111111111111111111")
           || address == QLatin1String("TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA");
}

ComponentSolToTx::ComponentSolToTx(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent)
    : EnrichmentComponent(parentWidget, graph, nodeIds, parent)
{
}

ComponentSolToTx::~ComponentSolToTx() = default;

QString ComponentSolToTx::shortenMiddle(const QString &text)
{
    // Texts of up to 14 characters stay whole. Longer ones keep their first and last 7 characters
    // around an ellipsis, so an 88-character signature becomes 15 characters.
    if (text.size() <= 14)
        return text;
    return firstCharacters(text, 7) + QStringLiteral("…") + lastCharacters(text, 7);
}

bool ComponentSolToTx::askOptions(SolToTxOptions &options)
{
    ComponentSolToTxDialog dialog(parentWidget);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return false;
    options.baseUrl = dialog.baseUrl();
    options.apiKey = dialog.apiKey();
    options.timeoutMs = dialog.timeoutMs();
    options.preCountMax = dialog.preCountMax();
    options.batchSize = dialog.batchSize();
    options.color = dialog.nodeColor();
    options.nodeType = dialog.destinationNodeType();
    options.labelTemplate = dialog.labelTemplate();
    options.relationType = dialog.relationType();
    return true;
}

int ComponentSolToTx::confirmTransactionCount(const QString &label, qint64 count, bool *balance, ComponentRun *run)
{
    ComponentSolToTxConfirmDialog dialog(label, count, parentWidget);
    return askTransactionCount(dialog, balance, run);
}

bool ComponentSolToTx::rpcCall(const QString &method, const QJsonArray &params, const SolToTxOptions &options,
                               QJsonValue *result, QString *error)
{
    BoundedRequest request;
    request.method = QByteArrayLiteral("POST");
    // TolerantMode lets QUrl accept a typed base URL with minor mistakes.
    request.url = QUrl(options.baseUrl, QUrl::TolerantMode);
    request.timeoutMs = options.timeoutMs;
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.headers.append({QByteArrayLiteral("User-Agent"), kUserAgent});
    // The key goes to the base URL's origin only, never after a redirect elsewhere.
    if (!options.apiKey.isEmpty())
        request.keyHeaders.append({QByteArrayLiteral("x-api-key"), options.apiKey.toUtf8()});
    // A single JSON-RPC 2.0 request with id 1; the reply's id is not checked against it.
    const QJsonObject call{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                           {QStringLiteral("id"), 1},
                           {QStringLiteral("method"), method},
                           {QStringLiteral("params"), params}};
    request.body = QJsonDocument(call).toJson(QJsonDocument::Compact);

    // Inside a run, the request goes through run_'s paced sender with the pacer for this endpoint
    // and key. Outside one, it is sent directly.
    const BoundedReply reply = run_ ? run_->sendPaced(request, solanaRpcPacer(options.baseUrl, options.apiKey))
                                    : sendBoundedRequest(request);
    // Secrets taken from the request, used below to mask the raw body and the refusal text.
    const QStringList secrets = requestSecrets(request);
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
    // The reply's error text with the URL cut to its origin: a provider may put its key there.
    QString failure =
        reply.ok() ? QString()
                   : tr("Réseau: %1 — %2").arg(QString::number(networkErrorCode(reply)), replyErrorText(request, reply));
    // A reply that arrived but is not a JSON object fails with "Réponse non JSON", logging up to
    // 2048 bytes of the body, masked.
    if (failure.isEmpty() && !doc.isObject()) {
        qWarning().noquote() << "[SOLSCAN][RPC][RAW non-JSON]"
                             << maskSecrets(QString::fromUtf8(reply.body.left(2048)), secrets);
        if (error)
            *error = tr("Réponse non JSON");
        return false;
    }
    if (failure.isEmpty()) {
        const QJsonValue rpcError = member(doc.object(), "error");
        // An "error" that is not an object (absent, null or a text) counts as success.
        if (!rpcError.isObject()) {
            // An answer without "result" gives nothing usable: each caller says what it missed.
            if (result)
                *result = member(doc.object(), "result");
            return true;
        }
        const QJsonObject e = rpcError.toObject();
        // A refusal is reported as "<message> (code <code>)" and passed through serviceRefusalText
        // with the same secrets.
        failure = serviceRefusalText(QStringLiteral("%1 (code %2)")
                                         .arg(member(e, "message").toString(),
                                              member(e, "code").toVariant().toString()),
                                     secrets);
    }
    // Only the endpoint's origin: a provider may put its key in the URL's path or query.
    qWarning().noquote() << "[SOLSCAN][RPC][ERR]" << method << failure << "url="
                         << request.url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                                                 | QUrl::RemoveFragment)
                                .toString()
                         << "raw=" << maskSecrets(QString::fromUtf8(reply.body.left(1024)), secrets);
    if (error)
        *error = failure;
    return false;
}

bool ComponentSolToTx::queryTxList(const QString &address, int limit, const SolToTxOptions &options,
                                   QJsonArray *list, QString *error)
{
    // A limit below 1 still fetches one signature.
    const int wanted = qMax(limit, 1);
    QJsonArray signatures;
    QString before;
    while (signatures.size() < wanted) {
        // Each page asks for whatever is still missing, at most 1000. For example, 2500 wanted
        // gives pages of 1000, 1000 and 500.
        const int page = qMin(wanted - int(signatures.size()), kSignaturesPerPage);
        QJsonObject config{{QStringLiteral("limit"), page}};
        // before holds the last signature of the previous page, so each page continues with older
        // entries.
        if (!before.isEmpty())
            config.insert(QStringLiteral("before"), before);
        QJsonValue result;
        QString failure;
        if (!rpcCall(QStringLiteral("getSignaturesForAddress"), QJsonArray{address, config}, options, &result,
                     &failure)
            || !result.isArray()) {
            if (error)
                *error = tr("Format txlist inattendu%1")
                             .arg(failure.isEmpty() ? QString() : QStringLiteral(" — ") + failure);
            return false;
        }
        const QJsonArray items = result.toArray();
        for (const QJsonValue &item : items)
            signatures.append(item);
        if (items.size() < page)
            break; // the address has no older transaction
        before = signatureOf(items.last().toObject());
        // The next page starts from the service's own text: only a signature goes back.
        if (!isBase58Signature(before))
            break;
    }
    if (list)
        *list = signatures;
    return true;
}

bool ComponentSolToTx::queryTxDetail(const QString &signature, const SolToTxOptions &options, QJsonObject *detail,
                                     QString *error)
{
    // The signature comes from the service's reply: only Base58 goes back to it.
    if (!isBase58Signature(signature)) {
        if (error)
            *error = tr("Signature invalide");
        return false;
    }
    // maxSupportedTransactionVersion 0 admits version-0 transactions, whose lookup-table addresses
    // readTransaction appends to the accounts.
    const QJsonObject config{{QStringLiteral("encoding"), QStringLiteral("json")},
                             {QStringLiteral("maxSupportedTransactionVersion"), 0}};
    QJsonValue result;
    if (!rpcCall(QStringLiteral("getTransaction"), QJsonArray{signature, config}, options, &result, error))
        return false;
    // A null result or an empty object is not a transaction: it fails with a raw trace.
    if (result.isObject() && !result.toObject().isEmpty()) {
        if (detail)
            *detail = result.toObject();
        return true;
    }
    qWarning().noquote() << "[SOLSCAN] queryTxDetail unexpected raw=" << rawJson(result);
    if (error)
        *error = tr("Détail transaction inattendu");
    return false;
}

bool ComponentSolToTx::queryBalance(const QString &address, const SolToTxOptions &options, qint64 *lamports,
                                    QString *error)
{
    QJsonValue result;
    if (!rpcCall(QStringLiteral("getBalance"), QJsonArray{address}, options, &result, error))
        return false;
    // Only a whole number within 64 bits is a balance: no 0 for what does not read.
    const std::optional<qint64> balance = jsonInt64(member(result.toObject(), "value"));
    if (balance) {
        if (lamports)
            *lamports = *balance;
        return true;
    }
    qWarning().noquote() << "[SOLSCAN] queryBalance unexpected raw=" << rawJson(result);
    if (error)
        *error = tr("Format balance inattendu");
    return false;
}

void ComponentSolToTx::writeBalanceAttributes(const QString &nodeId, qint64 lamports)
{
    Node *node = nodeOf(graph, nodeId);
    if (!node)
        return;
    // balance_sol is the lamports converted with 8 decimals. Both keys use addAttributeIfMissing,
    // as for the EVM balance.
    addAttributeIfMissing(*node, QStringLiteral("balance_lamports"), QString::number(lamports));
    addAttributeIfMissing(*node, QStringLiteral("balance_sol"), lamportsToSol(lamports, 8));
}

void ComponentSolToTx::run()
{
    qDebug() << "[SOLSCAN] run() enter";
    if (!graph) {
        qDebug() << "[SOLSCAN] graph_ null";
        return;
    }
    SolToTxOptions options;
    if (!askOptions(options)) {
        qDebug() << "[SOLSCAN] askOptions cancelled";
        return;
    }
    // Trace only; the count does not affect the run.
    qDebug() << "[SOLSCAN] eligible ids count =" << eligibleNodeIds(graph, nodeIds, kSolanaTypes).size();
    runOverNodes(kSolanaTypes, tr("Transactions (Sol)…"),
                 [&](ComponentRun &progress, const Node &node, int position, int total) {
                     // run_ is set for one node and cleared after it, so rpcCall paces only inside
                     // handleNode and never keeps a pointer to a finished progress run.
                     run_ = &progress;
                     handleNode(progress, options, node, position, total);
                     run_ = nullptr;
                 });
    qDebug() << "[SOLSCAN] run() leave";
}

bool ComponentSolToTx::nodeGone(ComponentRun &progress, const QString &nodeId, const QString &address) const
{
    // Checked by id after each request, dialog or pause. The skip line is logged each time the
    // node is found missing.
    if (graph->nodes.contains(nodeId))
        return false;
    progress.log(tr("[SKIP] %1 — nœud supprimé pendant la requête").arg(address));
    return true;
}

void ComponentSolToTx::handleNode(ComponentRun &progress, const SolToTxOptions &options, const Node &node,
                                  int position, int total)
{
    // id and address are copied first, because later requests let the analyst delete the record
    // that node refers to.
    const QString id = node.id;
    const QString address = solAddressOfNode(node);
    if (address.isEmpty()) {
        progress.log(tr("[SKIP] %1 : attribut 'adresse' manquant").arg(id));
        return;
    }
    // The address is recorded as "adresse" only when no such key exists; an existing empty or
    // invalid "adresse" is left as it is.
    if (!hasAddressKey(node)) {
        if (Node *n = nodeOf(graph, id))
            n->attrs.append(Attribute{newRecordId(), QStringLiteral("adresse"), address});
    }
    qDebug().noquote() << "[SOLSCAN] normalized address =" << address;
    progress.progress(position, total, tr("Pré-compte transactions"), address);

    QJsonArray list;
    QString error;
    // A pre-count maximum below 1 falls back to 100 signatures.
    const bool listed = queryTxList(address, options.preCountMax < 1 ? 100 : options.preCountMax, options, &list, &error);
    // Cancel is checked before failure, so a cancelled listing leaves no error in the log.
    if (progress.cancelled())
        return; // nothing more is asked once Cancel was clicked
    if (nodeGone(progress, id, address))
        return;
    if (!listed) {
        progress.log(tr("[ERREUR] %1 — %2").arg(address, error));
        return;
    }
    qDebug() << "[SOLSCAN] queryTxList returned" << list.size();

    bool balance = true;
    const QString label = graph->nodes.value(id).label;
    // The count offered is the number of signatures listed, which preCountMax bounds, not the
    // address's full history.
    const int chosen = confirmTransactionCount(label.isEmpty() ? address : label, list.size(), &balance, &progress);
    if (nodeGone(progress, id, address))
        return;
    if (chosen < 1) {
        progress.log(tr("[SKIP] %1 — action annulée").arg(address));
        return;
    }

    // Skipped once cancelled. The fetch below still runs, and fetchDetails then stops at its first
    // check.
    if (balance && !progress.cancelled()) {
        qint64 lamports = 0;
        const bool read = queryBalance(address, options, &lamports, &error);
        if (nodeGone(progress, id, address))
            return;
        if (read)
            writeBalanceAttributes(id, lamports);
        else if (!progress.cancelled())
            progress.log(tr("[ERREUR] %1 — balance: %2").arg(address, error));
    }

    QStringList signatures;
    // Signatures are taken in list order until chosen valid ones are collected; entries that fail
    // the Base58 check do not count.
    for (const QJsonValue &item : std::as_const(list)) {
        if (signatures.size() >= chosen)
            break;
        const QString signature = signatureOf(item.toObject());
        // What is not Base58 is no signature: it never goes back to the service.
        if (isBase58Signature(signature))
            signatures.append(signature);
    }

    QJsonArray details;
    // False only when the node vanished during the fetch; nodeGone then logs the skip.
    if (!fetchDetails(progress, options, id, signatures, &details)) {
        nodeGone(progress, id, address);
        return;
    }
    // buildTxGraph pauses after each transaction, so the node can vanish before the summary.
    const int created = buildTxGraph(id, address, details, options);
    if (nodeGone(progress, id, address))
        return;
    progress.log(tr("[OK] %1 → %2 relation(s) créées").arg(address, QString::number(created)));
    qDebug().noquote() << "[SOLSCAN] created edges=" << created << " for " << address;
    // A short pause before the next node.
    progress.pause(900, 150);
}

bool ComponentSolToTx::fetchDetails(ComponentRun &progress, const SolToTxOptions &options, const QString &nodeId,
                                    const QStringList &signatures, QJsonArray *details)
{
    // A batch size below 1 is treated as 1.
    const int batch = qMax(options.batchSize, 1);
    for (int start = 0; start < signatures.size(); start += batch) {
        if (progress.cancelled())
            break; // what was fetched is still drawn
        for (const QString &signature : signatures.mid(start, batch)) {
            int pause = kFirstRetryMs;
            for (int attempt = 1; attempt <= kDetailAttempts; ++attempt) {
                QJsonObject detail;
                // Errors of single tries are not kept, so a signature that fails all four tries is
                // simply missing from details.
                const bool fetched = queryTxDetail(signature, options, &detail, nullptr);
                // Checked after every try: a deleted node stops the whole fetch, and nothing is
                // drawn.
                if (!graph->nodes.contains(nodeId))
                    return false;
                if (fetched) {
                    details->append(detail);
                    break;
                }
                if (attempt < kDetailAttempts) {
                    if (!progress.pause(pause, pause / 3))
                        return true; // cancelled: what was fetched is still drawn
                    pause *= 2;
                }
            }
            pumpRunEvents();
            // A short pause between signatures and a longer one between batches. Each returns
            // false on Cancel, and what was fetched so far is still kept.
            if (!progress.pause(120, 25))
                return true;
        }
        if (!progress.pause(350, 80))
            return true;
    }
    return true;
}

namespace {

// What the builder reads of one "getTransaction" result.
struct TxFacts
{
    QString signature;
    // 0 when absent or unreadable; buildTxGraph then sets no start date.
    qint64 blockTime = 0;
    // In lamports; 0 when absent, which then adds nothing to the fee payer's change.
    qint64 fee = 0;
    // Static keys of the message, then the addresses a versioned transaction loaded from its
    // lookup tables (writable, then read-only): the order of the balance lists.
    QJsonArray accounts;
    std::optional<Balances> balances;
    // "meta"."err" set: the transaction failed and moved nothing but its fee.
    bool failed = false;
};

TxFacts readTransaction(const QJsonObject &detail)
{
    // Missing members read as empty or 0 and raise no error; buildTxGraph decides from what is
    // present.
    TxFacts facts;
    const QJsonObject transaction = member(detail, "transaction").toObject();
    const QJsonArray signatures = member(transaction, "signatures").toArray();
    if (!signatures.isEmpty())
        facts.signature = signatures.first().toString();
    facts.blockTime = int64Member(detail, "blockTime");
    const QJsonObject meta = member(detail, "meta").toObject();
    facts.fee = int64Member(meta, "fee");
    // "err": null means success. Only a present, non-null value marks a failure.
    facts.failed = hasMember(meta, "err") && !member(meta, "err").isNull();
    facts.accounts = member(member(transaction, "message").toObject(), "accountKeys").toArray();
    const QJsonObject loaded = member(meta, "loadedAddresses").toObject();
    for (const char *kind : {"writable", "readonly"}) {
        for (const QJsonValue &account : member(loaded, kind).toArray())
            facts.accounts.append(account);
    }
    facts.balances = balancesOf(detail);
    return facts;
}

} // namespace

int ComponentSolToTx::buildTxGraph(const QString &nodeId, const QString &address, const QJsonArray &details,
                                   const SolToTxOptions &options)
{
    // A node deleted before the build draws nothing and returns 0.
    if (!graph || !graph->nodes.contains(nodeId))
        return 0;
    // Compared exactly with each account text, case included, since Base58 is case-sensitive.
    const QString own = address.trimmed();
    int nodesCreated = 0;
    int edgesCreated = 0;
    NodeLookup nodes = addressNodeLookup(graph, options.nodeType);
    EdgeLookup edges = transactionEdgeLookup(graph, nodeId);
    QStringList created;
    // The sizes of the tables as the builder left them: anything else after a pause means the
    // analyst changed the graph meanwhile, and the look-ups are built again.
    qsizetype nodeCount = graph->nodes.size();
    qsizetype edgeCount = graph->edges.size();
    auto refreshIfChanged = [&] {
        if (graph->nodes.size() == nodeCount && graph->edges.size() == edgeCount)
            return;
        nodes = addressNodeLookup(graph, options.nodeType);
        edges = transactionEdgeLookup(graph, nodeId);
        nodeCount = graph->nodes.size();
        edgeCount = graph->edges.size();
    };
    // The counterpart's node, unless it went or changed (an edit keeps the tables' sizes).
    auto findPeer = [&](const QString &peer) {
        QString id = nodes.find(peer);
        const auto it = id.isEmpty() ? graph->nodes.cend() : graph->nodes.constFind(id);
        // A found id whose node is gone, relabelled or retyped triggers a rebuild of both lookups
        // and a second search.
        if (!id.isEmpty() && (it == graph->nodes.cend() || it->label != peer || !equalsTrimmed(it->type, options.nodeType))) {
            nodes = addressNodeLookup(graph, options.nodeType);
            edges = transactionEdgeLookup(graph, nodeId);
            id = nodes.find(peer);
        }
        return id;
    };

    for (const QJsonValue &value : details) {
        if (!value.isObject())
            continue;
        const TxFacts tx = readTransaction(value.toObject());
        if (tx.failed) {
            qDebug().noquote() << "[SOLSCAN] failed transaction" << tx.signature << "skip";
            continue;
        }
        int index = -1;
        for (int i = 0; i < tx.accounts.size(); ++i) {
            if (accountAddress(tx.accounts.at(i)) == own) {
                index = i;
                break;
            }
        }
        // The address must be among the accounts, and both balance lists must reach its index;
        // otherwise its change cannot be known.
        const bool known = tx.balances && index >= 0 && index < tx.balances->before.size()
                           && index < tx.balances->after.size();
        if (!known) {
            qDebug().noquote() << "[SOLSCAN] no balance of the address in" << tx.signature << "skip";
            continue;
        }
        const qint64 before = jsonInt64(tx.balances->before.at(index)).value_or(0);
        const qint64 after = jsonInt64(tx.balances->after.at(index)).value_or(0);
        // The fee payer (first account) paid the fee: that is no transfer.
        const qint64 moved = after - before + (index == 0 ? tx.fee : 0);
        if (moved == 0) {
            qDebug() << "[SOLSCAN] tx delta 0 -> skip";
            continue;
        }
        QString peer;
        // The counterparty is the first account in list order that is not the address, is not
        // empty and is not a program account.
        for (int i = 0; i < tx.accounts.size(); ++i) {
            const QString account = accountAddress(tx.accounts.at(i));
            if (i != index && !account.isEmpty() && !isProgramAccount(account)) {
                peer = account;
                break;
            }
        }
        if (peer.isEmpty()) {
            qDebug().noquote() << "[SOLSCAN] no peer resolved for sig=" << tx.signature << " skip";
            continue;
        }

        QString peerId = findPeer(peer);
        if (peerId.isEmpty()) {
            // New counterparty nodes take the selected node's current size, read by id.
            Node n = newResultNode(peer, options.nodeType, options.color, graph->nodes.value(nodeId).size);
            n.attrs.append(Attribute{newRecordId(), QStringLiteral("adresse"), peer});
            insertNode(graph, n);
            nodes.add(n);
            // The counters follow the builder's own insertions, so refreshIfChanged rebuilds only
            // after outside changes.
            ++nodeCount;
            peerId = n.id;
            created.append(n.id);
            ++nodesCreated;
            qDebug().noquote() << "[SOLSCAN] created dst node" << peer << "id=" << peerId;
        }

        // The amount is the absolute change; its sign only chooses the direction.
        const QString amountSol = lamportsToSol(moved < 0 ? -moved : moved, 8);
        const QString feeSol = lamportsToSol(tx.fee, 8);
        QString label = options.labelTemplate;
        label.replace(QLatin1String("%AMOUNT_SOL"), amountSol);
        label.replace(QLatin1String("%SIG_SHORT"), shortenMiddle(tx.signature));
        label.replace(QLatin1String("%FEE_SOL"), feeSol);
        // A positive change means the address received, drawn as DirectedInverse; a negative one
        // means it sent, drawn as Directed. This is the same convention as the EVM component.
        const EdgeDirection direction = moved > 0 ? EdgeDirection::DirectedInverse : EdgeDirection::Directed;

        const QString key = transactionEdgeKey(peerId, label, direction);
        if (edges.contains(key)) {
            qDebug() << "[SOLSCAN] edge already exists skip";
        } else {
            Edge e;
            e.id = newRecordId();
            e.src = nodeId;
            e.dst = peerId;
            e.label = label;
            e.type = options.relationType;
            e.direction = direction;
            if (!tx.signature.isEmpty())
                appendEdgeAttribute(e, QStringLiteral("signature"), tx.signature);
            appendEdgeAttribute(e, QStringLiteral("fee_sol"), feeSol);
            appendEdgeAttribute(e, QStringLiteral("amount_sol"), amountSol);
            if (tx.blockTime > 0) {
                const QDateTime start = QDateTime::fromSecsSinceEpoch(tx.blockTime, Qt::UTC);
                if (start.isValid())
                    e.validity.start = start;
            }
            insertEdge(graph, e);
            edges.add(e);
            ++edgeCount;
            ++edgesCreated;
            qDebug().noquote() << "[SOLSCAN] created edge" << nodeId << "->" << peerId << "label=" << label;
        }
        // A pause after every transaction, duplicates included, during which events run and the
        // graph may change.
        Pacing::waitWithEvents(120, 25);
        // The analyst may have changed the graph during the pause, as during a request.
        if (!graph->nodes.contains(nodeId))
            break;
        refreshIfChanged();
    }
    qDebug().noquote() << "[SOLSCAN] summary: nodesCreated=" << nodesCreated << " edgesCreated=" << edgesCreated;
    // Only nodes created in this call are placed around the selected node.
    placeAroundNode(*graph, nodeId, created);
    // Counts relations, not nodes; handleNode logs it as the number created.
    return edgesCreated;
}

RequestPacer &solanaRpcPacer(const QString &baseUrl, const QString &apiKey)
{
    // The pacer that servicePacer returns for this URL and key is reconfigured on every call, with
    // the interval from intervalFor(40, 10000) and a 10000 ms fallback wait.
    RequestPacer &pacer = servicePacer(QUrl(baseUrl, QUrl::TolerantMode), apiKey);
    pacer.setMinIntervalMs(RequestPacer::intervalFor(40, 10000));
    pacer.setFallbackWaitMs(10000);
    return pacer;
}
