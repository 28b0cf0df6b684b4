/*
 * Builds a read-only dialog for one media: a rich-text summary of its file, tags, date, author and
 * hash sits above a scrollable read-only view of its description, and a single OK button accepts
 * it.
 */
#include "mediaviewdialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

MediaViewDialog::MediaViewDialog(const Media &media, QWidget *parent)
    : QDialog(parent)
{
    // A media without a name is titled by the last part of its file path, e.g. "/data/scan.png"
    // gives "scan.png".
    const QString title = media.name.isEmpty() ? QFileInfo(media.file).fileName() : media.name;
    setWindowTitle(tr("Description — %1").arg(title));
    resize(640, 480);
    auto *layout = new QVBoxLayout(this);

    // An absent or invalid date shows the placeholder instead of an ISO string; every value is
    // HTML-escaped because the label renders rich text.
    const QString date = (media.date && media.date->isValid())
                             ? media.date->toString(Qt::ISODate)
                             : tr("(non renseignée)");
    // One pass: a value holding "%1" is shown as it is.
    const QString summary =
        tr("<b>Fichier :</b> %1<br/><b>Tags :</b> %2<br/><b>Date :</b> %3<br/>"
           "<b>Auteur :</b> %4<br/><b>SHA256 :</b> <code>%5</code>")
            .arg(media.file.toHtmlEscaped(), media.tags.toHtmlEscaped(), date.toHtmlEscaped(),
                 media.author.toHtmlEscaped(), media.sha256.toHtmlEscaped());
    auto *summaryLabel = new QLabel(summary, this);
    summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    summaryLabel->setTextFormat(Qt::RichText);
    auto *description = new QTextEdit(this);
    description->setObjectName(QStringLiteral("descriptionView"));
    description->setReadOnly(true);
    description->setPlainText(media.description);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    layout->addWidget(summaryLabel, 0);
    layout->addWidget(description, 1);
    layout->addWidget(buttons);
}
