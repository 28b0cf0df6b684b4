/*
 * The shared base of the component options dialogs. The constructor lays out the help text, an
 * empty request form, the optional creation group and OK/Cancel. The subclass constructor then
 * adds its rows through the add-row helpers; each one records its widget for the matching getter
 * and grows the dialog if it needs more height. A getter whose row was never added reads empty, 0
 * or false. currentColor_ holds the node colour, shown by the creation group's button or by
 * addColorRow's button, and chooseColor changes it. options() gathers all the values at once.
 */
#include "componentoptionsdialog.h"

#include "colorbutton.h"
#include "components/componentutils.h"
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

ComponentOptionsDialog::ComponentOptionsDialog(const ComponentOptionsForm &form, QWidget *parent)
    : QDialog(parent)
    , nodeTypeEditable_(form.nodeTypeEditable)
    , currentColor_(form.nodeColor)
{
    setWindowTitle(form.windowTitle);
    auto *layout = new QVBoxLayout(this);

    auto *help = new QLabel(form.helpText, this);
    help->setObjectName(QStringLiteral("helpLabel"));
    help->setWordWrap(true);
    // The help text sits either inside an "Informations" group or as a bare label; infoGroup_
    // stays null in the second case.
    if (form.helpInGroup) {
        infoGroup_ = new QGroupBox(tr("Informations"), this);
        infoGroup_->setObjectName(QStringLiteral("infoGroup"));
        auto *infoLayout = new QVBoxLayout(infoGroup_);
        infoLayout->addWidget(help);
        layout->addWidget(infoGroup_);
    } else {
        layout->addWidget(help);
    }

    // Filled by the component's own dialog once this constructor is done.
    requestForm_ = new QFormLayout;
    layout->addLayout(requestForm_);

    // Without createCheckText, createCheck_, nodeTypeEdit_, edgeLabelEdit_ and colorButton_ stay
    // null, so createNodes, nodeType and edgeLabel read false and empty.
    if (!form.createCheckText.isEmpty()) {
        creationGroup_ = new QGroupBox(tr("Création automatique"), this);
        creationGroup_->setObjectName(QStringLiteral("creationGroup"));
        auto *creation = new QFormLayout(creationGroup_);
        createCheck_ = new QCheckBox(form.createCheckText, creationGroup_);
        createCheck_->setObjectName(QStringLiteral("createNodesCheck"));
        creation->addRow(QString(), createCheck_);
        nodeTypeEdit_ = new QLineEdit(form.nodeType, creationGroup_);
        nodeTypeEdit_->setObjectName(QStringLiteral("nodeTypeEdit"));
        nodeTypeEdit_->setReadOnly(!form.nodeTypeEditable);
        creation->addRow(tr("Type de nœud"), nodeTypeEdit_);
        edgeLabelEdit_ = new QLineEdit(form.edgeLabel, creationGroup_);
        edgeLabelEdit_->setObjectName(QStringLiteral("edgeLabelEdit"));
        creation->addRow(tr("Label de relation"), edgeLabelEdit_);
        colorButton_ = new QPushButton(form.colorButtonText, creationGroup_);
        colorButton_->setObjectName(QStringLiteral("colorButton"));
        creation->addRow(tr("Couleur"), colorButton_);
        layout->addWidget(creationGroup_);

        connect(colorButton_, &QPushButton::clicked, this, &ComponentOptionsDialog::chooseColor);
        connect(createCheck_, &QCheckBox::toggled, this, &ComponentOptionsDialog::onCreateNodesToggled);
        colorButton_->setStyleSheet(colorButtonStyle(currentColor_));
        // On a fresh box, setChecked(false) emits no toggled, so the explicit call below is what
        // disables the group's fields at the start.
        createCheck_->setChecked(false);
        onCreateNodesToggled(false);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(form.size);
    // The height is fitted again after the form size is applied, in case that size is too short.
    fitHeight();
}

void ComponentOptionsDialog::fitHeight()
{
    // Never below what the form needs at that width: large fonts would squash the fields.
    const int needed = heightForWidth(width());
    // The height only ever grows here; a dialog already tall enough keeps its height.
    if (height() < needed)
        resize(width(), needed);
}

ComponentOptionsDialog::~ComponentOptionsDialog() = default;

QLineEdit *ComponentOptionsDialog::addProviderRow(const QString &label, const QString &placeholder,
                                                  const QString &url)
{
    providerEdit_ = addLineRow(label, QStringLiteral("providerEdit"), url, placeholder);
    providerEdit_->setCursorPosition(0); // the host first: a long template hides it otherwise
    return providerEdit_;
}

QSpinBox *ComponentOptionsDialog::addTimeoutRow(int minimum, int maximum, int value)
{
    // The spin box steps by 100 ms, and its bounds and starting value come from the caller.
    timeoutSpin_ = addSpinRow(tr("Timeout (ms)"), QStringLiteral("timeoutSpin"), minimum, maximum, 100, value);
    return timeoutSpin_;
}

QSpinBox *ComponentOptionsDialog::addSpinRow(const QString &label, const QString &objectName, int minimum,
                                             int maximum, int step, int value)
{
    auto *spin = new QSpinBox(this);
    spin->setObjectName(objectName);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setValue(value);
    requestForm_->addRow(label, spin);
    // The dialog is refitted after each row, so the rows added by a subclass never get squeezed.
    fitHeight();
    return spin;
}

QLineEdit *ComponentOptionsDialog::addLineRow(const QString &label, const QString &objectName,
                                              const QString &text, const QString &placeholder)
{
    auto *edit = new QLineEdit(text, this);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    requestForm_->addRow(label, edit);
    fitHeight();
    return edit;
}

QLineEdit *ComponentOptionsDialog::addApiKeyRow(const QString &label, const QString &service,
                                                 const QString &placeholder)
{
    // The row starts with the key stored for the service; the typed key is read back trimmed
    // through apiKey().
    apiKeyEdit_ = addLineRow(label, QStringLiteral("apiKeyEdit"), ComponentUtils::apiKey(service), placeholder);
    apiKeyEdit_->setEchoMode(QLineEdit::Password);
    return apiKeyEdit_;
}

QCheckBox *ComponentOptionsDialog::addCheckRow(const QString &text, const QString &objectName, bool checked)
{
    auto *check = new QCheckBox(text, this);
    check->setObjectName(objectName);
    check->setChecked(checked);
    requestForm_->addRow(QString(), check);
    fitHeight();
    return check;
}

QPushButton *ComponentOptionsDialog::addColorRow(const QString &label, const QString &text)
{
    Q_ASSERT(!colorButton_); // one colour per dialog: the creation group's or this row's
    colorButton_ = new QPushButton(text, this);
    colorButton_->setObjectName(QStringLiteral("colorButton"));
    // The button shows currentColor_, which is the form's nodeColor unless chooseColor has already
    // changed it.
    colorButton_->setStyleSheet(colorButtonStyle(currentColor_));
    connect(colorButton_, &QPushButton::clicked, this, &ComponentOptionsDialog::chooseColor);
    requestForm_->addRow(label, colorButton_);
    fitHeight();
    return colorButton_;
}

QString ComponentOptionsDialog::providerUrl() const
{
    return providerEdit_ ? providerEdit_->text().trimmed() : QString();
}

int ComponentOptionsDialog::timeoutMs() const
{
    return timeoutSpin_ ? timeoutSpin_->value() : 0;
}

QString ComponentOptionsDialog::apiKey() const
{
    return apiKeyEdit_ ? apiKeyEdit_->text().trimmed() : QString();
}

bool ComponentOptionsDialog::createNodes() const
{
    // This reads false when the form had no creation group.
    return createCheck_ && createCheck_->isChecked();
}

QString ComponentOptionsDialog::nodeType() const
{
    return nodeTypeEdit_ ? nodeTypeEdit_->text().trimmed() : QString();
}

QString ComponentOptionsDialog::edgeLabel() const
{
    return edgeLabelEdit_ ? edgeLabelEdit_->text().trimmed() : QString();
}

ComponentOptions ComponentOptionsDialog::options() const
{
    // The API key is not part of ComponentOptions; it is read separately through apiKey().
    ComponentOptions options;
    options.providerUrl = providerUrl();
    options.timeoutMs = timeoutMs();
    options.createNodes = createNodes();
    options.nodeColor = nodeColor();
    options.nodeType = nodeType();
    options.edgeLabel = edgeLabel();
    return options;
}

void ComponentOptionsDialog::chooseColor()
{
    const QColor chosen = DialogSeam::color(currentColor_, this, tr("Choisir une couleur"));
    // A cancelled colour dialog returns an invalid colour, which leaves the current colour as it
    // is.
    if (!chosen.isValid())
        return;
    currentColor_ = chosen;
    // colorButton_ may be null when the dialog has neither a creation group nor a colour row; the
    // colour is still kept for nodeColor().
    if (colorButton_)
        colorButton_->setStyleSheet(colorButtonStyle(currentColor_));
}

void ComponentOptionsDialog::onCreateNodesToggled(bool on)
{
    if (!creationGroup_)
        return;
    // findChildren searches recursively, so the row labels that QFormLayout created inside the
    // group are greyed out as well.
    const QList<QWidget *> widgets = creationGroup_->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (w != createCheck_)
            w->setEnabled(on);
    }
    // This runs after the loop has enabled everything, so a node type that cannot be edited stays
    // disabled. nodeTypeEdit_ is non-null whenever creationGroup_ is.
    if (!nodeTypeEditable_)
        nodeTypeEdit_->setEnabled(false);
}
