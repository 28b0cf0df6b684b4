#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QSpinBox;

// The per-node confirmation of the transactions component: how many of the newest
// transactions to draw (1 to the count, at most 1000; 10 at first) and whether to write the
// address's balance.
class ComponentEthToTxConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    ComponentEthToTxConfirmDialog(const QString &label, qint64 count, QWidget *parent = nullptr);
    ~ComponentEthToTxConfirmDialog() override;

    bool addBalance() const;
    int transactionCount() const;

private:
    QLabel *countLabel_ = nullptr;
    QCheckBox *balanceCheck_ = nullptr;
    QSpinBox *countSpin_ = nullptr;
};
