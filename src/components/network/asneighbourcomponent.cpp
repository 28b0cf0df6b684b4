#include "asneighbourcomponent.h"

#include "asneighbourconfirmdialog.h"
#include "asneighbourdialog.h"
#include "asnumber.h"
#include "components/componentrun.h"
#include "ui/dialogseam.h"
#include "model/graph.h"

AsNeighbourComponent::AsNeighbourComponent(const AsNeighbourKind &kind, QWidget *parentWidget,
                                           Graph *graph, const QStringList &nodeIds, QObject *parent)
    : QObject(parent)
    , parentWidget(parentWidget)
    , graph(graph)
    , nodeIds(nodeIds)
    , kind_(kind)
{
}

AsNeighbourComponent::~AsNeighbourComponent() = default;

bool AsNeighbourComponent::askOptions(AsNeighbourOptions &options)
{
    const std::unique_ptr<AsNeighbourDialog> dialog = kind_.makeOptionsDialog(parentWidget);
    if (DialogSeam::exec(dialog.get()) != QDialog::Accepted)
        return false;
    options.providerUrl = dialog->providerUrl();
    options.timeoutMs = dialog->timeoutMs();
    options.createNodes = dialog->createNodes();
    options.nodeColor = dialog->nodeColor();
    options.nodeType = kind_.nodeTypeEditable ? dialog->nodeType() : QStringLiteral("AS");
    options.edgeLabel = dialog->edgeLabel();
    return true;
}

void AsNeighbourComponent::run()
{
    if (!graph)
        return;
    AsNeighbourOptions options;
    if (!askOptions(options))
        return;
    const QStringList eligible = eligibleNodeIds(graph, nodeIds, QStringLiteral("AS"));
    if (eligible.isEmpty())
        return;

    ComponentRun progress(parentWidget, graph, kind_.progressTitle);
    const int total = int(eligible.size());
    int i = 0;
    for (const QString &id : eligible) {
        if (progress.cancelled())
            break;
        ++i;
        const auto node = graph->nodes.constFind(id);
        if (node == graph->nodes.cend())
            continue; // deleted meanwhile: no line, no pause
        const QString asText = asnFromNode(node->attrs);
        if (asText.isEmpty()) {
            progress.log(tr("[SKIP] Aucun attribut ASN sur le nœud %1").arg(id));
            progress.pauseAfterNode();
            continue;
        }
        const QString number = normaliseAsn(asText);
        if (number.isEmpty()) {
            progress.log(tr("[SKIP] ASN invalide pour le nœud %1").arg(id));
            progress.pauseAfterNode();
            continue;
        }
        progress.progress(i, total, kind_.phase, asText);

        QList<AsEntry> entries;
        QString error;
        if (!fetchAsNeighbours(kind_, number, options, &entries, &error)) {
            progress.log(tr("[ERREUR] %1 — %2").arg(asText, error));
        } else if (entries.isEmpty()) {
            progress.log(kind_.emptyLine.arg(asText));
        } else {
            // The node may have gone or changed during the request: its label is read now.
            const auto current = graph->nodes.constFind(id);
            const QString label = current == graph->nodes.cend() || current->label.isEmpty()
                                      ? asText
                                      : current->label;
            const std::unique_ptr<AsNeighbourConfirmDialog> confirm =
                kind_.makeConfirmDialog(label, int(entries.size()), options.createNodes, parentWidget);
            if (DialogSeam::exec(confirm.get()) != QDialog::Accepted) {
                progress.log(tr("[SKIP] %1 — action annulée par l’utilisateur").arg(asText));
            } else {
                // Both look the node up again: nothing is written when it is gone.
                if (confirm->addAttributes())
                    addNeighbourAttributes(graph, id, entries, kind_);
                if (confirm->createNodes())
                    createNeighbourNodes(graph, id, entries, options, kind_);
                progress.log(kind_.okLine.arg(asText, QString::number(entries.size())));
            }
        }
        progress.pauseAfterNode();
    }
}
