#pragma once

#include "etherscanquery.h"
#include "net/requestpacer.h"

#include <QColor>
#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>

class ComponentRun;
class QWidget;
struct Graph;

// Options of one funder walk; the dialog replaces every field.
struct EthFundedByOptions
{
    QString txListUrlTemplate; // "%C", "%4", "%1", "%2"
    QString apiKey;
    int timeoutMs = 6000;
    int chainId = 1;
    QString symbol = QStringLiteral("ETH");
    int offset = kEtherscanMaxRecords;
    QColor nodeColor = QColor(QStringLiteral("#ffd27f"));
    QString nodeType = QStringLiteral("ADRESSE ETH");
    QString relationType = QStringLiteral("FINANCEMENT ETH");
    QString relationLabel = QStringLiteral("financé par");
    int depth = 1;
};

// The funder of `address` in `transactions` (read in order): the sender of the first
// transaction that creates the contract `address` or brings it value (a "value" that reads as
// 0 does not count; one that does not read as an unsigned 64-bit number does), lower-cased.
// A sender that is not an address ("0x" and 40 hexadecimal digits) never counts: the list is
// read on. Empty when none.
QString findFunder(const QString &address, const QJsonArray &transactions);

// Who funded each selected EVM address, and who funded the funder, up to the chosen depth:
// funder nodes ("ADRESSE <coin>") linked to the funded node by "financé par" relations. Built
// on its launcher's stack for one run; the graph is changed in place, never saved.
class ComponentEthFundedBy : public QObject
{
    Q_OBJECT

public:
    ComponentEthFundedBy(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent);
    ~ComponentEthFundedBy() override;

    // Options dialog (cancelled: return), progress window, then per selected node with an
    // address: one transaction list per level, the funder's node found or created, the
    // relation unless it exists, a paced pause. The walk's nodes are looked up again after
    // every reply: a node gone meanwhile ends its walk.
    void run();

    // The options dialog, modal on the parent widget; false (options unchanged) unless accepted.
    bool askOptions(EthFundedByOptions &options);
    // The transaction list of `address` (its "result" array). False with the request's error
    // text or "Aucune donnée" when "result" is not an array.
    bool fetchTxList(const QString &address, const EthFundedByOptions &options, QJsonArray &transactions,
                     QString *error);

private:
    // The walk from one selected node: one level per funder found, at most the depth; a failed
    // request, an address without funder, a node gone meanwhile or Cancel ends it.
    void walk(ComponentRun &progress, const EthFundedByOptions &options, const QString &id, const QString &address);

    QWidget *parentWidget_;
    Graph *graph_;
    QStringList nodeIds_;
    // The run in progress (null outside run()): its requests keep the service's pace and end on
    // Cancel.
    ComponentRun *run_ = nullptr;
};
