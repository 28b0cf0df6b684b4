/*
 * Builds the Solana per-node confirmation by giving the shared transaction confirm dialog its
 * count message, its balance option text and 2000 as the cap.
 */
#include "componentsoltotxconfirmdialog.h"

ComponentSolToTxConfirmDialog::ComponentSolToTxConfirmDialog(const QString &label, qint64 count, QWidget *parent)
    : TransactionConfirmDialog({tr("%1 transaction(s) détectée(s) (approx)."),
                                tr("Ajouter/Mettre à jour les attributs de l'adresse (balance SOL)"), 2000},
                               label, count, parent)
{
}

ComponentSolToTxConfirmDialog::~ComponentSolToTxConfirmDialog() = default;
