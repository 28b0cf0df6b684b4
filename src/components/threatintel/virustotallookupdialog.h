#pragma once

#include "components/componentoptionsdialog.h"

struct VirusTotalMember;

// The options dialog of a VirusTotal lookup, with the texts of its member: provider URL (preset
// from the table of base URLs), API key (preset from the configuration, never written back)
// and time-out. Nothing of it is kept between runs.
class VirusTotalLookupDialog : public ComponentOptionsDialog
{
    Q_OBJECT

public:
    VirusTotalLookupDialog(const VirusTotalMember &member, QWidget *parent = nullptr);
    ~VirusTotalLookupDialog() override;
};
