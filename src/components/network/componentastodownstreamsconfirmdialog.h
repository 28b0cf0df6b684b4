/*
 * Declares the downstream per-node confirmation, an AsNeighbourConfirmDialog tied to the
 * downstream kind by its constructor.
 */
#pragma once

#include "asneighbourconfirmdialog.h"

// The per-node confirmation of ComponentAsToDownstreams.
class ComponentAsToDownstreamsConfirmDialog : public AsNeighbourConfirmDialog
{
    Q_OBJECT

public:
    ComponentAsToDownstreamsConfirmDialog(const QString &label, int count, bool allowCreate, QWidget *parent = nullptr);
};
