/*
 * Downstream confirmation: passes asDownstreamsKind() so the shared AsNeighbourConfirmDialog works
 * from that kind.
 */
#include "componentastodownstreamsconfirmdialog.h"

#include "componentastodownstreams.h"

ComponentAsToDownstreamsConfirmDialog::ComponentAsToDownstreamsConfirmDialog(const QString &label, int count, bool allowCreate, QWidget *parent)
    : AsNeighbourConfirmDialog(asDownstreamsKind(), label, count, allowCreate, parent)
{
}
