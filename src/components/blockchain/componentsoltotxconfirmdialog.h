#pragma once

#include "transactionconfirmdialog.h"

// The per-node confirmation of the Solana transactions component: "%1 transaction(s)
// détectée(s) (approx).", how many transactions of the list to draw (1 to the count, at most
// 2000; the count below 10, else 10) and whether to write the address's balance.
class ComponentSolToTxConfirmDialog : public TransactionConfirmDialog
{
    Q_OBJECT

public:
    ComponentSolToTxConfirmDialog(const QString &label, qint64 count, QWidget *parent = nullptr);
    ~ComponentSolToTxConfirmDialog() override;
};
