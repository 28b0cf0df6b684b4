#pragma once

#include "evmoptionsdialog.h"

class QLineEdit;
class QSpinBox;

// Options of the funder walk: chain, "Provider TX (asc)" template, key, time-out, offset,
// depth, node and relation types, relation label, colour of funder nodes.
class ComponentEthFundedByDialog : public EvmOptionsDialog
{
    Q_OBJECT

public:
    explicit ComponentEthFundedByDialog(QWidget *parent = nullptr);
    ~ComponentEthFundedByDialog() override;

    // Line edits are read trimmed.
    QString txListUrlTemplate() const;
    int timeoutMs() const;
    int offset() const;
    int depth() const;
    QString relationLabel() const;

private:
    QLineEdit *templateEdit_ = nullptr;
    QSpinBox *timeoutSpin_ = nullptr;
    QSpinBox *offsetSpin_ = nullptr;
    QSpinBox *depthSpin_ = nullptr;
    QLineEdit *relationLabelEdit_ = nullptr;
};
