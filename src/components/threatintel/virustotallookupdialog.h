#pragma once

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QSpinBox;
struct VirusTotalMember;

// The options dialog of a VirusTotal lookup, with the texts of its member: provider URL (preset
// from the table of base URLs), API key (preset from the configuration, never written back)
// and time-out. Nothing of it is kept between runs.
class VirusTotalLookupDialog : public QDialog
{
    Q_OBJECT

public:
    VirusTotalLookupDialog(const VirusTotalMember &member, QWidget *parent = nullptr);
    ~VirusTotalLookupDialog() override;

    // Line edits are read trimmed.
    QString providerUrl() const;
    QString apiKey() const;
    int timeoutMs() const;

private:
    QGroupBox *infoGroup_ = nullptr;
    QLineEdit *providerEdit_ = nullptr;
    QLineEdit *keyEdit_ = nullptr;
    QSpinBox *timeoutSpin_ = nullptr;
};
