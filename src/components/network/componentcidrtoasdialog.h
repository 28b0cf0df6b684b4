#pragma once

#include "components/componentoptionsdialog.h"

// The options dialog of ComponentCidrToAs: provider URL ("/prefix/%1" of the AS lookup
// service), time-out, and the creation of AS nodes (type "AS", "appartient à").
class ComponentCidrToAsDialog : public ComponentOptionsDialog
{
    Q_OBJECT

public:
    explicit ComponentCidrToAsDialog(QWidget *parent = nullptr);
    ~ComponentCidrToAsDialog() override;
};
