#include "asneighbourdialog.h"

#include "asneighbours.h"
#include "components/colorbutton.h"
#include "components/serviceurls.h"
#include "ui/dialogseam.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

AsNeighbourDialog::AsNeighbourDialog(const AsNeighbourKind &kind, QWidget *parent)
    : QDialog(parent)
    , kind_(kind)
    , currentColor_(defaultAsNodeColor())
{
    setWindowTitle(kind.windowTitle);
    auto *layout = new QVBoxLayout(this);

    infoGroup_ = new QGroupBox(tr("Informations"), this);
    infoGroup_->setObjectName(QStringLiteral("infoGroup"));
    auto *infoLayout = new QVBoxLayout(infoGroup_);
    auto *help = new QLabel(kind.helpText, infoGroup_);
    help->setObjectName(QStringLiteral("helpLabel"));
    help->setWordWrap(true);
    infoLayout->addWidget(help);
    layout->addWidget(infoGroup_);

    auto *form = new QFormLayout;
    providerEdit_ = new QLineEdit(this);
    providerEdit_->setObjectName(QStringLiteral("providerEdit"));
    providerEdit_->setPlaceholderText(tr("URL du provider (utiliser %1 pour le numéro ASN, sans 'AS')"));
    providerEdit_->setText(serviceUrl(Service::AsLookup, kind.path));
    form->addRow(tr("Provider"), providerEdit_);
    timeoutSpin_ = new QSpinBox(this);
    timeoutSpin_->setObjectName(QStringLiteral("timeoutSpin"));
    timeoutSpin_->setRange(100, 20000);
    timeoutSpin_->setSingleStep(100);
    timeoutSpin_->setValue(4000);
    form->addRow(tr("Timeout (ms)"), timeoutSpin_);
    layout->addLayout(form);

    creationGroup_ = new QGroupBox(tr("Création automatique"), this);
    creationGroup_->setObjectName(QStringLiteral("creationGroup"));
    auto *creation = new QFormLayout(creationGroup_);
    createCheck_ = new QCheckBox(kind.createCheckText, creationGroup_);
    createCheck_->setObjectName(QStringLiteral("createNodesCheck"));
    creation->addRow(QString(), createCheck_);
    nodeTypeEdit_ = new QLineEdit(QStringLiteral("AS"), creationGroup_);
    nodeTypeEdit_->setObjectName(QStringLiteral("nodeTypeEdit"));
    nodeTypeEdit_->setReadOnly(!kind.nodeTypeEditable);
    creation->addRow(tr("Type de nœud"), nodeTypeEdit_);
    edgeLabelEdit_ = new QLineEdit(kind.defaultEdgeLabel, creationGroup_);
    edgeLabelEdit_->setObjectName(QStringLiteral("edgeLabelEdit"));
    creation->addRow(tr("Label de relation"), edgeLabelEdit_);
    colorButton_ = new QPushButton(kind.colorButtonText, creationGroup_);
    colorButton_->setObjectName(QStringLiteral("colorButton"));
    creation->addRow(tr("Couleur"), colorButton_);
    layout->addWidget(creationGroup_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(colorButton_, &QPushButton::clicked, this, &AsNeighbourDialog::chooseColor);
    connect(createCheck_, &QCheckBox::toggled, this, &AsNeighbourDialog::onCreateNodesToggled);
    colorButton_->setStyleSheet(colorButtonStyle(currentColor_));
    createCheck_->setChecked(false);
    onCreateNodesToggled(false);
    // Never below what the form needs at that width: large fonts would squash the fields.
    resize(560, qMax(380, heightForWidth(560)));
}

AsNeighbourDialog::~AsNeighbourDialog() = default;

QString AsNeighbourDialog::providerUrl() const
{
    return providerEdit_->text().trimmed();
}

int AsNeighbourDialog::timeoutMs() const
{
    return timeoutSpin_->value();
}

bool AsNeighbourDialog::createNodes() const
{
    return createCheck_->isChecked();
}

QString AsNeighbourDialog::nodeType() const
{
    return nodeTypeEdit_->text().trimmed();
}

QString AsNeighbourDialog::edgeLabel() const
{
    return edgeLabelEdit_->text().trimmed();
}

void AsNeighbourDialog::chooseColor()
{
    const QColor chosen = DialogSeam::color(currentColor_, this, tr("Choisir une couleur"));
    if (!chosen.isValid())
        return;
    currentColor_ = chosen;
    colorButton_->setStyleSheet(colorButtonStyle(currentColor_));
}

void AsNeighbourDialog::onCreateNodesToggled(bool on)
{
    const QList<QWidget *> widgets = creationGroup_->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (w != createCheck_)
            w->setEnabled(on);
    }
    if (!kind_.nodeTypeEditable)
        nodeTypeEdit_->setEnabled(false);
}
