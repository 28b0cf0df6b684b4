#pragma once

#include "transactionconfirmdialog.h"

// The per-node confirmation of the EVM transactions component: "%1 transaction(s) trouvée(s).",
// how many of the newest transactions to draw (1 to the count, at most 1000; 10 at first) and
// whether to write the address's balance. OK and Cancel leave a "[BSC][CONFIRM]" trace.
class ComponentEthToTxConfirmDialog : public TransactionConfirmDialog
{
    Q_OBJECT

public:
    ComponentEthToTxConfirmDialog(const QString &label, qint64 count, QWidget *parent = nullptr);
    ~ComponentEthToTxConfirmDialog() override;
};
