#pragma once

#include "components/componentoptionsdialog.h"

// The options dialog of ComponentIpToAs: provider URL template (Service::IpInfo), time-out,
// and the creation of the AS node (type "AS", "appartient à").
class ComponentIpToAsDialog : public ComponentOptionsDialog
{
    Q_OBJECT

public:
    explicit ComponentIpToAsDialog(QWidget *parent = nullptr);
    ~ComponentIpToAsDialog() override;
};
