/*
 * Builds the per-node enrichment confirmation from a form. It shows a rich-text message with the
 * result count, an add-attributes box that starts checked, and a create-nodes box that is shown
 * and checked only when creation is allowed, above OK/Cancel. The caller runs the dialog and then
 * reads both boxes through the getters.
 */
#include "componentconfirmdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

ComponentConfirmDialog::ComponentConfirmDialog(const ComponentConfirmForm &form, const QString &label,
                                               int count, bool allowCreate, QWidget *parent)
    : QDialog(parent)
{
    // The form's emptyLabel stands in for an empty label, so each component picks its own word for
    // the title.
    setWindowTitle(tr("Confirmation – %1").arg(label.isEmpty() ? form.emptyLabel : label));
    auto *layout = new QVBoxLayout(this);

    // The count fills the lowest-numbered placeholder, which is "%1" in the form's message. The
    // text is shown as rich text, so the form may carry markup.
    messageLabel_ = new QLabel(form.message.arg(count), this);
    messageLabel_->setObjectName(QStringLiteral("messageLabel"));
    messageLabel_->setTextFormat(Qt::RichText);
    messageLabel_->setWordWrap(true);
    layout->addWidget(messageLabel_);

    addAttributesCheck_ = new QCheckBox(form.addAttributesText, this);
    addAttributesCheck_->setObjectName(QStringLiteral("addAttributesCheck"));
    addAttributesCheck_->setChecked(true);
    layout->addWidget(addAttributesCheck_);

    createNodesCheck_ = new QCheckBox(form.createNodesText, this);
    createNodesCheck_->setObjectName(QStringLiteral("createNodesCheck"));
    // When creation is not allowed the box is both hidden and unchecked, so createNodes reads
    // false without the caller having to check again.
    createNodesCheck_->setChecked(allowCreate);
    createNodesCheck_->setVisible(allowCreate);
    layout->addWidget(createNodesCheck_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Never below what the form needs at that width: large fonts would squash the fields.
    resize(form.size.width(), qMax(form.size.height(), heightForWidth(form.size.width())));
}

ComponentConfirmDialog::~ComponentConfirmDialog() = default;

bool ComponentConfirmDialog::addAttributes() const
{
    return addAttributesCheck_->isChecked();
}

bool ComponentConfirmDialog::createNodes() const
{
    return createNodesCheck_->isChecked();
}
