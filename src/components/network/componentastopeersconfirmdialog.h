/*
 * Declares the peer per-node confirmation, an AsNeighbourConfirmDialog whose constructor supplies
 * the peer kind.
 */
#pragma once

#include "asneighbourconfirmdialog.h"

// The per-node confirmation of ComponentAsToPeers.
class ComponentAsToPeersConfirmDialog : public AsNeighbourConfirmDialog
{
    Q_OBJECT

public:
    ComponentAsToPeersConfirmDialog(const QString &label, int count, bool allowCreate, QWidget *parent = nullptr);
};
