/*
 * Builds a modal form over one MapItem, filled from the item when the dialog opens and written
 * back in one pass by onAccept; Cancel writes nothing. The one exception is the grid colour, which
 * pickGridColor stores in the item as soon as a colour is chosen. The item is held through a
 * QPointer, so every access checks it first and the dialog still works, writing nothing, once the
 * item is gone. The sizes shown at opening are kept so that onAccept can tell an untouched side
 * from a typed one.
 */
#include "mapeditdialog.h"

#include "ui/dialogseam.h"
#include "mapitem.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

QDoubleSpinBox *decimalSpin(const QString &name, double min, double max, double step)
{
    auto *spin = new QDoubleSpinBox;
    spin->setObjectName(name);
    spin->setRange(min, max);
    spin->setSingleStep(step);
    spin->setDecimals(1);
    return spin;
}

} // namespace

// Widgets are created parentless and are adopted by the dialog when the layout is installed on it
// further down.
MapEditDialog::MapEditDialog(MapItem *item, QWidget *parent) : QDialog(parent), item_(item)
{
    setWindowTitle(tr("Éditer l'image d'arrière-plan"));

    idEdit_ = new QLineEdit;
    idEdit_->setObjectName(QStringLiteral("idEdit"));
    idEdit_->setReadOnly(true);
    labelEdit_ = new QLineEdit;
    labelEdit_->setObjectName(QStringLiteral("labelEdit"));
    pathEdit_ = new QLineEdit;
    pathEdit_->setObjectName(QStringLiteral("pathEdit"));
    pathEdit_->setPlaceholderText(tr("Ex: C:/dossier/carte.png"));
    browseButton_ = new QPushButton(tr("Parcourir…"));
    browseButton_->setObjectName(QStringLiteral("browseButton"));
    descriptionEdit_ = new QPlainTextEdit;
    descriptionEdit_->setObjectName(QStringLiteral("descriptionEdit"));
    anchoredCheck_ = new QCheckBox(tr("Ancrer (immobile)"));
    anchoredCheck_->setObjectName(QStringLiteral("anchoredCheck"));
    gridCheck_ = new QCheckBox(tr("Afficher la grille"));
    gridCheck_->setObjectName(QStringLiteral("gridCheck"));
    gridStepSpin_ = new QSpinBox;
    gridStepSpin_->setObjectName(QStringLiteral("gridStepSpin"));
    gridStepSpin_->setRange(2, 1024);
    gridStepSpin_->setSingleStep(2);
    lineWidthSpin_ = decimalSpin(QStringLiteral("lineWidthSpin"), 0.2, 10, 0.2);
    gridColorButton_ = new QPushButton(tr("Choisir la couleur…"));
    gridColorButton_->setObjectName(QStringLiteral("gridColorButton"));
    swatch_ = new QFrame;
    swatch_->setObjectName(QStringLiteral("swatch"));
    swatch_->setFrameShape(QFrame::Box);
    swatch_->setFixedSize(36, 18);
    widthSpin_ = decimalSpin(QStringLiteral("widthSpin"), 1, 100000, 10);
    heightSpin_ = decimalSpin(QStringLiteral("heightSpin"), 1, 100000, 10);
    rotationSpin_ = decimalSpin(QStringLiteral("rotationSpin"), -100000, 100000, 5);
    rotationSpin_->setSuffix(QStringLiteral(" °"));

    // Without an item, the fields keep their spin-box minimums and an empty swatch, and
    // shownWidth_/shownHeight_ stay at zero.
    if (item_) {
        idEdit_->setText(item_->id());
        labelEdit_->setText(item_->label());
        pathEdit_->setText(item_->imagePath());
        descriptionEdit_->setPlainText(item_->description());
        anchoredCheck_->setChecked(item_->anchored());
        gridCheck_->setChecked(item_->gridVisible());
        gridStepSpin_->setValue(item_->gridStep());
        lineWidthSpin_->setValue(item_->gridLineWidth());
        showSwatch(item_->gridColor());
        widthSpin_->setValue(item_->rect().width());
        heightSpin_->setValue(item_->rect().height());
        // Read back from the spin box rather than from the item, so the value is already rounded
        // and clamped to the range exactly as onAccept will later read it; an item width of 0.5 is
        // stored as 1.0 here.
        shownWidth_ = widthSpin_->value();
        shownHeight_ = heightSpin_->value();
        rotationSpin_->setValue(item_->rotation());
    }

    auto *form = new QFormLayout;
    form->addRow(tr("UUID"), idEdit_);
    form->addRow(tr("Label"), labelEdit_);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(tr("Chemin image :")));
    pathRow->addWidget(pathEdit_, 1);
    pathRow->addWidget(browseButton_);
    form->addRow(pathRow);
    form->addRow(tr("Description"), descriptionEdit_);
    form->addRow(anchoredCheck_);
    form->addRow(gridCheck_);
    form->addRow(tr("Taille de la grille (px)"), gridStepSpin_);
    form->addRow(tr("Épaisseur du trait (px)"), lineWidthSpin_);
    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(gridColorButton_);
    colorRow->addWidget(swatch_);
    form->addRow(tr("Couleur de la grille"), colorRow);
    form->addRow(tr("Largeur de l'image (px)"), widthSpin_);
    form->addRow(tr("Hauteur de l'image (px)"), heightSpin_);
    form->addRow(tr("Rotation de l'image (°)"), rotationSpin_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // The step and line-width fields are only editable while the grid box is checked; the colour
    // button stays enabled either way.
    const auto syncGridFields = [this](bool on) {
        gridStepSpin_->setEnabled(on);
        lineWidthSpin_->setEnabled(on);
    };
    // Run once here so the enabled state matches the initial check state, since toggled only fires
    // on later changes.
    syncGridFields(gridCheck_->isChecked());
    connect(gridCheck_, &QCheckBox::toggled, this, syncGridFields);
    connect(browseButton_, &QPushButton::clicked, this, &MapEditDialog::browse);
    connect(gridColorButton_, &QPushButton::clicked, this, &MapEditDialog::pickGridColor);
    connect(buttons, &QDialogButtonBox::accepted, this, &MapEditDialog::onAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void MapEditDialog::showSwatch(const QColor &color)
{
    // HexArgb keeps the alpha channel in the style sheet, so a translucent grid colour shows as
    // translucent in the swatch.
    swatch_->setStyleSheet(QStringLiteral("background:%1;").arg(color.name(QColor::HexArgb)));
}

void MapEditDialog::browse()
{
    // The current path text is passed as the starting place of the file chooser.
    const QString file =
        DialogSeam::openFileName(this, tr("Choisir une image"),
                                 tr("Images (*.png *.jpg *.jpeg *.bmp *.gif)"), pathEdit_->text());
    // An empty result leaves the typed path as it was.
    if (!file.isEmpty())
        pathEdit_->setText(file);
}

void MapEditDialog::pickGridColor()
{
    const QColor initial = item_ ? item_->gridColor() : QColor(QStringLiteral("#55ffff"));
    const QColor chosen = DialogSeam::color(initial, this, tr("Choisir la couleur de la grille"),
                                            QColorDialog::ShowAlphaChannel);
    // An invalid colour leaves both the swatch and the item unchanged.
    if (!chosen.isValid())
        return;
    // With no item, only the swatch changes and the choice is lost when the dialog closes.
    showSwatch(chosen);
    // Applied at once: cancelling the editor afterwards keeps it.
    if (item_)
        item_->setGridColor(chosen);
}

void MapEditDialog::onAccept()
{
    if (item_) {
        item_->setLabel(labelEdit_->text());
        item_->setDescription(descriptionEdit_->toPlainText());
        item_->setAnchored(anchoredCheck_->isChecked());
        item_->setGridVisible(gridCheck_->isChecked());
        item_->setGridStep(gridStepSpin_->value());
        item_->setGridLineWidth(lineWidthSpin_->value());
        // A typed side is raised to the item's minimum; one left as shown keeps its value, so
        // that a narrow image (a proportional resize may take a side below the minimum)
        // keeps its shape when only other fields were edited.
        auto side = [](const QDoubleSpinBox *spin, double shown) {
            // Never below 1 even when the side is left as shown.
            const double value = std::max(spin->value(), 1.0);
            // Example: a side shown as 3.3 and left alone is written as 3.3, even if that is below
            // MapItem::minSize; typing 5 writes the larger of 5 and minSize.
            return spin->value() == shown ? value : std::max(value, MapItem::minSize);
        };
        // restoreSize keeps the top-left corner, so a size change grows or shrinks the image
        // toward the right and bottom.
        item_->restoreSize(QSizeF(side(widthSpin_, shownWidth_), side(heightSpin_, shownHeight_)));
        item_->setRotation(rotationSpin_->value());
        // Leading and trailing spaces of the path are dropped before it is stored.
        item_->setImagePath(pathEdit_->text().trimmed());
    }
    // Called even when the item is gone, so OK always closes the dialog.
    accept();
}
