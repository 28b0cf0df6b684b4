/*
 * Builds the options dialog of the IP-to-AS component on the shared options form: a help text, a
 * creation group whose defaults are an "AS" node, a relation labelled "appartient à" and a node
 * colour, then a provider URL template row and a time-out row.
 */
#include "componentiptoasdialog.h"

#include "components/serviceurls.h"

namespace {

// The create-check text, node type, edge label, colour text and colour fill the creation group;
// "AS" is the type that is both matched and written.
ComponentOptionsForm ipToAsForm()
{
    ComponentOptionsForm f;
    f.windowTitle = ComponentIpToAsDialog::tr("Recherche d'AS depuis IP");
    f.helpText = ComponentIpToAsDialog::tr(
        "Les nœuds traités doivent avoir le type \"IP\" (casse ignorée).\n"
        "Le numéro d'AS et son nom seront ajoutés en tant qu'attributs du nœud.\n"
        "Optionnellement, un nœud AS (\"NAME -- AS1234\") et une relation peuvent être créés.");
    f.size = QSize(480, 380);
    f.createCheckText = ComponentIpToAsDialog::tr("Créer un nœud et une relation");
    f.nodeType = QStringLiteral("AS");
    f.edgeLabel = ComponentIpToAsDialog::tr("appartient à");
    f.colorButtonText = ComponentIpToAsDialog::tr("Couleur du nœud AS");
    f.nodeColor = QColor(QStringLiteral("#ffd27f"));
    return f;
}

} // namespace

ComponentIpToAsDialog::ComponentIpToAsDialog(QWidget *parent)
    : ComponentOptionsDialog(ipToAsForm(), parent)
{
    // The default template asks for the fields readIpAsAnswer uses (status, message, as, asname,
    // org), plus query.
    addProviderRow(tr("Provider"), tr("URL du provider (utiliser %1 pour l'IP)"),
                   serviceUrl(Service::IpInfo, QStringLiteral("/json/%1?fields=status,message,as,asname,org,query")));
    addTimeoutRow(100, 15000, 3000);
}

ComponentIpToAsDialog::~ComponentIpToAsDialog() = default;
