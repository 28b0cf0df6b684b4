#pragma once

#include "components/componentoptionsdialog.h"

// The options dialog of ComponentFileVirusTotalDownload: API key (preset from the
// configuration, never written back) and time-out of each request.
class ComponentFileVirusTotalDownloadDialog : public ComponentOptionsDialog
{
    Q_OBJECT

public:
    explicit ComponentFileVirusTotalDownloadDialog(QWidget *parent = nullptr);
    ~ComponentFileVirusTotalDownloadDialog() override;
};
