#pragma once

#include "virustotallookupdialog.h"

// The options dialog of ComponentIpVirusTotal.
class ComponentIpVirusTotalDialog : public VirusTotalLookupDialog
{
    Q_OBJECT

public:
    explicit ComponentIpVirusTotalDialog(QWidget *parent = nullptr);
};
