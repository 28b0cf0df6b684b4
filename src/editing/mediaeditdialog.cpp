/*
 * Modal form over a copy of one Media. The constructor fills the fields from media. Changing the
 * file field recomputes the SHA-256 through fileSha256, and the browse button sets the file field
 * through DialogSeam::openFileName. accept builds an edited copy and checks it with
 * mediaTextRefusal; only when nothing is refused does it write the copy to media and close the
 * dialog.
 */
#include "mediaeditdialog.h"

#include "editing/editorhelpers.h"

#include "ui/dialogseam.h"
#include "model/filedigest.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

MediaEditDialog::MediaEditDialog(const Media &m, QWidget *parent)
    : QDialog(parent)
    , media(m)
{
    setWindowTitle(tr("Éditer le média"));
    auto *form = new QFormLayout(this);

    nameEdit = new QLineEdit(media.name, this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    fileEdit = new QLineEdit(media.file, this);
    fileEdit->setObjectName(QStringLiteral("fileEdit"));
    browseButton = new QPushButton(QStringLiteral("…"), this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    descriptionEdit = new QTextEdit(this);
    descriptionEdit->setObjectName(QStringLiteral("descriptionEdit"));
    descriptionEdit->setPlainText(media.description);
    tagsEdit = new QLineEdit(media.tags, this);
    tagsEdit->setObjectName(QStringLiteral("tagsEdit"));
    dateEdit = new QDateTimeEdit(this);
    dateEdit->setObjectName(QStringLiteral("dateEdit"));
    takeWheelOnlyWhenFocused(dateEdit);
    authorEdit = new QLineEdit(media.author, this);
    authorEdit->setObjectName(QStringLiteral("authorEdit"));
    sha256Edit = new QLineEdit(media.sha256, this);
    sha256Edit->setObjectName(QStringLiteral("sha256Edit"));
    // Read-only because the field is derived from the named file, not typed.
    sha256Edit->setReadOnly(true);

    auto *fileRow = new QWidget(this);
    auto *fileLayout = new QHBoxLayout(fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(fileEdit, 1);
    fileLayout->addWidget(browseButton);

    dateEdit->setCalendarPopup(true);
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
    if (media.date && media.date->isValid())
        dateEdit->setDateTime(*media.date);
    // Captured after the stored date is set, so it equals what the field really displays,
    // including the default value of an undated media.
    shownDate = dateEdit->dateTime();

    // Connected after the file field was filled, so opening does not hash the file by itself.
    // After that, each change to the path, whether typed or chosen, hashes the named file again.
    connect(fileEdit, &QLineEdit::textChanged, this, &MediaEditDialog::updateSha256);
    connect(browseButton, &QPushButton::clicked, this, &MediaEditDialog::chooseFile);

    form->addRow(tr("Nom :"), nameEdit);
    form->addRow(tr("Fichier :"), fileRow);
    form->addRow(tr("Description :"), descriptionEdit);
    form->addRow(tr("Tags (#séparés par des espaces) :"), tagsEdit);
    form->addRow(tr("Date :"), dateEdit);
    form->addRow(tr("Auteur :"), authorEdit);
    form->addRow(tr("SHA256 :"), sha256Edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &MediaEditDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MediaEditDialog::reject);

    // A hash that is already stored is kept at opening; only a missing one is computed.
    if (sha256Edit->text().isEmpty())
        updateSha256();
}

void MediaEditDialog::chooseFile()
{
    const QString path = DialogSeam::openFileName(this, tr("Choisir un fichier média"), QString());
    // A cancelled choice leaves the field as it was.
    if (!path.isEmpty())
        fileEdit->setText(path);
}

void MediaEditDialog::updateSha256()
{
    sha256Edit->setText(fileSha256(fileEdit->text()));
}

void MediaEditDialog::accept()
{
    Media edited = media;
    edited.name = nameEdit->text();
    edited.file = fileEdit->text();
    edited.description = descriptionEdit->toPlainText();
    edited.tags = tagsEdit->text();
    // An undated media shows 2000-01-01, and a date shows in local time: the date is read back
    // only when the analyst changed it, so an untouched one stays as it came.
    const QDateTime date = dateEdit->dateTime();
    // If the analyst picked another date, that date is stored, or cleared when it is invalid. If
    // the field was not touched, a valid stored date is kept as it came.
    if (date != shownDate)
        edited.date = date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
    else if (!edited.date || !edited.date->isValid())
        edited.date.reset();
    edited.author = authorEdit->text();
    edited.sha256 = sha256Edit->text();
    // A text the project could not keep keeps the editor open, with everything as entered.
    const QString refusal = mediaTextRefusal(edited);
    if (!refusal.isEmpty()) {
        showTextRefusal(this, refusal);
        // Returning without QDialog::accept keeps the dialog open and leaves media unchanged.
        return;
    }
    // media is written only here, after the check has passed, so a refused or cancelled edit never
    // reaches the opener.
    media = edited;
    QDialog::accept();
}
