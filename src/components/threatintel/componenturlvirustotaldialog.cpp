/*
 * Opens the URL VirusTotal lookup options with the URL member's settings.
 */
#include "componenturlvirustotaldialog.h"

#include "componenturlvirustotal.h"

ComponentUrlVirusTotalDialog::ComponentUrlVirusTotalDialog(QWidget *parent)
    : VirusTotalLookupDialog(urlVirusTotalMember(), parent)
{
}
