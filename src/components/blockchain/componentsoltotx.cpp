#include "componentsoltotx.h"

#include "addressgraph.h"
#include "componentsoltotxconfirmdialog.h"
#include "componentsoltotxdialog.h"
#include "solanavalues.h"
#include "components/componentutils.h"
#include "net/boundedrequest.h"
#include "net/requestfailure.h"
#include "components/componentrun.h"
#include "model/graph.h"
#include "model/graphlayouts.h"
#include "model/recordids.h"
#include "ui/dialogseam.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <optional>

namespace {

const QStringList kSolanaTypes{QStringLiteral("ADRESSE SOLANA"), QStringLiteral("ADRESSE SOLANA (SOLSCAN)"),
                               QStringLiteral("ADRESSE SOL")};
const QByteArray kUserAgent = QByteArrayLiteral("DererOri/1.0");
constexpr int kDetailAttempts = 4;
constexpr int kFirstRetryMs = 400;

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
    for (const Attribute &a : node.attrs) {
        if (a.key.trimmed().toLower() == QLatin1String("adresse"))
            return true;
    }
    return false;
}

QString signatureOf(const QJsonObject &item)
{
    QString signature = member(item, "txHash").toString();
    if (signature.isEmpty())
        signature = member(item, "signature").toString();
    return signature;
}

} // namespace

QString solAddressOfNode(const Node &node)
{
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
    if (text.size() <= 14)
        return text;
    return text.left(7) + QStringLiteral("…") + text.right(7);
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
    const int result = run ? run->execAside(&dialog) : DialogSeam::exec(&dialog);
    if (result != QDialog::Accepted)
        return 0;
    if (balance)
        *balance = dialog.addBalance();
    return dialog.transactionCount();
}

bool ComponentSolToTx::solscanGet(const QUrl &url, const SolToTxOptions &options, QJsonObject *answer,
                                  QString *error, QByteArray *raw)
{
    BoundedRequest request;
    request.url = url;
    request.timeoutMs = options.timeoutMs;
    request.headers.append({QByteArrayLiteral("User-Agent"), kUserAgent});
    // The key goes to the base URL's origin only, never after a redirect elsewhere.
    if (!options.apiKey.isEmpty())
        request.keyHeaders.append({QByteArrayLiteral("x-api-key"), options.apiKey.toUtf8()});
    const BoundedReply reply = sendBoundedRequest(request);
    if (raw)
        *raw = reply.body;
    QString failure = requestFailureText(request, reply);
    if (!failure.isEmpty()) {
        qWarning().noquote() << "[SOLSCAN][RPC][ERR]" << failure << "url=" << url.toString()
                             << "raw=" << maskSecrets(QString::fromUtf8(reply.body.left(1024)), requestSecrets(request));
    } else {
        const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
        if (doc.isObject()) {
            if (answer)
                *answer = doc.object();
            return true;
        }
        failure = tr("Réponse non JSON");
        qWarning().noquote() << "[SOLSCAN][RPC][RAW non-JSON]" << QString::fromUtf8(reply.body.left(2048));
    }
    if (error)
        *error = failure;
    return false;
}

