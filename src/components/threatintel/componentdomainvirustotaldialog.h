#pragma once

#include "virustotallookupdialog.h"

// The options dialog of ComponentDomainVirusTotal.
class ComponentDomainVirusTotalDialog : public VirusTotalLookupDialog
{
    Q_OBJECT

public:
    explicit ComponentDomainVirusTotalDialog(QWidget *parent = nullptr);
};
