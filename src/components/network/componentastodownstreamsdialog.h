#pragma once

#include "asneighbourdialog.h"

// The options dialog of ComponentAsToDownstreams.
class ComponentAsToDownstreamsDialog : public AsNeighbourDialog
{
    Q_OBJECT

public:
    explicit ComponentAsToDownstreamsDialog(QWidget *parent = nullptr);
};
