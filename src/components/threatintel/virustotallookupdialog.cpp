#include "virustotallookupdialog.h"

#include "virustotallookup.h"
#include "app/componentutils.h"
#include "components/serviceurls.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

VirusTotalLookupDialog::VirusTotalLookupDialog(const VirusTotalMember &member, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(member.windowTitle);
    auto *layout = new QVBoxLayout(this);

    infoGroup_ = new QGroupBox(tr("Informations"), this);
    infoGroup_->setObjectName(QStringLiteral("infoGroup"));
    auto *infoLayout = new QVBoxLayout(infoGroup_);
    auto *help = new QLabel(member.helpText, infoGroup_);
    help->setObjectName(QStringLiteral("helpLabel"));
    help->setWordWrap(true);
    infoLayout->addWidget(help);
    layout->addWidget(infoGroup_);

    auto *form = new QFormLayout;
    providerEdit_ = new QLineEdit(serviceUrl(Service::VirusTotal, member.path), this);
    providerEdit_->setObjectName(QStringLiteral("providerEdit"));
    providerEdit_->setPlaceholderText(member.providerPlaceholder);
    form->addRow(tr("Provider (VT v3)"), providerEdit_);
    keyEdit_ = new QLineEdit(ComponentUtils::apiKey(QStringLiteral("VirusTotal")), this);
    keyEdit_->setObjectName(QStringLiteral("apiKeyEdit"));
    keyEdit_->setEchoMode(QLineEdit::Password);
    keyEdit_->setPlaceholderText(member.keyPlaceholder);
    form->addRow(tr("Clé API"), keyEdit_);
    timeoutSpin_ = new QSpinBox(this);
    timeoutSpin_->setObjectName(QStringLiteral("timeoutSpin"));
    timeoutSpin_->setRange(100, 60000);
    timeoutSpin_->setSingleStep(member.timeoutStep);
    timeoutSpin_->setValue(5000);
    form->addRow(tr("Timeout (ms)"), timeoutSpin_);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Never below what the form needs at that width: large fonts would squash the fields.
    resize(520, qMax(member.dialogHeight, heightForWidth(520)));
}

VirusTotalLookupDialog::~VirusTotalLookupDialog() = default;

QString VirusTotalLookupDialog::providerUrl() const
{
    return providerEdit_->text().trimmed();
}

QString VirusTotalLookupDialog::apiKey() const
{
    return keyEdit_->text().trimmed();
}

int VirusTotalLookupDialog::timeoutMs() const
{
    return timeoutSpin_->value();
}
