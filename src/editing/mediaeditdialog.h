#pragma once

#include "model/media.h"

#include <QDateTime>
#include <QDialog>

class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QTextEdit;

// Modal editor of one media record. Works on the public copy `media`, which accept() rewrites;
// the opener reads it after exec() returned Accepted.
class MediaEditDialog : public QDialog
{
    Q_OBJECT

public:
    MediaEditDialog(const Media &media, QWidget *parent = nullptr);

    Media media;

    // Fills the SHA-256 field from the file named in the file field; empty unless the whole
    // file could be read.
    void updateSha256();

public slots:
    void accept() override;

private:
    void chooseFile();

    QLineEdit *nameEdit = nullptr;
    QLineEdit *fileEdit = nullptr;
    QPushButton *browseButton = nullptr;
    QTextEdit *descriptionEdit = nullptr;
    QLineEdit *tagsEdit = nullptr;
    QDateTimeEdit *dateEdit = nullptr;
    // What the date field showed at opening, to tell whether the analyst changed the date.
    QDateTime shownDate;
    QLineEdit *authorEdit = nullptr;
    QLineEdit *sha256Edit = nullptr;
};
