/*
 * Builds the generic options dialog from a kind's texts and the AS defaults (type "AS", default
 * colour), then adds the provider row, preset to the AS lookup service's base URL followed by the
 * kind's path, and a time-out row.
 */
#include "asneighbourdialog.h"

#include "asneighbours.h"
#include "components/serviceurls.h"

namespace {

ComponentOptionsForm optionsFormOf(const AsNeighbourKind &kind)
{
    ComponentOptionsForm form;
    form.windowTitle = kind.windowTitle;
    form.helpText = kind.helpText;
    form.size = QSize(560, 380);
    form.createCheckText = kind.createCheckText;
    form.nodeType = QStringLiteral("AS");
    form.nodeTypeEditable = kind.nodeTypeEditable;
    form.edgeLabel = kind.defaultEdgeLabel;
    form.colorButtonText = kind.colorButtonText;
    form.nodeColor = defaultAsNodeColor();
    return form;
}

} // namespace

AsNeighbourDialog::AsNeighbourDialog(const AsNeighbourKind &kind, QWidget *parent)
    : ComponentOptionsDialog(optionsFormOf(kind), parent)
{
    // The %1 in the URL is later filled with the AS digits by fillUrlTemplate in
    // fetchAsNeighbours.
    addProviderRow(tr("Provider"), tr("URL du provider (utiliser %1 pour le numéro ASN, sans 'AS')"),
                   serviceUrl(Service::AsLookup, kind.path));
    addTimeoutRow(100, 20000, 4000);
}

AsNeighbourDialog::~AsNeighbourDialog() = default;
