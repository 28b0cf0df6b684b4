#include "virustotallookupdialog.h"

#include "virustotallookup.h"
#include "components/componentutils.h"
#include "components/serviceurls.h"

#include <QSpinBox>

namespace {

ComponentOptionsForm lookupFormOf(const VirusTotalMember &member)
{
    ComponentOptionsForm form;
    form.windowTitle = member.windowTitle;
    form.helpText = member.helpText;
    form.size = QSize(520, member.dialogHeight);
    return form;
}

} // namespace

VirusTotalLookupDialog::VirusTotalLookupDialog(const VirusTotalMember &member, QWidget *parent)
    : ComponentOptionsDialog(lookupFormOf(member), parent)
{
    addProviderRow(tr("Fournisseur (VT v3)"), member.providerPlaceholder, serviceUrl(Service::VirusTotal, member.path));
    addApiKeyRow(tr("Clé API"), QStringLiteral("VirusTotal"), member.keyPlaceholder);
    addTimeoutRow(100, 60000, 5000)->setSingleStep(member.timeoutStep);
    rateSpin_ = addSpinRow(tr("Requêtes par minute"), QStringLiteral("rateSpin"), 1, 10000, 1,
                           ComponentUtils::vtRequestsPerMinute());
    rateSpin_->setToolTip(tr("Une clé publique VirusTotal permet 4 requêtes par minute (500 par jour) ; "
                             "une clé premium davantage."));
}

VirusTotalLookupDialog::~VirusTotalLookupDialog() = default;

int VirusTotalLookupDialog::requestsPerMinute() const
{
    return rateSpin_->value();
}
