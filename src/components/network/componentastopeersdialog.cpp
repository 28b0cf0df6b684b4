/*
 * Peer options dialog: the shared AsNeighbourDialog given asPeersKind().
 */
#include "componentastopeersdialog.h"

#include "componentastopeers.h"

ComponentAsToPeersDialog::ComponentAsToPeersDialog(QWidget *parent)
    : AsNeighbourDialog(asPeersKind(), parent)
{
}
