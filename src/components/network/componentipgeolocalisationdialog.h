#pragma once

#include "components/componentoptionsdialog.h"

class QCheckBox;
class QSpinBox;

// The options dialog of ComponentIpGeolocalisation: provider URL template (Service::IpInfo),
// time-out, delay after each request, attributes, overwrite. No creation group.
class ComponentIpGeolocalisationDialog : public ComponentOptionsDialog
{
    Q_OBJECT

public:
    explicit ComponentIpGeolocalisationDialog(QWidget *parent = nullptr);
    ~ComponentIpGeolocalisationDialog() override;

    int delayMs() const;
    bool createAttributes() const;
    bool overwrite() const;

private:
    QSpinBox *delaySpin_ = nullptr;
    QCheckBox *attributesCheck_ = nullptr;
    QCheckBox *overwriteCheck_ = nullptr;
};
