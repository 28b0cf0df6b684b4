#pragma once

#include <QDialog>
#include <QString>

class ComponentRun;
class QCheckBox;
class QLabel;
class QSpinBox;

// What tells the confirmations of the EVM and Solana transaction components apart.
struct TransactionConfirmForm
{
    QString countText;   // "%1" is the number of transactions found
    QString balanceText; // the write-the-balance box, checked
    int maximum = 1000;  // the most transactions one node may draw
};

// The per-node confirmation of a transactions component, titled "Confirmation – <label>"
// ("Adresse" for an empty label): how many of the newest transactions to draw ("Afficher (TX) :",
// 1 to the count, at most the form's maximum; 10, or the count below it, at first) and whether
// to write the address's balance. Each component's dialog gives its form.
class TransactionConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    ~TransactionConfirmDialog() override;

    bool addBalance() const;
    int transactionCount() const;

protected:
    TransactionConfirmDialog(const TransactionConfirmForm &form, const QString &label, qint64 count,
                             QWidget *parent);

private:
    QLabel *countLabel_ = nullptr;
    QCheckBox *balanceCheck_ = nullptr;
    QSpinBox *countSpin_ = nullptr;
};

// Runs `dialog` (aside the progress window of `run` when given, through DialogSeam otherwise):
// 0 when refused, and `balance` (may be null) left as it was; else the number of transactions
// chosen, and the balance box in `balance`.
int askTransactionCount(TransactionConfirmDialog &dialog, bool *balance, ComponentRun *run);
