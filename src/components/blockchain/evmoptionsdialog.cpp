/*
 * Builds the options dialog that the EVM components share. The constructor lays out the help group
 * and an empty form. A subclass then adds its rows with the add methods and calls finish, which
 * names the types after the selected chain, follows the chain list, adds OK / Cancel and sizes the
 * dialog. finish uses the chain combo and the node-type and relation-type edits, and apiKey reads
 * the key edit. Those rows must therefore be added first.
 */
#include "evmoptionsdialog.h"

#include "evmchains.h"
#include "components/componentutils.h"
#include "components/colorbutton.h"
#include "ui/dialogseam.h"
#include "ui/messagebox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// chainId_ and symbol_ start from the first chain of the table; finish then sets both from the
// selected row.
EvmOptionsDialog::EvmOptionsDialog(const QString &title, const QStringList &helpLines,
                                   const QString &relationTypeFormat, QWidget *parent)
    : QDialog(parent)
    , relationTypeFormat_(relationTypeFormat)
    , color_(QStringLiteral("#ffd27f"))
    , symbol_(evmChains().first().symbol)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *info = new QGroupBox(tr("Informations"), this);
    info->setObjectName(QStringLiteral("infoGroup"));
    auto *infoLayout = new QVBoxLayout(info);
    auto *help = new QLabel(helpLines.join(QLatin1Char('\n')), info);
    help->setObjectName(QStringLiteral("helpLabel"));
    help->setWordWrap(true);
    infoLayout->addWidget(help);
    layout->addWidget(info);

    // The form has no parent until it is added to the layout, which then owns it; rows appear in
    // the order they are added.
    form_ = new QFormLayout;
    form_->setLabelAlignment(Qt::AlignRight);
    form_->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form_->setHorizontalSpacing(12);
    form_->setVerticalSpacing(8);
    layout->addLayout(form_);
}

EvmOptionsDialog::~EvmOptionsDialog() = default;

void EvmOptionsDialog::addSection(const QString &title)
{
    auto *label = new QLabel(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()), this);
    label->setTextFormat(Qt::RichText);
    // An empty widget fills the field column, so the bold title sits in the label column of its
    // own row.
    form_->addRow(label, new QWidget(this));
}

void EvmOptionsDialog::addChainRow()
{
    chainCombo_ = new QComboBox(this);
    chainCombo_->setObjectName(QStringLiteral("chainCombo"));
    int first = -1;
    const QList<EvmChain> &chains = evmChains();
    for (int i = 0; i < chains.size(); ++i) {
        chainCombo_->addItem(QStringLiteral("%1 (id=%2)").arg(chains[i].name).arg(chains[i].chainId),
                             chains[i].chainId);
        // Looks for chain id 1 instead of assuming row 0; when no row has it, qMax falls back to
        // row 0.
        if (first < 0 && chains[i].chainId == 1)
            first = i;
    }
    // Ethereum Mainnet, whatever chain a component's options start from.
    chainCombo_->setCurrentIndex(qMax(first, 0));
    form_->addRow(tr("Blockchain"), chainCombo_);
}

QLineEdit *EvmOptionsDialog::addLineRow(const QString &label, const QString &text, const char *objectName)
{
    auto *edit = new QLineEdit(text, this);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setCursorPosition(0); // a long template shows its host first
    form_->addRow(label, edit);
    return edit;
}

void EvmOptionsDialog::addKeyRow()
{
    keyEdit_ = addLineRow(tr("API key Etherscan"), ComponentUtils::apiKey(QStringLiteral("Etherscan")), "keyEdit");
    // Password echo keeps the key hidden on screen; apiKey() still reads the plain text.
    keyEdit_->setEchoMode(QLineEdit::Password);
}

QSpinBox *EvmOptionsDialog::addSpinRow(const QString &label, int minimum, int maximum, int value,
                                       const char *objectName)
{
    auto *spin = new QSpinBox(this);
    spin->setObjectName(QString::fromLatin1(objectName));
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    form_->addRow(label, spin);
    return spin;
}

void EvmOptionsDialog::addNodeTypeRow()
{
    // Left empty: finish fills it through onChainChanged.
    nodeTypeEdit_ = addLineRow(tr("Type de nœud DEST"), QString(), "nodeTypeEdit");
}

void EvmOptionsDialog::addRelationTypeRow()
{
    // Left empty here; onChainChanged fills it from relationTypeFormat_.
    relationTypeEdit_ = addLineRow(tr("Type de relation"), QString(), "relationTypeEdit");
}

void EvmOptionsDialog::addColorRow()
{
    colorButton_ = new QPushButton(tr("Couleur du nœud DEST"), this);
    colorButton_->setObjectName(QStringLiteral("colorButton"));
    colorButton_->setStyleSheet(colorButtonStyle(color_));
    connect(colorButton_, &QPushButton::clicked, this, &EvmOptionsDialog::chooseColor);
    form_->addRow(tr("Couleur"), colorButton_);
}

void EvmOptionsDialog::finish(int width, int height)
{
    // Called directly because the index was set in addChainRow before any connection existed;
    // without this call, both types would stay empty.
    onChainChanged(chainCombo_->currentIndex());
    connect(chainCombo_, &QComboBox::currentIndexChanged, this, &EvmOptionsDialog::onChainChanged);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    // OK goes through the overridden accept, which can refuse an empty key.
    connect(buttons, &QDialogButtonBox::accepted, this, &EvmOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout()->addWidget(buttons);
    // Never below what the form needs at that width: large fonts would squash the fields.
    resize(width, qMax(height, heightForWidth(width)));
}

QString EvmOptionsDialog::apiKey() const
{
    return keyEdit_->text().trimmed();
}

QString EvmOptionsDialog::nodeType() const
{
    return nodeTypeEdit_->text().trimmed();
}

QString EvmOptionsDialog::relationType() const
{
    return relationTypeEdit_->text().trimmed();
}

void EvmOptionsDialog::chooseColor()
{
    const QColor chosen = DialogSeam::color(color_, this, tr("Choisir une couleur"));
    // An invalid colour means the chooser was cancelled, so the colour and the button stay as they
    // were.
    if (!chosen.isValid())
        return;
    color_ = chosen;
    colorButton_->setStyleSheet(colorButtonStyle(color_));
}

void EvmOptionsDialog::onChainChanged(int idx)
{
    const QList<EvmChain> &chains = evmChains();
    // An empty or cleared combo box reports -1.
    if (idx < 0 || idx >= chains.size())
        return;
    chainId_ = chains[idx].chainId;
    symbol_ = chains[idx].symbol;
    // Choosing a chain overwrites any type that was typed: Polygon gives "ADRESSE MATIC", and with
    // "Txn %1" it gives "Txn MATIC".
    nodeTypeEdit_->setText(QStringLiteral("ADRESSE %1").arg(symbol_));
    relationTypeEdit_->setText(relationTypeFormat_.arg(symbol_));
}

void EvmOptionsDialog::accept()
{
    // The key is checked trimmed, so spaces alone count as empty.
    if (apiKey().isEmpty()) {
        showMessageBox(this, QMessageBox::Warning, tr("API key manquante"),
                       tr("Merci de renseigner votre clé Etherscan."));
        return;
    }
    QDialog::accept();
}
