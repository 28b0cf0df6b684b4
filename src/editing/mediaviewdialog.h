#pragma once

#include "model/media.h"

#include <QDialog>

// Read-only view of one media: a summary of its fields above its description.
class MediaViewDialog : public QDialog
{
    Q_OBJECT

public:
    MediaViewDialog(const Media &media, QWidget *parent = nullptr);
};
