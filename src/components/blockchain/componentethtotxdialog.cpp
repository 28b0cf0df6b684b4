/*
 * Builds the options dialog of the EVM transactions component on EvmOptionsDialog. Rows are added
 * in display order, and finish is called last. The three provider templates start from
 * evmTxListTemplate, evmBalanceTemplate and evmPreCountTemplate, the same defaults EthToTxOptions
 * uses. The getters read the widgets captured from the row helpers; templates and the label text
 * come back trimmed, so stray spaces around a pasted URL never reach a request.
 */
#include "componentethtotxdialog.h"

#include "etherscanquery.h"
#include "evmchains.h"

#include <QLineEdit>
#include <QSpinBox>

ComponentEthToTxDialog::ComponentEthToTxDialog(QWidget *parent)
    : EvmOptionsDialog(
          tr("Transactions (EVM via Etherscan v2)"),
          {tr("Sélectionnez la blockchain (multichain Etherscan v2) — le 'chainid' est ajouté automatiquement aux URLs."),
           tr("Les nœuds traités doivent contenir une adresse EVM (attribut 'adresse' ou label 0x...)."),
           tr("Le composant calcule le nombre total de transactions (pré-compte via offset large),"),
           tr("puis vous laisse choisir combien afficher (du plus récent au plus ancien)."),
           tr("Les nœuds de destination sont TOUJOURS créés et reliés.")},
          QStringLiteral("Txn %1"), parent)
{
    addSection(tr("Blockchain"));
    addChainRow();
    addSection(tr("Providers & API"));
    txListEdit_ = addLineRow(tr("Provider TX"), evmTxListTemplate(), "txListEdit");
    balanceEdit_ = addLineRow(tr("Provider Balance"), evmBalanceTemplate(), "balanceEdit");
    preCountEdit_ = addLineRow(tr("Provider Pré-compte"), evmPreCountTemplate(), "preCountEdit");
    addKeyRow();
    timeoutSpin_ = addSpinRow(tr("Timeout (ms)"), 100, 60000, 6000, "timeoutSpin");
    // The pre-count offset starts at its maximum, kEtherscanMaxRecords. ComponentEthToTx clamps it
    // to 1..kEtherscanMaxRecords again before use.
    offsetSpin_ = addSpinRow(tr("Offset (pré-compte)"), 1, kEtherscanMaxRecords, kEtherscanMaxRecords, "offsetSpin");
    addSection(tr("Création / Liaison"));
    addNodeTypeRow();
    // Default label template. createTxEdges fills it for each transaction through
    // applyLabelTemplate, from the amount, the shortened hash, the fee and the symbol.
    labelTemplateEdit_ = addLineRow(tr("Label de relation"), QStringLiteral("%AMOUNT %SYMBOL • %TXHASH_SHORT"),
                                    "labelTemplateEdit");
    addRelationTypeRow();
    addColorRow();
    finish(760, 560);
}

ComponentEthToTxDialog::~ComponentEthToTxDialog() = default;

QString ComponentEthToTxDialog::txListUrlTemplate() const
{
    return txListEdit_->text().trimmed();
}

QString ComponentEthToTxDialog::balanceUrlTemplate() const
{
    return balanceEdit_->text().trimmed();
}

QString ComponentEthToTxDialog::preCountUrlTemplate() const
{
    return preCountEdit_->text().trimmed();
}

int ComponentEthToTxDialog::timeoutMs() const
{
    return timeoutSpin_->value();
}

int ComponentEthToTxDialog::preCountOffset() const
{
    return offsetSpin_->value();
}

QString ComponentEthToTxDialog::labelTemplate() const
{
    return labelTemplateEdit_->text().trimmed();
}
