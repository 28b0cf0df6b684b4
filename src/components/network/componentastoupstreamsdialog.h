#pragma once

#include "asneighbourdialog.h"

// The options dialog of ComponentAsToUpstreams.
class ComponentAsToUpstreamsDialog : public AsNeighbourDialog
{
    Q_OBJECT

public:
    explicit ComponentAsToUpstreamsDialog(QWidget *parent = nullptr);
};
