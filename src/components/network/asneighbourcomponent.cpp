/*
 * Turns the generic AS node run into the run of one neighbour kind. Options come from the kind's
 * dialog and are kept in options_. Each fetch replaces entries_, which the confirmation count and
 * applyResults then use, so applyResults always works on the entries of the node fetched just
 * before it.
 */
#include "asneighbourcomponent.h"

#include "asneighbourconfirmdialog.h"
#include "asneighbourdialog.h"
#include "ui/dialogseam.h"

AsNeighbourComponent::AsNeighbourComponent(const AsNeighbourKind &kind, QWidget *parentWidget,
                                           Graph *graph, const QStringList &nodeIds, QObject *parent)
    : AsNodeComponent(parentWidget, graph, nodeIds, parent)
    , kind_(kind)
    , texts_{kind.progressTitle, kind.phase, kind.emptyLine, kind.okLine}
{
}

AsNeighbourComponent::~AsNeighbourComponent() = default;

bool AsNeighbourComponent::askOptions(AsNeighbourOptions &options)
{
    const std::unique_ptr<AsNeighbourDialog> dialog = kind_.makeOptionsDialog(parentWidget);
    if (DialogSeam::exec(dialog.get()) != QDialog::Accepted)
        return false;
    options = dialog->options();
    // When the kind does not let the user edit the type, the node type is forced to "AS", whatever
    // the dialog returned.
    if (!kind_.nodeTypeEditable)
        options.nodeType = QStringLiteral("AS");
    return true;
}

bool AsNeighbourComponent::askRunOptions()
{
    return askOptions(options_);
}

const AsNodeRunTexts &AsNeighbourComponent::runTexts() const
{
    return texts_;
}

bool AsNeighbourComponent::fetchResults(ComponentRun &run, const QString &number, int *found, QString *error)
{
    // Cleared first, so a failed fetch cannot leave the previous node's entries to be applied;
    // found counts the entries after their merge by number.
    entries_.clear();
    const bool ok = fetchAsNeighbours(run, kind_, number, options_, &entries_, error);
    *found = int(entries_.size());
    return ok;
}

std::unique_ptr<ComponentConfirmDialog> AsNeighbourComponent::makeConfirmDialog(const QString &label, int count)
{
    // Node creation is offered only when it was enabled in the options.
    return kind_.makeConfirmDialog(label, count, options_.createNodes, parentWidget);
}

void AsNeighbourComponent::applyResults(const QString &nodeId, bool addAttributes, bool createNodes)
{
    // Both look the node up again: nothing is written when it is gone.
    if (addAttributes)
        addNeighbourAttributes(graph, nodeId, entries_, kind_);
    if (createNodes)
        createNeighbourNodes(graph, nodeId, entries_, options_, kind_);
}
