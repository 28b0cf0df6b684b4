/*
 * Drives a run over the selected AS nodes. The run options are read once, then for each node the
 * AS text is taken from its attributes and reduced to digits, the subclass fetches the results,
 * the user confirms, and the subclass applies them. The subclass hooks are called in this order:
 * askRunOptions, runTexts, fetchResults, makeConfirmDialog, applyResults, and the last two only
 * when something was found.
 */
#include "asnodecomponent.h"

#include "asnumber.h"
#include "components/componentconfirmdialog.h"
#include "components/componentrun.h"
#include "model/graph.h"
#include "ui/dialogseam.h"

AsNodeComponent::AsNodeComponent(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                                 QObject *parent)
    : EnrichmentComponent(parentWidget, graph, nodeIds, parent)
{
}

AsNodeComponent::~AsNodeComponent() = default;

void AsNodeComponent::run()
{
    // A cancelled options dialog ends the run before any node is touched.
    if (!graph || !askRunOptions())
        return;
    const AsNodeRunTexts &texts = runTexts();
    runOverNodes(QStringLiteral("AS"), texts.progressTitle,
                 [&](ComponentRun &progress, const Node &node, int position, int total) {
        const QString asText = asnFromNode(node.attrs);
        if (asText.isEmpty()) {
            progress.log(tr("[SKIP] Aucun attribut ASN sur le nœud %1").arg(node.id));
            progress.pauseAfterNode();
            return;
        }
        // Digits only; fetchAsNeighbours relies on this when it puts the number into the URL.
        const QString number = normaliseAsn(asText);
        if (number.isEmpty()) {
            progress.log(tr("[SKIP] ASN invalide pour le nœud %1").arg(node.id));
            progress.pauseAfterNode();
            return;
        }
        progress.progress(position, total, texts.phase, asText);

        int found = 0;
        QString error;
        const bool fetched = fetchResults(progress, number, &found, &error);
        // Checked before the result is used, since a cancelled request can also come back as a
        // failure.
        if (progress.cancelled())
            return; // Cancel ended the request: this node is left as it was, without a line
        if (!fetched) {
            progress.log(tr("[ERREUR] %1 — %2").arg(asText, error));
        } else if (found == 0) {
            progress.log(texts.emptyLine.arg(asText));
        } else {
            // The node may have gone or changed during the request: its label is read now.
            const auto current = graph->nodes.constFind(node.id);
            const QString label = current == graph->nodes.cend() || current->label.isEmpty()
                                      ? asText
                                      : current->label;
            const std::unique_ptr<ComponentConfirmDialog> confirm = makeConfirmDialog(label, found);
            if (DialogSeam::exec(confirm.get()) != QDialog::Accepted)
                progress.log(tr("[SKIP] %1 — action annulée par l’utilisateur").arg(asText));
            else {
                // The id is passed rather than the node, because the writers look the node up
                // again and write nothing when it is gone.
                applyResults(node.id, confirm->addAttributes(), confirm->createNodes());
                progress.log(texts.okLine.arg(asText, QString::number(found)));
            }
        }
        // Every path ends with this pause except the cancelled one.
        progress.pauseAfterNode();
    });
}
