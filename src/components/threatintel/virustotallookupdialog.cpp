/*
 * Builds the options dialog of one VirusTotal lookup from its member's texts and height; the
 * provider row is preset with the service's base URL joined to the member's path.
 */
#include "virustotallookupdialog.h"

#include "virustotallookup.h"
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
    addProviderRow(tr("Provider (VT v3)"), member.providerPlaceholder, serviceUrl(Service::VirusTotal, member.path));
    addApiKeyRow(tr("Clé API"), QStringLiteral("VirusTotal"), member.keyPlaceholder);
    // The time-out accepts 100 to 60000 ms and starts at 5000; only the step changes with the
    // member.
    addTimeoutRow(100, 60000, 5000)->setSingleStep(member.timeoutStep);
}

VirusTotalLookupDialog::~VirusTotalLookupDialog() = default;
