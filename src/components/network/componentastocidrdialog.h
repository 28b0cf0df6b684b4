#pragma once

#include "components/componentoptionsdialog.h"

// The options dialog of ComponentAsToCidr: provider URL ("/asn/%1/prefixes" of the AS lookup
// service), time-out, and the creation of prefix nodes (type "CIDR", "a la plage d'IP").
class ComponentAsToCidrDialog : public ComponentOptionsDialog
{
    Q_OBJECT

public:
    explicit ComponentAsToCidrDialog(QWidget *parent = nullptr);
    ~ComponentAsToCidrDialog() override;
};
