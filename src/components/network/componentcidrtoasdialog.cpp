/*
 * Describes the options dialog of the CIDR-to-AS component: its texts, size, default AS node type,
 * relation label and colour, then a provider URL row and a time-out row.
 */
#include "componentcidrtoasdialog.h"

#include "components/serviceurls.h"

namespace {

ComponentOptionsForm cidrToAsForm()
{
    ComponentOptionsForm f;
    f.windowTitle = ComponentCidrToAsDialog::tr("AS depuis un CIDR");
    f.helpText = ComponentCidrToAsDialog::tr(
        "Les nœuds traités doivent avoir le type \"CIDR\" (casse ignorée).\n"
        "Le CIDR est lu depuis l'attribut 'cidr' s'il existe, sinon depuis le label du nœud.\n"
        "Les champs récupérés (asn, asn_name, asn_org) seront ajoutés en attributs.\n"
        "Optionnellement, des nœuds AS et des relations pourront être créés.");
    f.size = QSize(520, 380);
    f.createCheckText = ComponentCidrToAsDialog::tr("Créer des nœuds AS et les relier");
    // The type given to created AS nodes, and the one asKey uses to match existing nodes.
    f.nodeType = QStringLiteral("AS");
    f.edgeLabel = ComponentCidrToAsDialog::tr("appartient à");
    f.colorButtonText = ComponentCidrToAsDialog::tr("Couleur du nœud AS");
    f.nodeColor = QColor(QStringLiteral("#ffd166"));
    return f;
}

} // namespace

ComponentCidrToAsDialog::ComponentCidrToAsDialog(QWidget *parent)
    : ComponentOptionsDialog(cidrToAsForm(), parent)
{
    // The default URL adds a path to the AS lookup service's base, with "%1" where
    // prefixRequestUrl places the prefix.
    addProviderRow(tr("Provider"), tr("URL du provider (utiliser %1 pour le CIDR)"),
                   serviceUrl(Service::AsLookup, QStringLiteral("/data/prefix-overview/data.json?resource=%1")));
    // The time-out row; its value comes back as options.timeoutMs and bounds each GET in
    // fetchAsns.
    addTimeoutRow(100, 20000, 4000);
}

ComponentCidrToAsDialog::~ComponentCidrToAsDialog() = default;
