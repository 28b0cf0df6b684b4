#pragma once

#include "components/componentconfirmdialog.h"

// The per-node confirmation of ComponentAsToCidr: the number of prefixes found, and whether to
// add them as "cidr" attributes and (when the options allow it) as related prefix nodes.
class ComponentAsToCidrConfirmDialog : public ComponentConfirmDialog
{
    Q_OBJECT

public:
    // `name`: the node's label (or its AS text); "AS" stands in the title when it is empty.
    ComponentAsToCidrConfirmDialog(const QString &name, int count, bool allowCreate, QWidget *parent = nullptr);
    ~ComponentAsToCidrConfirmDialog() override;
};
