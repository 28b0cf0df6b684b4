/*
 * Declares the upstream per-node confirmation, an AsNeighbourConfirmDialog whose constructor
 * supplies the upstream kind.
 */
#pragma once

#include "asneighbourconfirmdialog.h"

// The per-node confirmation of ComponentAsToUpstreams.
class ComponentAsToUpstreamsConfirmDialog : public AsNeighbourConfirmDialog
{
    Q_OBJECT

public:
    ComponentAsToUpstreamsConfirmDialog(const QString &label, int count, bool allowCreate, QWidget *parent = nullptr);
};
