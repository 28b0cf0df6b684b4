#pragma once

#include "virustotallookupdialog.h"

// The options dialog of ComponentUrlVirusTotal.
class ComponentUrlVirusTotalDialog : public VirusTotalLookupDialog
{
    Q_OBJECT

public:
    explicit ComponentUrlVirusTotalDialog(QWidget *parent = nullptr);
};
