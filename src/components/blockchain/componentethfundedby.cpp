/*
 * Walks the funding chain of selected EVM addresses. run asks for the options, resolves each
 * selected node's address (the address attribute, else the label, which is then written back as an
 * attribute) and hands it to walk. walk repeatedly fetches the address's transaction list, picks
 * the funder with findFunder, finds or creates the funder's node and adds a DirectedInverse
 * relation, then moves up to the funder. run_ points at the ComponentRun only while run is active,
 * and fetchTxList passes it to every request. Nodes are looked up again by id after each request,
 * since events are processed while the walk runs.
 */
#include "componentethfundedby.h"

#include "addressgraph.h"
#include "componentethfundedbydialog.h"
#include "etherscanquery.h"
#include "evmaddress.h"
#include "components/componentutils.h"
#include "net/boundedrequest.h"
#include "components/componentrun.h"
#include "model/graph.h"
#include "model/graphlayouts.h"
#include "model/recordids.h"
#include "ui/dialogseam.h"

#include <QDebug>
#include <QJsonObject>

QString findFunder(const QString &address, const QJsonArray &transactions)
{
    // Trimmed and lower-cased, like from, to and contractAddress below, so addresses match
    // whatever their case.
    const QString a = address.trimmed().toLower();
    for (const QJsonValue &item : transactions) {
        if (!item.isObject())
            continue;
        const QJsonObject tx = item.toObject();
        const QString from = tx.value(QLatin1String("from")).toString().trimmed().toLower();
        const QString to = tx.value(QLatin1String("to")).toString().trimmed().toLower();
        const QString contract = tx.value(QLatin1String("contractAddress")).toString().trimmed().toLower();
        if (!isEvmAddress(from))
            continue; // no usable sender: neither a creator nor a funder
        if (isFailedEvmTransaction(tx))
            continue; // reverted: it funded nothing and created nothing
        // An empty contractAddress never matches, even when `address` trims to empty.
        if (!contract.isEmpty() && contract == a)
            return from;
        if (!to.isEmpty() && to == a) {
            bool ok = false;
            // A missing or non-numeric value fails to parse and counts as funding; only a value
            // that parses to 0 is passed over. "0" skips, while "1000" or "" returns the sender.
            const qulonglong value = tx.value(QLatin1String("value")).toString().trimmed().toULongLong(&ok, 10);
            if (!(ok && value == 0))
                return from;
        }
    }
    return QString();
}

ComponentEthFundedBy::ComponentEthFundedBy(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                                           QObject *parent)
    : QObject(parent)
    , parentWidget_(parentWidget)
    , graph_(graph)
    , nodeIds_(nodeIds)
{
}

ComponentEthFundedBy::~ComponentEthFundedBy() = default;

bool ComponentEthFundedBy::askOptions(EthFundedByOptions &options)
{
    ComponentEthFundedByDialog dialog(parentWidget_);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return false;
    options.txListUrlTemplate = dialog.txListUrlTemplate();
    options.apiKey = dialog.apiKey();
    options.timeoutMs = dialog.timeoutMs();
    options.offset = dialog.offset();
    options.depth = dialog.depth();
    options.chainId = dialog.chainId();
    options.symbol = dialog.symbol();
    options.nodeColor = dialog.nodeColor();
    options.nodeType = dialog.nodeType();
    options.relationType = dialog.relationType();
    options.relationLabel = dialog.relationLabel();
    return true;
}

bool ComponentEthFundedBy::fetchTxList(const QString &address, const EthFundedByOptions &options,
                                       QJsonArray &transactions, QString *error)
{
    // Clamped to 1..kEtherscanMaxRecords, so 0 asks for 1 record; the same value sizes the body
    // cap passed to etherscanGetJson.
    const int offset = qBound(1, options.offset, kEtherscanMaxRecords);
    // The template's %C, %4, %1 and %2 receive the chain id, the clamped offset, the address and
    // the API key.
    const QUrl url = fillUrlPlaceholders(options.txListUrlTemplate, {{QLatin1Char('C'), QString::number(options.chainId)},
                                                                     {QLatin1Char('4'), QString::number(offset)},
                                                                     {QLatin1Char('1'), address},
                                                                     {QLatin1Char('2'), options.apiKey}});
    qDebug().noquote() << "[EVM/FUNDED] GET" << maskedUrl(url, options.apiKey);
    QJsonObject answer;
    if (!etherscanGetJson(run_, url, options.timeoutMs, &answer, error, evmBodyCap(offset)))
        return false;
    const QJsonValue result = answer.value(QLatin1String("result"));
    if (!result.isArray()) {
        // A refusal ("Invalid API Key", a chain the service does not serve) stands in "result".
        if (error)
            *error = tr("Aucune donnée");
        return false;
    }
    transactions = result.toArray();
    return true;
}

