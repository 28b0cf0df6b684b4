/*
 * Options dialog of the file lookup, built wholly from the shared file member.
 */
#include "componentfilevirustotaldialog.h"

#include "componentfilevirustotal.h"

ComponentFileVirusTotalDialog::ComponentFileVirusTotalDialog(QWidget *parent)
    : VirusTotalLookupDialog(fileVirusTotalMember(), parent)
{
}
