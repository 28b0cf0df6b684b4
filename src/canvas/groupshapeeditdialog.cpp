/*
 * Builds a modal form for one shape's values: id, label, fill and outline colours, outline width,
 * and a rich-text description with its own formatting bar. Values go in through setValues and come
 * back through the getters; nothing here touches a shape. The fill and pen colours are kept in
 * members and changed only by a valid pick. The other values are read straight from their widgets.
 * Each formatting control builds a QTextCharFormat holding just its one property and hands it to
 * applyCharFormat, which merges it into the description.
 */
#include "groupshapeeditdialog.h"

#include "regularfiledocument.h"
#include "ui/dialogseam.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Puts the caption to the left of the field. A stretch of 1 lets text fields take the row's spare
// width, while 0 keeps buttons and the spin box at their natural size. The row and its label get
// their parent only when the caller adds the row to a layout.
QHBoxLayout *captionRow(const QString &caption, QWidget *field, int fieldStretch)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(caption));
    row->addWidget(field, fieldStretch);
    return row;
}

// Checkable, so its toggled signal carries the new state; the toggle slots read isChecked to
// choose the format they merge.
QToolButton *formatButton(const QString &text, const QString &toolTip, const QString &name)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(toolTip);
    button->setCheckable(true);
    return button;
}

// The description's editor: its pictures come only from regular files, as on the shape.
class DescriptionEdit : public QTextEdit
{
public:
    QVariant loadResource(int type, const QUrl &name) override
    {
        return RegularFileDocument::resourceFor(type, name);
    }
};

} // namespace

