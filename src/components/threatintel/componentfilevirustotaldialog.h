#pragma once

#include "virustotallookupdialog.h"

// The options dialog of ComponentFileVirusTotal.
class ComponentFileVirusTotalDialog : public VirusTotalLookupDialog
{
    Q_OBJECT

public:
    explicit ComponentFileVirusTotalDialog(QWidget *parent = nullptr);
};
