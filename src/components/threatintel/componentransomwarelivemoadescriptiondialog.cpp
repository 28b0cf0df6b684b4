/*
 * Builds the options dialog of the ransomware-group lookup on the shared options form. The form
 * holds a title and a help text naming the service, and a fixed size. An endpoint row and a
 * time-out row follow, and askOptions reads their values back through providerUrl and timeoutMs.
 */
#include "componentransomwarelivemoadescriptiondialog.h"

#include "componentransomwarelivemoadescription.h"
#include "components/serviceurls.h"

namespace {

ComponentOptionsForm groupForm()
{
    // The label is read once and fills both the title and the help text.
    const QString label = ransomwareServiceLabel();
    ComponentOptionsForm form;
    form.windowTitle = QObject::tr("%1 — Intrusion set / MOA").arg(label);
    form.helpText =
        QObject::tr("Ce composant interroge l'API %1 (v2) pour les groupes de ransomware.\n"
                    "\n"
                    "Les nœuds traités doivent avoir un attribut parmi :\n"
                    "  • \"intrusion set\"\n"
                    "  • \"mode opératoire d'attaque\" (ou variante sans accent)\n"
                    "  • \"MOA\"\n"
                    "\n"
                    "La valeur de cet attribut est le nom du groupe (par ex. \"Akira\", \"CL0P\", etc.).\n"
                    "Pour chaque groupe, le connecteur appelle /group/<group_name> et :\n"
                    "  • Remplit ou complète la description du nœud d'intrusion set.\n"
                    "  • Ajoute un attribut \"MOA\" sur le nœud de type MOA.\n"
                    "  • Ajoute un ou plusieurs attributs \"DLS\" (FQDN de data leak site) dans attrItems.\n")
            .arg(label);
    form.size = QSize(560, 340);
    return form;
}

} // namespace

ComponentRansomwareLiveMoaDescriptionDialog::ComponentRansomwareLiveMoaDescriptionDialog(QWidget *parent)
    : ComponentOptionsDialog(groupForm(), parent)
{
    // The preset endpoint ends in "%1", which groupRequest fills with the lower-cased group name
    // as one encoded segment.
    addProviderRow(tr("Endpoint groupe"), QString(),
                   serviceUrl(Service::RansomwareLive, QStringLiteral("/v2/group/%1")));
    // Time-out from 100 to 60000 ms with a default of 5000, the same default as
    // RansomwareLiveOptions.
    addTimeoutRow(100, 60000, 5000);
}

ComponentRansomwareLiveMoaDescriptionDialog::~ComponentRansomwareLiveMoaDescriptionDialog() = default;
