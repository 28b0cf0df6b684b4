/*
 * Opens the IP VirusTotal lookup options with the IP member's settings.
 */
#include "componentipvirustotaldialog.h"

#include "componentipvirustotal.h"

ComponentIpVirusTotalDialog::ComponentIpVirusTotalDialog(QWidget *parent)
    : VirusTotalLookupDialog(ipVirusTotalMember(), parent)
{
}
