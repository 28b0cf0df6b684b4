#pragma once

#include "components/componentoptionsdialog.h"

// The options dialog of ComponentRansomwareLiveMoaDescription: the group endpoint (preset from
// the table of base URLs) and the time-out.
class ComponentRansomwareLiveMoaDescriptionDialog : public ComponentOptionsDialog
{
    Q_OBJECT

public:
    explicit ComponentRansomwareLiveMoaDescriptionDialog(QWidget *parent = nullptr);
    ~ComponentRansomwareLiveMoaDescriptionDialog() override;
};
