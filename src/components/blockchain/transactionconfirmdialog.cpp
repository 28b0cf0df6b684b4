/*
 * Builds a transaction confirmation dialog from a form: a label with the number of transactions
 * found, a spin box for how many to draw, and a balance box that starts checked, above OK/Cancel.
 * askTransactionCount runs the dialog and reads both choices only when it is accepted. The
 * constructor is protected, so each component's subclass supplies its own form.
 */
#include "transactionconfirmdialog.h"

#include "components/componentrun.h"
#include "ui/dialogseam.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TransactionConfirmDialog::TransactionConfirmDialog(const TransactionConfirmForm &form, const QString &label,
                                                   qint64 count, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Confirmation – %1").arg(label.isEmpty() ? tr("Adresse") : label));
    auto *layout = new QVBoxLayout(this);

    countLabel_ = new QLabel(form.countText.arg(count), this);
    countLabel_->setObjectName(QStringLiteral("countLabel"));
    layout->addWidget(countLabel_);

    auto *rows = new QFormLayout;
    countSpin_ = new QSpinBox(this);
    countSpin_->setObjectName(QStringLiteral("countSpin"));
    // Bounded before narrowing: a count beyond 32 bits must not wrap.
    countSpin_->setRange(1, int(qBound(qint64(1), count, qint64(form.maximum))));
    // QSpinBox clamps the value into the range set above. With count 4 the range is 1..4 and the
    // value is 4. With count 250 and maximum 5 the 10 is clamped to 5. With count 0 both the range
    // and the value are 1.
    countSpin_->setValue(int(qBound(qint64(1), count, qint64(10))));
    rows->addRow(tr("Afficher (TX) :"), countSpin_);
    layout->addLayout(rows);

    balanceCheck_ = new QCheckBox(form.balanceText, this);
    balanceCheck_->setObjectName(QStringLiteral("balanceCheck"));
    balanceCheck_->setChecked(true);
    layout->addWidget(balanceCheck_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The width is fixed at 520, and the height is 220 or whatever the layout needs at that width,
    // whichever is larger.
    resize(520, qMax(220, heightForWidth(520)));
}

TransactionConfirmDialog::~TransactionConfirmDialog() = default;

bool TransactionConfirmDialog::addBalance() const
{
    return balanceCheck_->isChecked();
}

int TransactionConfirmDialog::transactionCount() const
{
    return countSpin_->value();
}

int askTransactionCount(TransactionConfirmDialog &dialog, bool *balance, ComponentRun *run)
{
    // With a run, the dialog opens beside that run's progress window; otherwise it goes through
    // DialogSeam.
    const int result = run ? run->execAside(&dialog) : DialogSeam::exec(&dialog);
    // The spin box's minimum is 1, so an accepted dialog never returns 0, and 0 can only mean the
    // dialog was refused.
    if (result != QDialog::Accepted)
        return 0;
    if (balance)
        *balance = dialog.addBalance();
    return dialog.transactionCount();
}
