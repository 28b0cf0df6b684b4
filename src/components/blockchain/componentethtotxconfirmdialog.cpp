#include "componentethtotxconfirmdialog.h"

#include <QCheckBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

ComponentEthToTxConfirmDialog::ComponentEthToTxConfirmDialog(const QString &label, qint64 count, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Confirmation – %1").arg(label.isEmpty() ? tr("Adresse") : label));
    auto *layout = new QVBoxLayout(this);

    countLabel_ = new QLabel(tr("%1 transaction(s) trouvée(s).").arg(count), this);
    countLabel_->setObjectName(QStringLiteral("countLabel"));
    layout->addWidget(countLabel_);

    auto *form = new QFormLayout;
    countSpin_ = new QSpinBox(this);
    countSpin_->setObjectName(QStringLiteral("countSpin"));
    // Bounded before narrowing: a count beyond 32 bits must not wrap.
    countSpin_->setRange(1, int(qBound(qint64(1), count, qint64(1000))));
    countSpin_->setValue(int(qBound(qint64(1), count, qint64(10))));
    form->addRow(tr("Transactions à afficher :"), countSpin_);
    layout->addLayout(form);

    balanceCheck_ = new QCheckBox(tr("Ajouter/Mettre à jour les attributs de l’adresse (solde)"), this);
    balanceCheck_->setObjectName(QStringLiteral("balanceCheck"));
    balanceCheck_->setChecked(true);
    layout->addWidget(balanceCheck_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        qDebug().noquote() << "[BSC][CONFIRM] OK, tx =" << countSpin_->value() << "balance =" << balanceCheck_->isChecked();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        qDebug().noquote() << "[BSC][CONFIRM] Cancel";
        reject();
    });
    layout->addWidget(buttons);
    resize(520, qMax(220, heightForWidth(520)));
}

ComponentEthToTxConfirmDialog::~ComponentEthToTxConfirmDialog() = default;

bool ComponentEthToTxConfirmDialog::addBalance() const
{
    return balanceCheck_->isChecked();
}

int ComponentEthToTxConfirmDialog::transactionCount() const
{
    return countSpin_->value();
}
