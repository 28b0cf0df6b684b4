/*
 * Builds the Have I Been Pwned options dialog on the shared options dialog. breachForm gives the
 * texts, the size and the default colour of new LEAK nodes. The constructor adds the key, the two
 * check boxes, the User-Agent and the colour rows. The accessors read the widgets back after exec.
 * accept keeps the dialog open while the key is empty.
 */
#include "componentemailbreachesdialog.h"

#include "componentemailbreaches.h"
#include "ui/messagebox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

namespace {

ComponentOptionsForm breachForm()
{
    ComponentOptionsForm form;
    form.windowTitle = QObject::tr("Have I Been Pwned — Options");
    form.helpText = QObject::tr("Interroge l’API v3 de Have I Been Pwned pour chaque attribut 'email' des nœuds "
                                "sélectionnés.\nUn nœud de type LEAK est créé par breach, et une relation LEAK "
                                "(label = email) relie le nœud source au leak.");
    form.helpInGroup = false;
    form.size = QSize(480, 340);
    // The same colour as EmailBreachesOptions' default leakColor.
    form.nodeColor = QColor(0xff, 0xeb, 0xee);
    return form;
}

} // namespace

ComponentEmailBreachesDialog::ComponentEmailBreachesDialog(QWidget *parent)
    : ComponentOptionsDialog(breachForm(), parent)
{
    QFormLayout *form = requestForm();
    form->setLabelAlignment(Qt::AlignRight);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    addApiKeyRow(tr("API key HaveIBeenPwned"), QStringLiteral("HaveIBeenPwned"), tr("Clé API HIBP (obligatoire)"));
    // Both boxes start unchecked, matching the options' false defaults, and are read through
    // includeUnverified and truncateResponse.
    unverifiedCheck_ = addCheckRow(tr("Inclure les breaches non vérifiés"), QStringLiteral("unverifiedCheck"), false);
    truncateCheck_ = addCheckRow(tr("truncateResponse (true)"), QStringLiteral("truncateCheck"), false);
    // The service refuses a request that does not name its application (breachUserAgent).
    userAgentEdit_ = addLineRow(tr("User-Agent"), QStringLiteral("userAgentEdit"),
                                QString::fromLatin1(kDefaultBreachUserAgent), QString());
    addColorRow(tr("Couleur"), tr("Couleur des nœuds LEAK"));
}

ComponentEmailBreachesDialog::~ComponentEmailBreachesDialog() = default;

bool ComponentEmailBreachesDialog::includeUnverified() const
{
    return unverifiedCheck_->isChecked();
}

bool ComponentEmailBreachesDialog::truncateResponse() const
{
    return truncateCheck_->isChecked();
}

QString ComponentEmailBreachesDialog::userAgent() const
{
    // Trimmed, so a field of spaces alone gives an empty User-Agent.
    return userAgentEdit_->text().trimmed();
}

void ComponentEmailBreachesDialog::accept()
{
    // Returning without the base accept keeps the dialog open, so run never starts without a key.
    if (apiKey().isEmpty()) {
        showMessageBox(this, QMessageBox::Warning, tr("API key manquante"),
                       tr("Merci de renseigner votre clé HaveIBeenPwned."));
        return;
    }
    ComponentOptionsDialog::accept();
}
