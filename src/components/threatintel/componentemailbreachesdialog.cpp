#include "componentemailbreachesdialog.h"

#include "components/componentutils.h"
#include "components/serviceurls.h"
#include "componentemailbreaches.h"
#include "ui/messagebox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {

ComponentOptionsForm breachForm()
{
    ComponentOptionsForm form;
    form.windowTitle = QObject::tr("Have I Been Pwned — Options");
    form.helpText = QObject::tr("Interroge l’API v3 de Have I Been Pwned pour chaque attribut 'email' des nœuds "
                                "sélectionnés.\nUn nœud de type LEAK est créé par breach, et une relation LEAK "
                                "(label = email) relie le nœud source au leak.");
    form.size = QSize(480, 340);
    form.nodeColor = QColor(0xff, 0xeb, 0xee);
    return form;
}

// The configured base URL ("kalvio" > "hibp_base_url"), else the built-in one, with the path.
QString breachUrlTemplate()
{
    QString base = ComponentUtils::hibpBaseUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty())
        base = serviceBaseUrl(Service::HaveIBeenPwned);
    return base + QStringLiteral("/api/v3/breachedaccount/%1");
}

} // namespace

ComponentEmailBreachesDialog::ComponentEmailBreachesDialog(QWidget *parent)
    : ComponentOptionsDialog(breachForm(), parent)
{
    addProviderRow(tr("Fournisseur"), tr("URL (utiliser %1 pour l'adresse e-mail)"), breachUrlTemplate());
    addApiKeyRow(tr("Clé API HaveIBeenPwned"), QStringLiteral("HaveIBeenPwned"), tr("Clé API HIBP (obligatoire)"));
    unverifiedCheck_ = addCheckRow(tr("Inclure les breaches non vérifiés"), QStringLiteral("unverifiedCheck"), false);
    truncateCheck_ = addCheckRow(tr("truncateResponse (true)"), QStringLiteral("truncateCheck"), false);
    // The service refuses a request that does not name its application (breachUserAgent).
    userAgentEdit_ = addLineRow(tr("User-Agent"), QStringLiteral("userAgentEdit"),
                                QString::fromLatin1(kDefaultBreachUserAgent), QString());
    rateSpin_ = addSpinRow(tr("Requêtes par minute"), QStringLiteral("rateSpin"), 1, 10000, 1,
                           ComponentUtils::hibpRequestsPerMinute());
    rateSpin_->setToolTip(tr("Selon l'abonnement de la clé: 10 par minute pour le plus petit."));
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

int ComponentEmailBreachesDialog::requestsPerMinute() const
{
    return rateSpin_->value();
}

QString ComponentEmailBreachesDialog::userAgent() const
{
    return userAgentEdit_->text().trimmed();
}

void ComponentEmailBreachesDialog::accept()
{
    if (apiKey().isEmpty()) {
        showMessageBox(this, QMessageBox::Warning, tr("Clé API manquante"),
                       tr("Merci de renseigner votre clé HaveIBeenPwned."));
        return;
    }
    ComponentOptionsDialog::accept();
}
