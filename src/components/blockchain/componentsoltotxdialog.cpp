#include "componentsoltotxdialog.h"

#include "components/serviceurls.h"
#include "ui/messagebox.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QUrl>

namespace {

ComponentOptionsForm solForm()
{
    ComponentOptionsForm form;
    form.windowTitle = ComponentSolToTxDialog::tr("Transactions (Sol)");
    const QString host = QUrl(serviceBaseUrl(Service::SolanaRpc)).host();
    form.helpText = ComponentSolToTxDialog::tr("Utilise l'API JSON-RPC de Solana (%1), sans clé.").arg(host)
                    + QLatin1Char('\n')
                    + ComponentSolToTxDialog::tr("Ce point d'accès public est limité (environ 40 appels par 10 s) : pour un "
                                                 "usage soutenu, indiquez l'adresse d'un fournisseur RPC et sa clé.")
                    + QLatin1Char('\n')
                    + ComponentSolToTxDialog::tr(
                        "Les nœuds traités doivent être de type 'ADRESSE SOLANA' (ou variante).");
    form.size = QSize(680, 520);
    form.nodeColor = QColor(QStringLiteral("#a0d7ff"));
    return form;
}

} // namespace

ComponentSolToTxDialog::ComponentSolToTxDialog(QWidget *parent)
    : ComponentOptionsDialog(solForm(), parent)
{
    addProviderRow(tr("URL de base"), QString(), serviceBaseUrl(Service::SolanaRpc));
    // No preset from the configuration: a key kept for another service must not reach this one.
    addApiKeyRow(tr("Clé API (x-api-key, facultative)"), QString(), QString());
    addTimeoutRow(200, 60000, 8000);
    preCountSpin_ = addSpinRow(tr("Pré-compte max (transactions)"), QStringLiteral("preCountSpin"), 1, 2000, 1, 500);
    batchSpin_ = addSpinRow(tr("Transactions par lot (getTransaction)"), QStringLiteral("batchSpin"), 1, 50, 1, 8);
    nodeTypeEdit_ = addLineRow(tr("Type des nœuds de destination"), QStringLiteral("nodeTypeEdit"),
                               QStringLiteral("ADRESSE SOLANA (SOLSCAN)"), QString());
    labelTemplateEdit_ = addLineRow(tr("Label de relation"), QStringLiteral("labelTemplateEdit"),
                                    QStringLiteral("%AMOUNT_SOL • %SIG_SHORT"), QString());
    relationTypeEdit_ = addLineRow(tr("Type de relation"), QStringLiteral("relationTypeEdit"),
                                   QStringLiteral("Txn SOLSCAN"), QString());
    addColorRow(tr("Couleur"), tr("Couleur des nœuds de destination"));
}

ComponentSolToTxDialog::~ComponentSolToTxDialog() = default;

int ComponentSolToTxDialog::preCountMax() const
{
    return preCountSpin_->value();
}

int ComponentSolToTxDialog::batchSize() const
{
    return batchSpin_->value();
}

QString ComponentSolToTxDialog::destinationNodeType() const
{
    return nodeTypeEdit_->text().trimmed();
}

QString ComponentSolToTxDialog::labelTemplate() const
{
    return labelTemplateEdit_->text().trimmed();
}

QString ComponentSolToTxDialog::relationType() const
{
    return relationTypeEdit_->text().trimmed();
}

void ComponentSolToTxDialog::accept()
{
    if (baseUrl().isEmpty()) {
        showMessageBox(this, QMessageBox::Warning, tr("URL de base manquante"),
                       tr("Merci de renseigner l'URL de l'API Sol."));
        return;
    }
    ComponentOptionsDialog::accept();
}