bool ComponentSolToTx::queryTxList(const QString &address, int limit, const SolToTxOptions &options,
                                   QJsonArray *list, QString *error)
{
    QUrl url(options.baseUrl + QStringLiteral("/account/transactions"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("address"), address);
    query.addQueryItem(QStringLiteral("limit"), QString::number(qMax(limit, 1)));
    url.setQuery(query);

    QJsonObject answer;
    QString failure;
    QByteArray raw;
    if (solscanGet(url, options, &answer, &failure, &raw) && member(answer, "data").isArray()) {
        if (list)
            *list = member(answer, "data").toArray();
        return true;
    }
    if (!raw.isEmpty() && raw.trimmed().startsWith('[')) {
        const QJsonDocument doc = QJsonDocument::fromJson(raw);
        if (doc.isArray()) {
            if (list)
                *list = doc.array();
            return true;
        }
    }
    if (error)
        *error = tr("Format txlist inattendu%1").arg(failure.isEmpty() ? QString() : QStringLiteral(" — ") + failure);
    return false;
}

bool ComponentSolToTx::queryTxDetail(const QString &signature, const SolToTxOptions &options, QJsonObject *detail,
                                     QString *error)
{
    // The signature comes from the service's reply: only Base58 goes into the path.
    if (!isBase58Signature(signature)) {
        if (error)
            *error = tr("Signature invalide");
        return false;
    }
    const QUrl url(options.baseUrl + QStringLiteral("/transaction/")
                   + QString::fromLatin1(QUrl::toPercentEncoding(signature)));
    QJsonObject answer;
    QByteArray raw;
    if (!solscanGet(url, options, &answer, error, &raw))
        return false;
    const QJsonValue data = member(answer, "data");
    if (data.isObject()) {
        if (detail)
            *detail = data.toObject();
        return true;
    }
    if (!answer.isEmpty()) {
        if (detail)
            *detail = answer;
        return true;
    }
    qWarning().noquote() << "[SOLSCAN] queryTxDetail unexpected raw=" << QString::fromUtf8(raw.left(1024));
    if (error)
        *error = tr("Détail transaction inattendu");
    return false;
}

bool ComponentSolToTx::queryBalance(const QString &address, const SolToTxOptions &options, qint64 *lamports,
                                    QString *error)
{
    QUrl url(options.baseUrl + QStringLiteral("/account"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("address"), address);
    url.setQuery(query);
    QJsonObject answer;
    QByteArray raw;
    if (!solscanGet(url, options, &answer, error, &raw))
        return false;
    const QJsonValue data = member(answer, "data");
    if (data.isObject()) {
        const QJsonObject d = data.toObject();
        // Only a whole number within 64 bits is a balance: no 0 for what does not read.
        std::optional<qint64> balance;
        if (hasMember(d, "lamports"))
            balance = jsonInt64(member(d, "lamports"));
        else if (hasMember(d, "balance"))
            balance = solToLamports(member(d, "balance"));
        if (balance) {
            if (lamports)
                *lamports = *balance;
            return true;
        }
    }
    qWarning().noquote() << "[SOLSCAN] queryBalance unexpected raw=" << QString::fromUtf8(raw.left(1024));
    if (error)
        *error = tr("Format de solde inattendu");
    return false;
}

void ComponentSolToTx::writeBalanceAttributes(const QString &nodeId, qint64 lamports)
{
    Node *node = nodeOf(graph, nodeId);
    if (!node)
        return;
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
    qDebug() << "[SOLSCAN] eligible ids count =" << eligibleNodeIds(graph, nodeIds, kSolanaTypes).size();
    runOverNodes(kSolanaTypes, tr("Transactions (Sol)…"),
                 [&](ComponentRun &progress, const Node &node, int position, int total) {
                     handleNode(progress, options, node, position, total);
                 });
    qDebug() << "[SOLSCAN] run() leave";
}

bool ComponentSolToTx::nodeGone(ComponentRun &progress, const QString &nodeId, const QString &address) const
{
    if (graph->nodes.contains(nodeId))
        return false;
    progress.log(tr("[SKIP] %1 — nœud supprimé pendant la requête").arg(address));
    return true;
}

void ComponentSolToTx::handleNode(ComponentRun &progress, const SolToTxOptions &options, const Node &node,
                                  int position, int total)
{
    const QString id = node.id;
    const QString address = solAddressOfNode(node);
    if (address.isEmpty()) {
        progress.log(tr("[SKIP] %1 : attribut 'adresse' manquant").arg(id));
        return;
    }
    if (!hasAddressKey(node)) {
        if (Node *n = nodeOf(graph, id))
            n->attrs.append(Attribute{newRecordId(), QStringLiteral("adresse"), address});
    }
    qDebug().noquote() << "[SOLSCAN] normalized address =" << address;
    progress.progress(position, total, tr("Pré-compte transactions"), address);

    QJsonArray list;
    QString error;
    const bool listed = queryTxList(address, options.preCountMax < 1 ? 100 : options.preCountMax, options, &list, &error);
    if (nodeGone(progress, id, address))
        return;
    if (!listed) {
        progress.log(tr("[ERREUR] %1 — %2").arg(address, error));
        return;
    }
    qDebug() << "[SOLSCAN] queryTxList returned" << list.size();

    bool balance = true;
    const QString label = graph->nodes.value(id).label;
    const int chosen = confirmTransactionCount(label.isEmpty() ? address : label, list.size(), &balance, &progress);
    if (nodeGone(progress, id, address))
        return;
    if (chosen < 1) {
        progress.log(tr("[SKIP] %1 — action annulée").arg(address));
        return;
    }

    if (balance) {
        qint64 lamports = 0;
        const bool read = queryBalance(address, options, &lamports, &error);
        if (nodeGone(progress, id, address))
            return;
        if (read)
            writeBalanceAttributes(id, lamports);
        else
            progress.log(tr("[ERREUR] %1 — solde : %2").arg(address, error));
    }

    QStringList signatures;
    for (const QJsonValue &item : std::as_const(list)) {
        if (signatures.size() >= chosen)
            break;
        const QString signature = signatureOf(item.toObject());
        // What is not Base58 is no signature: it never reaches a request path.
        if (isBase58Signature(signature))
            signatures.append(signature);
    }

    QJsonArray details;
    if (!fetchDetails(progress, options, id, signatures, &details)) {
        nodeGone(progress, id, address);
        return;
    }
    const int created = buildTxGraph(id, address, details, options);
    if (nodeGone(progress, id, address))
        return;
    progress.log(tr("[OK] %1 → %2 relation(s) créées").arg(address).arg(created));
    qDebug().noquote() << "[SOLSCAN] created edges=" << created << " for " << address;
    progress.pause(900, 150);
}

bool ComponentSolToTx::fetchDetails(ComponentRun &progress, const SolToTxOptions &options, const QString &nodeId,
                                    const QStringList &signatures, QJsonArray *details)
{
    const int batch = qMax(options.batchSize, 1);
    for (int start = 0; start < signatures.size(); start += batch) {
        if (progress.cancelled())
            break; // what was fetched is still drawn
        for (const QString &signature : signatures.mid(start, batch)) {
            int pause = kFirstRetryMs;
            for (int attempt = 1; attempt <= kDetailAttempts; ++attempt) {
                QJsonObject detail;
                const bool fetched = queryTxDetail(signature, options, &detail, nullptr);
                if (!graph->nodes.contains(nodeId))
                    return false;
                if (fetched && !detail.isEmpty()) {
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
            if (!progress.pause(120, 25))
                return true;
        }
        if (!progress.pause(350, 80))
            return true;
    }
    return true;
}

int ComponentSolToTx::buildTxGraph(const QString &nodeId, const QString &address, const QJsonArray &details,
                                   const SolToTxOptions &options)
{
    if (!graph || !graph->nodes.contains(nodeId))
        return 0;
    const QString own = address.trimmed();
    int nodesCreated = 0;
    int edgesCreated = 0;
    // Rebuilt after every request: the graph may have changed during its wait.
    NodeLookup nodes = addressNodeLookup(graph, options.nodeType);
    QStringList created;
    EdgeLookup edges = transactionEdgeLookup(graph, nodeId);

    for (const QJsonValue &value : details) {
        if (!value.isObject())
            continue;
        const QJsonObject element = value.toObject();
        QString signature = signatureOf(element);
        qint64 blockTime = int64Member(element, "blockTime");
        qint64 amount = 0;
        if (hasMember(element, "lamport"))
            amount = int64Member(element, "lamport");
        else if (hasMember(element, "amount"))
            amount = solToLamports(member(element, "amount")).value_or(0);
        else
            amount = int64Member(element, "lamports");
        qint64 fee = int64Member(element, "fee");
        QJsonArray accounts;
        std::optional<Balances> balances;

        const QJsonValue inner = member(element, "detail");
        if (inner.isObject() && hasMember(inner.toObject(), "transaction")) {
            const QJsonObject d = inner.toObject();
            const QJsonArray signatures = member(d, "signatures").toArray();
            if (!signatures.isEmpty())
                signature = signatures.first().toString();
            accounts = member(member(d, "message").toObject(), "accountKeys").toArray();
            const QJsonObject meta = member(d, "meta").toObject();
            if (hasMember(meta, "fee"))
                fee = int64Member(meta, "fee");
            // The detail's own balances spare the second request.
            balances = balancesOf(d);
        }

        QJsonObject second;
        if (blockTime == 0 || accounts.isEmpty() || !balances) {
            QString error;
            const bool fetched = queryTxDetail(signature, options, &second, &error);
            if (!graph->nodes.contains(nodeId))
                break; // the address node went during the wait: nothing more from it
            nodes = addressNodeLookup(graph, options.nodeType);
            edges = transactionEdgeLookup(graph, nodeId);
            if (!fetched) {
                qDebug().noquote() << "[SOLSCAN] queryTxDetail failed for" << signature << "skip";
                continue;
            }
            if (hasMember(second, "blockTime"))
                blockTime = int64Member(second, "blockTime");
            if (hasMember(second, "fee"))
                fee = int64Member(second, "fee");
            if (member(second, "accounts").isArray())
                accounts = member(second, "accounts").toArray();
            else if (member(second, "accountKeys").isArray())
                accounts = member(second, "accountKeys").toArray();
            if (hasMember(second, "amount"))
                amount = int64Member(second, "amount");
            balances = balancesOf(second);
        }

        int index = -1;
        for (int i = 0; i < accounts.size(); ++i) {
            if (accountAddress(accounts.at(i)) == own) {
                index = i;
                break;
            }
        }
        const bool known = balances && index >= 0 && index < balances->before.size() && index < balances->after.size();
        qint64 before = 0;
        qint64 after = 0;
        QString peer;
        if (known) {
            before = jsonInt64(balances->before.at(index)).value_or(0);
            after = jsonInt64(balances->after.at(index)).value_or(0);
            if (before == after) {
                qDebug() << "[SOLSCAN] tx delta 0 -> skip";
                continue;
            }
            for (int i = 0; i < accounts.size(); ++i) {
                const QString account = accountAddress(accounts.at(i));
                if (i != index && !isProgramAccount(account)) {
                    peer = account;
                    break;
                }
            }
        }
        if (peer.isEmpty())
            peer = member(second, "from").toString();
        if (peer.isEmpty())
            peer = member(second, "to").toString();
        if (peer.isEmpty()) {
            qDebug().noquote() << "[SOLSCAN] no peer resolved for sig=" << signature << " skip";
            continue;
        }
        if (isProgramAccount(peer)) {
            qDebug().noquote() << "[SOLSCAN] peer is program" << peer << " skip";
            continue;
        }

        QString peerId = nodes.find(peer);
        if (peerId.isEmpty()) {
            Node n = newResultNode(peer, options.nodeType, options.color, graph->nodes.value(nodeId).size);
            n.attrs.append(Attribute{newRecordId(), QStringLiteral("adresse"), peer});
            graph->nodes.insert(n.id, n);
            nodes.add(n);
            peerId = n.id;
            created.append(n.id);
            ++nodesCreated;
            qDebug().noquote() << "[SOLSCAN] created dst node" << peer << "id=" << peerId;
        }

        const QString amountSol = lamportsToSol(amount, 8);
        const QString feeSol = lamportsToSol(fee, 8);
        QString label = options.labelTemplate;
        label.replace(QLatin1String("%AMOUNT_SOL"), amountSol);
        label.replace(QLatin1String("%SIG_SHORT"), shortenMiddle(signature));
        label.replace(QLatin1String("%FEE_SOL"), feeSol);
        const EdgeDirection direction =
            known ? (after >= before ? EdgeDirection::DirectedInverse : EdgeDirection::Directed)
                  : EdgeDirection::Undirected;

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
            if (!signature.isEmpty())
                appendEdgeAttribute(e, QStringLiteral("signature"), signature);
            appendEdgeAttribute(e, QStringLiteral("fee_sol"), feeSol);
            appendEdgeAttribute(e, QStringLiteral("amount_sol"), amountSol);
            if (blockTime > 0) {
                const QDateTime start = QDateTime::fromSecsSinceEpoch(blockTime, Qt::UTC);
                if (start.isValid())
                    e.validity.start = start;
            }
            graph->edges.insert(e.id, e);
            edges.add(e);
            ++edgesCreated;
            qDebug().noquote() << "[SOLSCAN] created edge" << nodeId << "->" << peerId << "label=" << label;
        }
        Pacing::waitWithEvents(120, 25);
        // The analyst may have deleted nodes during the pause, as during a request.
        if (!graph->nodes.contains(nodeId))
            break;
        nodes = addressNodeLookup(graph, options.nodeType);
        edges = transactionEdgeLookup(graph, nodeId);
    }
    qDebug().noquote() << "[SOLSCAN] summary: nodesCreated=" << nodesCreated << " edgesCreated=" << edgesCreated;
    placeAroundNode(*graph, nodeId, created);
    return edgesCreated;
}
