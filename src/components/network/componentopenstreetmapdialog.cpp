/*
 * Builds the map options dialog as a single form of spin boxes, check boxes and line edits with
 * fixed defaults. The exceptions are the tile server, which starts from defaultTileUrlTemplate,
 * and the contact, which starts from ConfigFile::mapContact. Every widget gets an object name. The
 * getters read the widgets live and trim the text fields. The tint lives in tint_, outside any
 * widget, and only chooseTint changes it.
 */
#include "componentopenstreetmapdialog.h"

#include "osmtiles.h"
#include "model/configfile.h"
#include "ui/dialogseam.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Creates a spin box owned by `parent` and gives it an object name, so each row can be found by
// that name.
template<class Spin>
Spin *namedSpin(QWidget *parent, const char *name)
{
    auto *spin = new Spin(parent);
    spin->setObjectName(QString::fromLatin1(name));
    return spin;
}

} // namespace

ComponentOpenStreetMapDialog::ComponentOpenStreetMapDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("OpenStreetMap — options"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    latitudeSpin_ = namedSpin<QDoubleSpinBox>(this, "latitudeSpin");
    // ±85 keeps the centre within the latitudes that web-map tiles cover.
    latitudeSpin_->setRange(-85.0, 85.0);
    latitudeSpin_->setDecimals(6);
    latitudeSpin_->setValue(48.8566);
    form->addRow(tr("Latitude (centre) :"), latitudeSpin_);

    longitudeSpin_ = namedSpin<QDoubleSpinBox>(this, "longitudeSpin");
    longitudeSpin_->setRange(-180.0, 180.0);
    longitudeSpin_->setDecimals(6);
    longitudeSpin_->setValue(2.3522);
    form->addRow(tr("Longitude (centre) :"), longitudeSpin_);

    zoomSpin_ = namedSpin<QSpinBox>(this, "zoomSpin");
    // Zoom from 1 to 19, 12 by default.
    zoomSpin_->setRange(1, 19);
    zoomSpin_->setValue(12);
    form->addRow(tr("Zoom :"), zoomSpin_);

    tilesWideSpin_ = namedSpin<QSpinBox>(this, "tilesWideSpin");
    // 1 to 16 tiles per side; the default 6×6 block is 36 tiles, fetched one at a time.
    tilesWideSpin_->setRange(1, 16);
    tilesWideSpin_->setValue(6);
    form->addRow(tr("Nb tuiles (largeur) :"), tilesWideSpin_);

    tilesHighSpin_ = namedSpin<QSpinBox>(this, "tilesHighSpin");
    tilesHighSpin_->setRange(1, 16);
    tilesHighSpin_->setValue(6);
    form->addRow(tr("Nb tuiles (hauteur) :"), tilesHighSpin_);

    // "&&" shows a literal ampersand, "N&B", because a single "&" would mark a keyboard mnemonic.
    desaturateCheck_ = new QCheckBox(tr("Désaturer (N&&B)"), this);
    desaturateCheck_->setObjectName(QStringLiteral("desaturateCheck"));
    form->addRow(tr("Désaturer :"), desaturateCheck_);

    auto *tintRow = new QHBoxLayout;
    tintButton_ = new QPushButton(tr("Couleur de teinte…"), this);
    tintButton_->setObjectName(QStringLiteral("tintButton"));
    // "Aucune" stands for an invalid tint_, that is, no tint.
    tintLabel_ = new QLabel(tr("Aucune"), this);
    tintLabel_->setObjectName(QStringLiteral("tintLabel"));
    tintRow->addWidget(tintButton_);
    // Stretch factor 1 gives the label the row's spare width.
    tintRow->addWidget(tintLabel_, 1);
    form->addRow(tr("Teinte :"), tintRow);
    connect(tintButton_, &QPushButton::clicked, this, &ComponentOpenStreetMapDialog::chooseTint);

    opacitySpin_ = namedSpin<QDoubleSpinBox>(this, "opacitySpin");
    opacitySpin_->setRange(0.0, 1.0);
    opacitySpin_->setSingleStep(0.05);
    opacitySpin_->setDecimals(2);
    opacitySpin_->setValue(0.0);
    form->addRow(tr("Opacité teinte (0–1) :"), opacitySpin_);

    placeNodesCheck_ = new QCheckBox(tr("Placer les nœuds géolocalisés"), this);
    placeNodesCheck_->setObjectName(QStringLiteral("placeNodesCheck"));
    // Checked by default.
    placeNodesCheck_->setChecked(true);
    form->addRow(tr("Placer nœuds :"), placeNodesCheck_);

    ignoreAnchoredCheck_ = new QCheckBox(tr("Ignorer les nœuds ancrés"), this);
    ignoreAnchoredCheck_->setObjectName(QStringLiteral("ignoreAnchoredCheck"));
    // Checked by default, so anchored nodes are left in place unless this is cleared.
    ignoreAnchoredCheck_->setChecked(true);
    form->addRow(tr("Ignorer ancrés :"), ignoreAnchoredCheck_);

    // Prefilled, so the analyst can accept the default server without typing.
    tileServerEdit_ = new QLineEdit(defaultTileUrlTemplate(), this);
    tileServerEdit_->setObjectName(QStringLiteral("tileServerEdit"));
    tileServerEdit_->setPlaceholderText(tr("URL des tuiles, avec {z}, {x} et {y}"));
    form->addRow(tr("Serveur de tuiles :"), tileServerEdit_);

    contactEdit_ = new QLineEdit(ConfigFile::mapContact(), this);
    contactEdit_->setObjectName(QStringLiteral("contactEdit"));
    contactEdit_->setPlaceholderText(tr("Votre e-mail ou page web (recommandé par le serveur de tuiles)"));
    // The tooltip says the contact goes with every tile request, which is why it is asked for
    // here.
    contactEdit_->setToolTip(tr("La politique d'usage des tuiles OpenStreetMap recommande un contact joignable : "
                                "il est envoyé avec chaque requête de tuile."));
    // Wide enough to read the whole hint.
    contactEdit_->setMinimumWidth(contactEdit_->fontMetrics().horizontalAdvance(contactEdit_->placeholderText())
                                  + 24);
    form->addRow(tr("Contact :"), contactEdit_);

    userAgentEdit_ = new QLineEdit(this);
    userAgentEdit_->setObjectName(QStringLiteral("userAgentEdit"));
    userAgentEdit_->setPlaceholderText(tr("User-Agent HTTP (optionnel, recommandé)"));
    // The placeholder's pixel width plus 24 px, so the whole hint stays readable.
    userAgentEdit_->setMinimumWidth(userAgentEdit_->fontMetrics().horizontalAdvance(userAgentEdit_->placeholderText())
                                    + 24);
    form->addRow(tr("User-Agent :"), userAgentEdit_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    // OK and Cancel map to accept and reject, which is the result the caller tests after
    // DialogSeam::exec.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

double ComponentOpenStreetMapDialog::latitude() const
{
    return latitudeSpin_->value();
}

double ComponentOpenStreetMapDialog::longitude() const
{
    return longitudeSpin_->value();
}

int ComponentOpenStreetMapDialog::zoom() const
{
    return zoomSpin_->value();
}

int ComponentOpenStreetMapDialog::tilesWide() const
{
    return tilesWideSpin_->value();
}

int ComponentOpenStreetMapDialog::tilesHigh() const
{
    return tilesHighSpin_->value();
}

bool ComponentOpenStreetMapDialog::desaturate() const
{
    return desaturateCheck_->isChecked();
}

double ComponentOpenStreetMapDialog::tintOpacity() const
{
    return opacitySpin_->value();
}

bool ComponentOpenStreetMapDialog::placeNodes() const
{
    return placeNodesCheck_->isChecked();
}

bool ComponentOpenStreetMapDialog::ignoreAnchored() const
{
    return ignoreAnchoredCheck_->isChecked();
}

QString ComponentOpenStreetMapDialog::tileUrlTemplate() const
{
    // Trimmed, so stray spaces never reach tileUrlTemplateProblem or the requests.
    return tileServerEdit_->text().trimmed();
}

QString ComponentOpenStreetMapDialog::contact() const
{
    return contactEdit_->text().trimmed();
}

QString ComponentOpenStreetMapDialog::userAgent() const
{
    // Blank after trimming means the caller builds the default User-Agent from the contact.
    return userAgentEdit_->text().trimmed();
}

void ComponentOpenStreetMapDialog::chooseTint()
{
    // The colour dialog opens on the current tint, or on #55aaff when there is none yet.
    const QColor start = tint_.isValid() ? tint_ : QColor(QStringLiteral("#55aaff"));
    const QColor chosen = DialogSeam::color(start, this, tr("Choisir une teinte"));
    // Cancel returns an invalid colour, which also removes a tint chosen earlier.
    tint_ = chosen.isValid() ? chosen : QColor();
    // Shows the chosen colour as "#rrggbb", or "Aucune" when there is no tint.
    tintLabel_->setText(tint_.isValid() ? tint_.name() : tr("Aucune"));
}
