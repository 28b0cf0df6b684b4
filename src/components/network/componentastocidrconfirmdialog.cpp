/*
 * Gives the shared ComponentConfirmDialog the AS-to-prefix texts, title and size; the caller
 * supplies the label, the count and whether creation is offered.
 */
#include "componentastocidrconfirmdialog.h"

namespace {

// Built on each call, so tr() reads the texts in the language current when the dialog opens.
ComponentConfirmForm asToCidrConfirmForm()
{
    return {ComponentAsToCidrConfirmDialog::tr(
                "CIDR trouvés pour ce nœud AS : <b>%1</b>.<br>Souhaitez-vous poursuivre pour ce nœud ?"),
            ComponentAsToCidrConfirmDialog::tr("Ajouter les attributs CIDR au nœud AS"),
            ComponentAsToCidrConfirmDialog::tr("Créer les nœuds CIDR et les relier"), QStringLiteral("AS"),
            QSize(460, 180)};
}

} // namespace

ComponentAsToCidrConfirmDialog::ComponentAsToCidrConfirmDialog(const QString &name, int count, bool allowCreate,
                                                               QWidget *parent)
    : ComponentConfirmDialog(asToCidrConfirmForm(), name, count, allowCreate, parent)
{
}

ComponentAsToCidrConfirmDialog::~ComponentAsToCidrConfirmDialog() = default;
