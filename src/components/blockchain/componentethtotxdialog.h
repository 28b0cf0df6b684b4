#pragma once

#include "evmoptionsdialog.h"

class QLineEdit;
class QSpinBox;

// Options of the transactions component: chain, the three templates (transaction list,
// balance, pre-count), key, time-out, pre-count offset, node type, relation label template,
// relation type, colour of counterparty nodes.
class ComponentEthToTxDialog : public EvmOptionsDialog
{
    Q_OBJECT

public:
    explicit ComponentEthToTxDialog(QWidget *parent = nullptr);
    ~ComponentEthToTxDialog() override;

    // Line edits are read trimmed.
    QString txListUrlTemplate() const;
    QString balanceUrlTemplate() const;
    QString preCountUrlTemplate() const;
    int timeoutMs() const;
    int preCountOffset() const;
    QString labelTemplate() const;

private:
    QLineEdit *txListEdit_ = nullptr;
    QLineEdit *balanceEdit_ = nullptr;
    QLineEdit *preCountEdit_ = nullptr;
    QSpinBox *timeoutSpin_ = nullptr;
    QSpinBox *offsetSpin_ = nullptr;
    QLineEdit *labelTemplateEdit_ = nullptr;
};
