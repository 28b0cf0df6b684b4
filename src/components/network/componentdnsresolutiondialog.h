#pragma once

#include "components/componentoptionsdialog.h"

class QCheckBox;
class QLineEdit;

// The options dialog of ComponentDnsResolution: name server (preset with the public resolver
// of the table of services), AAAA lookups, time-out, and the creation of address nodes (type
// "IP", "résoud en").
class ComponentDnsResolutionDialog : public ComponentOptionsDialog
{
    Q_OBJECT

public:
    explicit ComponentDnsResolutionDialog(QWidget *parent = nullptr);
    ~ComponentDnsResolutionDialog() override;

    QString server() const; // trimmed
    bool includeIpv6() const;

private:
    QLineEdit *serverEdit_ = nullptr;
    QCheckBox *ipv6Check_ = nullptr;
};
