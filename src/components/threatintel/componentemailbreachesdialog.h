#pragma once

#include "components/componentoptionsdialog.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

// The options dialog of ComponentEmailBreaches: provider URL (preset from the configuration's
// "hibp_base_url", else the table of base URLs), API key (required, preset from the
// configuration, never written back), unverified breaches, truncated answers, User-Agent
// (Kalvio's own), the key's pace (preset from the configuration) and the colour of new LEAK
// nodes.
class ComponentEmailBreachesDialog : public ComponentOptionsDialog
{
    Q_OBJECT

public:
    explicit ComponentEmailBreachesDialog(QWidget *parent = nullptr);
    ~ComponentEmailBreachesDialog() override;

    bool includeUnverified() const;
    bool truncateResponse() const;
    QString userAgent() const;
    // Requests a minute the key's plan allows ("rateSpin").
    int requestsPerMinute() const;

public slots:
    // Without a key: a warning, and the dialog stays open.
    void accept() override;

private:
    QCheckBox *unverifiedCheck_ = nullptr;
    QCheckBox *truncateCheck_ = nullptr;
    QLineEdit *userAgentEdit_ = nullptr;
    QSpinBox *rateSpin_ = nullptr;
};
