/*
 * Sets up the shared TransactionConfirmDialog for EVM transactions with its found-count text,
 * balance-option text and a limit of 1000. It also adds a trace on OK and on Cancel. The chosen
 * count and the balance choice are read back from the dialog itself when it is accepted.
 */
#include "componentethtotxconfirmdialog.h"

#include <QDebug>

ComponentEthToTxConfirmDialog::ComponentEthToTxConfirmDialog(const QString &label, qint64 count, QWidget *parent)
    : TransactionConfirmDialog({tr("%1 transaction(s) trouvée(s)."),
                                tr("Ajouter/Mettre à jour les attributs de l’adresse (balance)"), 1000},
                               label, count, parent)
{
    connect(this, &QDialog::accepted, this, [this] {
        // Runs after acceptance, so the logged values are the ones the caller will read.
        qDebug().noquote() << "[BSC][CONFIRM] OK, tx =" << transactionCount() << "balance =" << addBalance();
    });
    connect(this, &QDialog::rejected, this, [] { qDebug().noquote() << "[BSC][CONFIRM] Cancel"; });
}

ComponentEthToTxConfirmDialog::~ComponentEthToTxConfirmDialog() = default;