void ComponentEthFundedBy::run()
{
    // Without a graph the dialog is not even shown.
    if (!graph_)
        return;
    EthFundedByOptions options;
    if (!askOptions(options))
        return;
    // An empty selection is checked only after the dialog was accepted.
    if (nodeIds_.isEmpty())
        return;

    ComponentRun progress(parentWidget_, graph_, tr("Funded By (EVM)…"));
    // Reset to null once the loop ends, before `progress` goes out of scope.
    run_ = &progress;
    progress.forEachNode(nodeIds_, [&](const Node &node, int position, int total) {
        QString address = evmAddressFromNode(node.attrs);
        if (address.isEmpty()) {
            address = queryableEvmAddress(node.label);
            // `node` is read-only, so the attribute is written on the graph's node fetched again
            // by id.
            if (Node *written = address.isEmpty() ? nullptr : nodeOf(graph_, node.id))
                ensureAddressAttribute(*written, address);
        }
        if (address.isEmpty()) {
            progress.log(tr("[SKIP] Nœud %1 : attribut/label d’adresse manquant").arg(node.id));
            // Skipped nodes also go through pauseAfterNode before the next one.
            progress.pauseAfterNode(120, 3);
            return;
        }
        progress.progress(position, total, tr("Recherche du financeur"), address);
        walk(progress, options, node.id, address);
    });
    run_ = nullptr;
}

void ComponentEthFundedBy::walk(ComponentRun &progress, const EthFundedByOptions &options, const QString &id,
                                const QString &address)
{
    // Lower-cased like the funders findFunder returns, which become `current` at the next levels.
    QString current = address.toLower();
    QString currentId = id;
    // One request per level: depth 2 finds the selected node's funder, then that funder's funder;
    // a depth of 0 or less asks nothing.
    for (int level = 0; level < options.depth; ++level) {
        if (progress.cancelled())
            return;
        QJsonArray transactions;
        QString error;
        // An error caused by Cancel is not logged.
        if (!fetchTxList(current, options, transactions, &error)) {
            if (progress.cancelled())
                return; // nothing more is asked once Cancel was clicked
            progress.log(tr("[ERREUR] %1 — txlist: %2").arg(current, error));
            return;
        }
        // The selected node (its size) and the current one may have gone during the request.
        const auto selected = graph_->nodes.constFind(id);
        // `id` is still needed for its size, and `currentId` is where the new relation ends.
        if (selected == graph_->nodes.cend() || !graph_->nodes.contains(currentId)) {
            progress.log(tr("[SKIP] %1 — nœud supprimé pendant la requête").arg(current));
            return;
        }
        // Every funder created along the walk takes the selected node's size, at every level.
        const double size = selected->size;
        const QString funder = findFunder(current, transactions);
        if (funder.isEmpty()) {
            progress.log(tr("[INFO] %1 — aucun 'funded by' trouvé").arg(current));
            return;
        }
        // Labels compare exactly, so an existing node is reused only when its label is the
        // lower-case funder.
        QString funderId = findNodeIdByTypeAndLabel(graph_, funder, options.nodeType);
        if (funderId.isEmpty()) {
            Node n;
            n.id = newRecordId();
            n.label = funder;
            n.type = options.nodeType;
            n.color = options.nodeColor;
            n.size = size;
            n.attrs.append(Attribute{newRecordId(), QStringLiteral("adresse"), funder});
            insertNode(graph_, n);
            funderId = n.id;
            // Only a newly created node is placed; an existing one keeps its position.
            placeAroundNode(*graph_, currentId, {funderId});
        }
        // Checking the same label and direction keeps a repeated walk from adding the relation
        // twice; the relation type is not compared.
        if (!edgeExists(graph_, funderId, currentId, options.relationLabel, EdgeDirection::DirectedInverse)) {
            Edge e;
            e.id = newRecordId();
            e.src = funderId;
            e.dst = currentId;
            e.label = options.relationLabel;
            e.type = options.relationType;
            e.direction = EdgeDirection::DirectedInverse;
            insertEdge(graph_, e);
        }
        progress.log(tr("[OK] %1 funded by %2").arg(current, funder));
        // The next level asks for the funder's own transactions and links to its node.
        current = funder;
        currentId = funderId;
        // Events run here, which is why the nodes are looked up again after the next request.
        pumpRunEvents();
        // The second, longer pause is taken only when the first pause returns true.
        if (progress.pause(120, 3))
            progress.pause(12500, 1000);
    }
}
