/*
 * Builds the options dialog of the Solana transactions component on the shared options dialog. A
 * form description sets the title, help text, size and node colour, and rows are added for the
 * endpoint, the key, the time-out, the two counts and the destination node and relation texts. The
 * getters read those rows back, with text trimmed. Accepting is refused while the base URL is
 * empty.
 */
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
    // The help text shows only the host of the default Solana RPC URL, so a path or query in that
    // URL does not appear.
    const QString host = QUrl(serviceBaseUrl(Service::SolanaRpc)).host();
    form.helpText = ComponentSolToTxDialog::tr("Utilise l'API Sol (%1).").arg(host) + QLatin1Char('\n')
                    + ComponentSolToTxDialog::tr("Si vous avez une clé API Sol, renseignez-la pour de meilleurs quotas.")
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
    addProviderRow(tr("Base URL"), QString(), serviceBaseUrl(Service::SolanaRpc));
    // No preset from the configuration: a key kept for another service must not reach this one.
    addApiKeyRow(tr("API key (x-api-key)"), QString(), QString());
    // The 8000 default matches SolToTxOptions::timeoutMs.
    addTimeoutRow(200, 60000, 8000);
    // The 500 here and the 8 in the batch row match the SolToTxOptions defaults. The 2000 cap on
    // the signatures asked for equals the most that the confirmation lets the user draw.
    preCountSpin_ = addSpinRow(tr("Pré-compte max (tx)"), QStringLiteral("preCountSpin"), 1, 2000, 1, 500);
    batchSpin_ = addSpinRow(tr("Batch getTransaction"), QStringLiteral("batchSpin"), 1, 50, 1, 8);
    nodeTypeEdit_ = addLineRow(tr("Type de nœud DEST"), QStringLiteral("nodeTypeEdit"),
                               QStringLiteral("ADRESSE SOLANA (SOLSCAN)"), QString());
    labelTemplateEdit_ = addLineRow(tr("Label de relation"), QStringLiteral("labelTemplateEdit"),
                                    QStringLiteral("%AMOUNT_SOL • %SIG_SHORT"), QString());
    relationTypeEdit_ = addLineRow(tr("Type de relation"), QStringLiteral("relationTypeEdit"),
                                   QStringLiteral("Txn SOLSCAN"), QString());
    addColorRow(tr("Couleur"), tr("Couleur du nœud DEST"));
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

// Trimming means a field holding only spaces reads as empty. No default is put back here.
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
    // Only the base URL is required: an empty key, node type, template or relation type still lets
    // the dialog close.
    if (baseUrl().isEmpty()) {
        showMessageBox(this, QMessageBox::Warning, tr("Base URL manquante"),
                       tr("Merci de renseigner l'URL de l'API Sol."));
        return;
    }
    // The dialog is only accepted once a URL is present, so the caller always gets a non-empty
    // base URL.
    ComponentOptionsDialog::accept();
}
