/*
 * Runs the attribute list of one node and turns chosen attributes into linked nodes. The
 * constructor hands the node's attributes and the graph's known keys to the base list dialog,
 * adding one extra button. onCreateNodesFromSelected finds or creates a node per chosen key/value
 * pair, links this node to it, writes both straight into the graph and then accepts.
 * installForNodeItems registers a runner with NodeItem that executes the dialog modally and
 * reports acceptance, whether the graph changed and the edited node copy.
 */
#include "nodeattributesdialog.h"

#include "canvas/nodeitem.h"
#include "ui/dialogseam.h"
#include "model/recordids.h"

#include <QPushButton>

#include <algorithm>

NodeAttributesDialog::NodeAttributesDialog(const Node &node, Graph *graph, QWidget *parent)
    : AttributeListDialog(parent), node(node), graph(graph)
{
    setWindowTitle(tr("Attributs du nœud — %1").arg(node.label.isEmpty() ? node.id : node.label));
    createNodesButton = new QPushButton(tr("Créer des nœuds depuis la sélection"), this);
    createNodesButton->setObjectName(QStringLiteral("createNodesButton"));
    connect(createNodesButton, &QPushButton::clicked, this,
            &NodeAttributesDialog::onCreateNodesFromSelected);
    init(knownAttributeKeys(node.attrs, graph), {createNodesButton});
}

void NodeAttributesDialog::onCreateNodesFromSelected()
{
    if (!graph || node.id.isEmpty())
        return;
    QList<int> chosen = chosenIndexes();
    if (chosen.isEmpty())
        return;
    // Sorting and dropping duplicate indexes handles each chosen row once, in row order, so the
    // nodes created are placed left to right in attribute order.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    if (!graph->nodes.contains(node.id))
        return;
    // The dialog ends accepted, and its node is then written back whole.
    if (refusesUnstorableText())
        return;

    const QPointF origin = node.pos;
    int created = 0;
    bool changed = false;
    for (int index : std::as_const(chosen)) {
        if (index < 0 || index >= node.attrs.size())
            continue;
        const QString key = node.attrs.at(index).key.trimmed();
        const QString value = node.attrs.at(index).value.trimmed();
        if (key.isEmpty() || value.isEmpty())
            continue;

        // An existing node matches when its type equals the key and its label equals the value,
        // both trimmed and case-insensitive; the first match in the hash's iteration order wins.
        QString targetId;
        for (auto it = graph->nodes.constBegin(); it != graph->nodes.constEnd(); ++it) {
            if (it->type.trimmed().compare(key, Qt::CaseInsensitive) == 0
                && it->label.trimmed().compare(value, Qt::CaseInsensitive) == 0) {
                targetId = it.key();
                break;
            }
        }
        if (targetId.isEmpty()) {
            Node target;
            target.id = newRecordId();
            target.label = value;
            target.type = key;
            ++created;
            // Only created nodes advance the offset: the first sits 80 units right of this node,
            // the second 160, both at its height.
            target.pos = QPointF(origin.x() + 80.0 * created, origin.y());
            graph->nodes.insert(target.id, target);
            targetId = target.id;
            changed = true;
        }

        // No edge is added when this node already links to the target under the same key
        // (case-insensitive), so running the button twice on the same rows adds nothing.
        const bool linked = std::any_of(
            graph->edges.cbegin(), graph->edges.cend(), [&](const Edge &e) {
                return e.src == node.id && e.dst == targetId
                       && e.label.trimmed().compare(key, Qt::CaseInsensitive) == 0;
            });
        if (linked)
            continue;
        Edge link;
        link.id = newRecordId();
        link.src = node.id;
        link.dst = targetId;
        link.label = key;
        link.showLabel = false;
        link.direction = EdgeDirection::None;
        link.color = QColor(QStringLiteral("#55ffff"));
        link.width = 1.8;
        graph->edges.insert(link.id, link);
        changed = true;
    }
    if (changed)
        emit graphChanged();
    accept();
}

void NodeAttributesDialog::installForNodeItems()
{
    NodeItem::setAttributesRunner([](const Node &n, Graph *graph) {
        NodeAttributesDialog dialog(n, graph, nullptr);
        NodeItem::AttributesOutcome outcome;
        // Records edits made by the create button, which the outcome reports apart from acceptance
        // and the node copy.
        connect(&dialog, &NodeAttributesDialog::graphChanged, &dialog,
                [&outcome] { outcome.graphChanged = true; });
        outcome.accepted = DialogSeam::exec(&dialog) == QDialog::Accepted;
        outcome.node = dialog.node;
        return outcome;
    });
}
