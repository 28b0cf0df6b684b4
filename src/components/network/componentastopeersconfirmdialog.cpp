/*
 * Peer confirmation: the shared AsNeighbourConfirmDialog built with asPeersKind() and the caller's
 * label and count.
 */
#include "componentastopeersconfirmdialog.h"

#include "componentastopeers.h"

ComponentAsToPeersConfirmDialog::ComponentAsToPeersConfirmDialog(const QString &label, int count, bool allowCreate, QWidget *parent)
    : AsNeighbourConfirmDialog(asPeersKind(), label, count, allowCreate, parent)
{
}
