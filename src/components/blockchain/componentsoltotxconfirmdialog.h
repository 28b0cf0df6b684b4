#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QSpinBox;

// The per-node confirmation of the Solana transactions component: how many transactions of
// the list to draw (1 to the count, at most 2000; the count below 10, else 10) and whether to
// write the address's balance.
class ComponentSolToTxConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    ComponentSolToTxConfirmDialog(const QString &label, qint64 count, QWidget *parent = nullptr);
    ~ComponentSolToTxConfirmDialog() override;

    bool addBalance() const;
    int transactionCount() const;

private:
    QLabel *countLabel_ = nullptr;
    QCheckBox *balanceCheck_ = nullptr;
    QSpinBox *countSpin_ = nullptr;
};
