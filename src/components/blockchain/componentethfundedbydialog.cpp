/*
 * Builds the options dialog of the funder walk on top of EvmOptionsDialog. Rows are added in
 * display order under three sections, and finish is called only after every row exists. The
 * getters read the widgets kept from the row helpers, so they can only be used once the
 * constructor has run. Texts come back trimmed, and numbers are bounded by each spin box's range.
 */
#include "componentethfundedbydialog.h"

#include "etherscanquery.h"
#include "evmchains.h"

#include <QLineEdit>
#include <QSpinBox>

ComponentEthFundedByDialog::ComponentEthFundedByDialog(QWidget *parent)
    : EvmOptionsDialog(
          tr("Financement (EVM, multichain Etherscan v2)"),
          {tr("Sélectionnez la blockchain (Etherscan v2 multichain) : le 'chainid' est injecté automatiquement."),
           tr("Le composant identifie le financeur : première transaction entrante, ou créateur si contrat."),
           tr("Vous pouvez régler la profondeur de remontée et la limite (offset asc).")},
          QStringLiteral("FINANCEMENT %1"), parent)
{
    addSection(tr("Blockchain"));
    addChainRow();
    addSection(tr("Providers & API"));
    templateEdit_ = addLineRow(tr("Provider TX (asc)"), evmFunderTxListTemplate(), "txListEdit");
    addKeyRow();
    timeoutSpin_ = addSpinRow(tr("Timeout (ms)"), 100, 60000, 6000, "timeoutSpin");
    // The offset starts at its maximum, kEtherscanMaxRecords, so by default the request asks for
    // the largest page allowed.
    offsetSpin_ = addSpinRow(tr("Offset (pré-compte, asc)"), 1, kEtherscanMaxRecords, kEtherscanMaxRecords,
                             "offsetSpin");
    depthSpin_ = addSpinRow(tr("Profondeur"), 1, 10, 1, "depthSpin");
    addSection(tr("Création / Relation"));
    addNodeTypeRow();
    addRelationTypeRow();
    relationLabelEdit_ = addLineRow(tr("Label de relation"), tr("financé par"), "relationLabelEdit");
    addColorRow();
    finish(720, 560);
}

ComponentEthFundedByDialog::~ComponentEthFundedByDialog() = default;

QString ComponentEthFundedByDialog::txListUrlTemplate() const
{
    // A template pasted with surrounding spaces or a trailing newline still gives a usable URL.
    return templateEdit_->text().trimmed();
}

int ComponentEthFundedByDialog::timeoutMs() const
{
    return timeoutSpin_->value();
}

int ComponentEthFundedByDialog::offset() const
{
    return offsetSpin_->value();
}

int ComponentEthFundedByDialog::depth() const
{
    return depthSpin_->value();
}

QString ComponentEthFundedByDialog::relationLabel() const
{
    return relationLabelEdit_->text().trimmed();
}
