#pragma once

#include "asneighbourdialog.h"

// The options dialog of ComponentAsToPeers.
class ComponentAsToPeersDialog : public AsNeighbourDialog
{
    Q_OBJECT

public:
    explicit ComponentAsToPeersDialog(QWidget *parent = nullptr);
};
