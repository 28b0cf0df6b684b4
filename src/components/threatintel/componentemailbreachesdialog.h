#pragma once

#include "components/componentoptionsdialog.h"

class QCheckBox;
class QLineEdit;

// The options dialog of ComponentEmailBreaches: API key (required, preset from the
// configuration, never written back), unverified breaches, truncated answers, User-Agent
// (Kalvio's own) and the colour of new LEAK nodes.
class ComponentEmailBreachesDialog : public ComponentOptionsDialog
{
    Q_OBJECT

public:
    explicit ComponentEmailBreachesDialog(QWidget *parent = nullptr);
    ~ComponentEmailBreachesDialog() override;

    bool includeUnverified() const;
    bool truncateResponse() const;
    QString userAgent() const;

public slots:
    // Without a key: a warning, and the dialog stays open.
    void accept() override;

private:
    QCheckBox *unverifiedCheck_ = nullptr;
    QCheckBox *truncateCheck_ = nullptr;
    QLineEdit *userAgentEdit_ = nullptr;
};
