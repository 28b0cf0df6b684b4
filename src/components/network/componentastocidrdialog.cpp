/*
 * Sets up the AS-to-prefix options dialog: a form with the texts and defaults for node creation,
 * then a provider URL row and a time-out row.
 */
#include "componentastocidrdialog.h"

#include "components/serviceurls.h"

namespace {

ComponentOptionsForm asToCidrForm()
{
    ComponentOptionsForm f;
    f.windowTitle = ComponentAsToCidrDialog::tr("CIDR depuis un AS");
    f.helpText = ComponentAsToCidrDialog::tr(
        "Les nœuds traités doivent avoir le type \"AS\" (casse ignorée) et contenir un attribut \"asn\" (ex. AS13335).\n"
        "Les plages CIDR trouvées seront ajoutées comme attributs 'cidr' au nœud AS.\n"
        "Optionnellement, des nœuds CIDR et des relations pourront être créés.");
    f.size = QSize(520, 380);
    f.createCheckText = ComponentAsToCidrDialog::tr("Créer des nœuds CIDR et les relier");
    // The type and label are the defaults for the created prefix nodes and for their relation from
    // the AS.
    f.nodeType = QStringLiteral("CIDR");
    f.edgeLabel = ComponentAsToCidrDialog::tr("a la plage d'IP");
    f.colorButtonText = ComponentAsToCidrDialog::tr("Couleur du nœud CIDR");
    f.nodeColor = QColor(QStringLiteral("#a0d8ef"));
    return f;
}

} // namespace

ComponentAsToCidrDialog::ComponentAsToCidrDialog(QWidget *parent)
    : ComponentOptionsDialog(asToCidrForm(), parent)
{
    // The default URL already holds "AS" before %1, so the template receives bare digits, as
    // normaliseAsn gives them.
    addProviderRow(tr("Provider"), tr("URL du provider (utiliser %1 pour le numéro ASN, sans 'AS')"),
                   serviceUrl(Service::AsLookup, QStringLiteral("/data/announced-prefixes/data.json?resource=AS%1")));
    addTimeoutRow(100, 20000, 4000);
}

ComponentAsToCidrDialog::~ComponentAsToCidrDialog() = default;
