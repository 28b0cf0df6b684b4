/*
 * Builds a form dialog for a time axis and its connectors from the values passed to the
 * constructor. The spin boxes and the style combo keep their own edited values. Only the two
 * colours are written back to the public fields, when DialogSeam::color gives a valid choice, and
 * each such change also repaints its swatch. The caller reads the widgets and fields after
 * acceptance.
 */
#include "timelineeditdialog.h"

#include "ui/dialogseam.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Decimals and range are set before the value because the default range stops at 99.99, so a value
// of 500 set first would be cut to 99.99; the value is then clamped into [min, max].
QDoubleSpinBox *makeDoubleSpin(const QString &name, double min, double max, double value,
                               QWidget *parent)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setObjectName(name);
    spin->setDecimals(1);
    spin->setRange(min, max);
    spin->setValue(value);
    return spin;
}

// An empty fixed-size label whose fill comes only from setSwatchColor's style sheet.
QLabel *makeSwatch(const QString &name, QWidget *parent)
{
    auto *swatch = new QLabel(parent);
    swatch->setObjectName(name);
    swatch->setFixedSize(18, 18);
    swatch->setFrameShape(QFrame::Box);
    return swatch;
}

// A swatch followed by its "Choisir…" button, as one form row.
QWidget *colorRow(QLabel *swatch, QPushButton *button, QWidget *parent)
{
    // Zero margins keep the row aligned with the other fields, and the button's stretch of 1 gives
    // it the width the 18-pixel swatch leaves.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    swatch->setParent(row);
    button->setParent(row);
    layout->addWidget(swatch);
    layout->addWidget(button, 1);
    return row;
}

} // namespace

TimelineEditDialog::TimelineEditDialog(double pixelsPerDay, double linkWidth,
                                       const QColor &linkColor, bool dashed,
                                       const QColor &axisColor, double timelineThickness,
                                       int dayFontSize, QWidget *parent)
    : QDialog(parent)
    , pixelsPerDay(pixelsPerDay)
    , linkWidth(linkWidth)
    , linkColor(linkColor)
    , axisColor(axisColor)
    , dashed(dashed)
{
    setWindowTitle(tr("Editer la timeline"));

    pixelsPerDaySpin = makeDoubleSpin(QStringLiteral("pixelsPerDaySpin"), 1.0, 2000.0, pixelsPerDay, this);
    linkWidthSpin = makeDoubleSpin(QStringLiteral("linkWidthSpin"), 0.1, 20.0, linkWidth, this);

    linkStyleCombo = new QComboBox(this);
    linkStyleCombo->setObjectName(QStringLiteral("linkStyleCombo"));
    linkStyleCombo->addItem(tr("Continu"), int(Qt::SolidLine));
    linkStyleCombo->addItem(tr("Pointillé"), int(Qt::DashLine));
    // Index 1 is the dash item, by the order of the two addItem calls above.
    linkStyleCombo->setCurrentIndex(dashed ? 1 : 0);

    linkColorSwatch = makeSwatch(QStringLiteral("linkColorSwatch"), this);
    linkColorButton = new QPushButton(tr("Choisir…"), this);
    linkColorButton->setObjectName(QStringLiteral("linkColorButton"));
    axisColorSwatch = makeSwatch(QStringLiteral("axisColorSwatch"), this);
    axisColorButton = new QPushButton(tr("Choisir…"), this);
    axisColorButton->setObjectName(QStringLiteral("axisColorButton"));
    setSwatchColor(linkColorSwatch, linkColor);
    setSwatchColor(axisColorSwatch, axisColor);

    // A thickness of 0 or below falls back to 2.0, while a positive one is still clamped, so 50
    // shows as 30.
    thicknessSpin = makeDoubleSpin(QStringLiteral("thicknessSpin"), 0.5, 30.0,
                                   timelineThickness > 0 ? timelineThickness : 2.0, this);
    dayFontSizeSpin = new QSpinBox(this);
    dayFontSizeSpin->setObjectName(QStringLiteral("dayFontSizeSpin"));
    dayFontSizeSpin->setRange(6, 72);
    // A size below 1 falls back to 9, and the others are clamped by the range, so 3 shows as 6 and
    // 100 as 72.
    dayFontSizeSpin->setValue(dayFontSize >= 1 ? dayFontSize : 9);

    // The form gets no parent here; adding it to the dialog's layout below makes the dialog own
    // it.
    auto *form = new QFormLayout;
    form->addRow(tr("Pixels par jour"), pixelsPerDaySpin);
    form->addRow(tr("Épaisseur des liens"), linkWidthSpin);
    form->addRow(tr("Style des liens"), linkStyleCombo);
    form->addRow(tr("Couleur des liens"), colorRow(linkColorSwatch, linkColorButton, this));
    form->addRow(tr("Couleur de l'axe"), colorRow(axisColorSwatch, axisColorButton, this));
    form->addRow(tr("Épaisseur de la timeline"), thicknessSpin);
    form->addRow(tr("Taille de police des jours"), dayFontSizeSpin);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(linkColorButton, &QPushButton::clicked, this, &TimelineEditDialog::pickLinkColor);
    connect(axisColorButton, &QPushButton::clicked, this, &TimelineEditDialog::pickAxisColor);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TimelineEditDialog::setSwatchColor(QLabel *swatch, const QColor &color)
{
    // QColor().name() is "#000000" too, so an invalid colour reads as black in both places.
    const QString name = color.isValid() ? color.name() : QStringLiteral("#000000");
    swatch->setStyleSheet(
        QStringLiteral("background:%1; border:1px solid rgba(0,0,0,0.35);").arg(name));
    // The tooltip shows the upper-case hex name, as "#1A2B3C".
    swatch->setToolTip(color.name().toUpper());
}

void TimelineEditDialog::pickLinkColor()
{
    const QColor chosen = DialogSeam::color(linkColor, this, tr("Couleur des liens"));
    // An invalid result leaves the colour field and its swatch as they were.
    if (!chosen.isValid())
        return;
    linkColor = chosen;
    setSwatchColor(linkColorSwatch, linkColor);
}

void TimelineEditDialog::pickAxisColor()
{
    const QColor chosen = DialogSeam::color(axisColor, this, tr("Couleur de l'axe"));
    // Same rule as for the link colour.
    if (!chosen.isValid())
        return;
    axisColor = chosen;
    setSwatchColor(axisColorSwatch, axisColor);
}