GroupShapeEditDialog::GroupShapeEditDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Propriétés de la forme"));

    // Shows a dash until setValues supplies the id.
    idLabel_ = new QLabel(QStringLiteral("-"));
    idLabel_->setObjectName(QStringLiteral("idLabel"));
    // A project's id, shown as written.
    idLabel_->setTextFormat(Qt::PlainText);
    labelEdit_ = new QLineEdit;
    labelEdit_->setObjectName(QStringLiteral("labelEdit"));
    fillButton_ = new QPushButton(tr("Choisir…"));
    fillButton_->setObjectName(QStringLiteral("fillButton"));
    penButton_ = new QPushButton(tr("Choisir…"));
    penButton_->setObjectName(QStringLiteral("penButton"));
    widthSpin_ = new QSpinBox;
    widthSpin_->setObjectName(QStringLiteral("widthSpin"));
    // Outline widths are whole numbers from 1 to 20; penWidth reads them back from here.
    widthSpin_->setRange(1, 20);
    widthSpin_->setValue(2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(captionRow(tr("ID:"), idLabel_, 1));
    layout->addLayout(captionRow(tr("Label:"), labelEdit_, 1));
    layout->addLayout(captionRow(tr("Couleur (remplissage):"), fillButton_, 0));
    layout->addLayout(captionRow(tr("Couleur du trait:"), penButton_, 0));
    layout->addLayout(captionRow(tr("Épaisseur du trait:"), widthSpin_, 0));

    auto *descBox = new QGroupBox(tr("Description (texte dans la forme)"));
    descBox->setObjectName(QStringLiteral("descriptionBox"));
    auto *descLayout = new QVBoxLayout(descBox);
    auto *bar = new QHBoxLayout;
    fontCombo_ = new QFontComboBox;
    fontCombo_->setObjectName(QStringLiteral("fontCombo"));
    sizeCombo_ = new QComboBox;
    sizeCombo_->setObjectName(QStringLiteral("sizeCombo"));
    // Point sizes offered for the description; onFontSizeChanged turns the chosen text back into
    // an integer.
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 32})
        sizeCombo_->addItem(QString::number(size));
    boldButton_ = formatButton(QStringLiteral("B"), tr("Gras"), QStringLiteral("boldButton"));
    italicButton_ = formatButton(QStringLiteral("I"), tr("Italique"), QStringLiteral("italicButton"));
    underlineButton_ =
        formatButton(QStringLiteral("U"), tr("Souligné"), QStringLiteral("underlineButton"));
    textColorButton_ = new QToolButton;
    textColorButton_->setObjectName(QStringLiteral("textColorButton"));
    textColorButton_->setText(tr("Couleur…"));
    bar->addWidget(fontCombo_);
    bar->addWidget(sizeCombo_);
    bar->addSpacing(8);
    bar->addWidget(boldButton_);
    bar->addWidget(italicButton_);
    bar->addWidget(underlineButton_);
    bar->addSpacing(8);
    bar->addWidget(textColorButton_);
    bar->addStretch();
    descLayout->addLayout(bar);
    descEdit_ = new DescriptionEdit;
    descEdit_->setObjectName(QStringLiteral("descEdit"));
    descEdit_->setAcceptRichText(true);
    descEdit_->setPlaceholderText(tr("Saisis ici un texte riche ; sélectionne un mot/une phrase "
                                     "pour changer la taille, le style ou la couleur."));
    descLayout->addWidget(descEdit_, 1);
    layout->addWidget(descBox, 1);

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(tr("OK"));
    ok->setObjectName(QStringLiteral("okButton"));
    auto *cancel = new QPushButton(tr("Annuler"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The connections come after every widget is built and filled, so populating the size list
    // does not merge a format into the empty description.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(fillButton_, &QPushButton::clicked, this, &GroupShapeEditDialog::pickFill);
    connect(penButton_, &QPushButton::clicked, this, &GroupShapeEditDialog::pickPen);
    connect(boldButton_, &QToolButton::toggled, this, &GroupShapeEditDialog::toggleBold);
    connect(italicButton_, &QToolButton::toggled, this, &GroupShapeEditDialog::toggleItalic);
    connect(underlineButton_, &QToolButton::toggled, this,
            &GroupShapeEditDialog::toggleUnderline);
    connect(textColorButton_, &QToolButton::clicked, this, &GroupShapeEditDialog::pickTextColor);
    connect(fontCombo_, &QFontComboBox::currentTextChanged, this,
            &GroupShapeEditDialog::onFontFamilyChanged);
    connect(sizeCombo_, &QComboBox::currentTextChanged, this,
            &GroupShapeEditDialog::onFontSizeChanged);
}

// Shows the stored colour, alpha included, as lowercase #AARRGGBB; opaque red gives "Choisir…
// (#ffff0000)".
QString GroupShapeEditDialog::colorButtonText(const QColor &c)
{
    return tr("Choisir… (%1)").arg(c.name(QColor::HexArgb));
}

// Loads one shape's values into the form; the colours go to members because the buttons can only
// show them as text.
void GroupShapeEditDialog::setValues(const QString &idText, const QString &label,
                                     const QColor &fill, const QColor &pen, double width,
                                     const QString &html)
{
    idLabel_->setText(idText);
    labelEdit_->setText(label);
    fillColor_ = fill;
    penColor_ = pen;
    // Half away from zero; the spin box keeps the result within its range.
    widthSpin_->setValue(static_cast<int>(std::lround(width)));
    fillButton_->setText(colorButtonText(fillColor_));
    penButton_->setText(colorButtonText(penColor_));
    // Blank or whitespace-only HTML empties the editor instead of loading it, so "  " clears the
    // description.
    if (!html.trimmed().isEmpty())
        descEdit_->setHtml(html);
    else
        descEdit_->clear();
}

QString GroupShapeEditDialog::label() const
{
    return labelEdit_->text();
}

double GroupShapeEditDialog::penWidth() const
{
    // Always a whole number, so a width of 1.4 given to setValues comes back as 1.
    return widthSpin_->value();
}

QString GroupShapeEditDialog::descriptionHtml() const
{
    // The editor's full HTML document with head and style, so even an empty description does not
    // come back as an empty string.
    return descEdit_->toHtml();
}

// With no selection, the word under the cursor takes the format. Merging changes only the
// properties set in `format`, so bold leaves size and colour as they were.
void GroupShapeEditDialog::applyCharFormat(const QTextCharFormat &format)
{
    if (!descEdit_)
        return;
    QTextCursor cursor = descEdit_->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    // Text typed next takes the format too.
    descEdit_->mergeCurrentCharFormat(format);
}

void GroupShapeEditDialog::toggleBold()
{
    QTextCharFormat format;
    // 700 and 400 are the bold and normal weights.
    format.setFontWeight(boldButton_->isChecked() ? 700 : 400);
    applyCharFormat(format);
}

void GroupShapeEditDialog::toggleItalic()
{
    QTextCharFormat format;
    format.setFontItalic(italicButton_->isChecked());
    applyCharFormat(format);
}

void GroupShapeEditDialog::toggleUnderline()
{
    QTextCharFormat format;
    format.setUnderlineStyle(underlineButton_->isChecked() ? QTextCharFormat::SingleUnderline
                                                           : QTextCharFormat::NoUnderline);
    applyCharFormat(format);
}

void GroupShapeEditDialog::onFontFamilyChanged(const QString &fam)
{
    QTextCharFormat format;
    // The chosen family first, then fallbacks for systems where it is not installed.
    format.setFontFamilies(QStringList{fam, QStringLiteral("Arial"), QStringLiteral("sans-serif")});
    applyCharFormat(format);
}

void GroupShapeEditDialog::onFontSizeChanged(const QString &pt)
{
    bool ok = false;
    // Text that is not a base-10 integer leaves the description unchanged.
    const int size = pt.toInt(&ok, 10);
    if (!ok)
        return;
    QTextCharFormat format;
    format.setFontPointSize(size);
    applyCharFormat(format);
}

void GroupShapeEditDialog::pickTextColor()
{
    // Starts from white each time; an invalid colour is taken as no choice and leaves the text as
    // it is.
    const QColor c = DialogSeam::color(Qt::white, this, tr("Couleur du texte"));
    if (!c.isValid())
        return;
    QTextCharFormat format;
    format.setForeground(QBrush(c));
    applyCharFormat(format);
}

void GroupShapeEditDialog::pickFill()
{
    // Asked with the alpha-channel option; an invalid colour keeps the previous fill and button
    // text.
    const QColor c = DialogSeam::color(fillColor_, this, tr("Couleur de remplissage"),
                                         QColorDialog::ShowAlphaChannel);
    if (!c.isValid())
        return;
    fillColor_ = c;
    fillButton_->setText(colorButtonText(fillColor_));
}

void GroupShapeEditDialog::pickPen()
{
    // Same as pickFill, without the alpha-channel option.
    const QColor c = DialogSeam::color(penColor_, this, tr("Couleur du trait"));
    if (!c.isValid())
        return;
    penColor_ = c;
    penButton_->setText(colorButtonText(penColor_));
}
