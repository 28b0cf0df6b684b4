/*
 * Opens the shared VirusTotal lookup dialog with the domain member's texts.
 */
#include "componentdomainvirustotaldialog.h"

#include "componentdomainvirustotal.h"

ComponentDomainVirusTotalDialog::ComponentDomainVirusTotalDialog(QWidget *parent)
    : VirusTotalLookupDialog(domainVirusTotalMember(), parent)
{
}
