/*
 * Lists the types of the graph's nodes for TypeVisibilityDialog, marking the ones the scene hides,
 * and passes each visibility change to the scene's node-type filter.
 */
#include "nodetypesdialog.h"

#include "model/graph.h"

NodeTypesDialog::NodeTypesDialog(Graph *g, GraphScene *s, QWidget *parent)
    : TypeVisibilityDialog(g, s, parent)
{
    setWindowTitle(tr("Types de nœuds"));
    QStringList types;
    types.reserve(g->nodes.size());
    for (const Node &n : std::as_const(g->nodes))
        types.append(n.type);
    populate(types, s->hiddenNodeTypes());
}

void NodeTypesDialog::setTypeVisible(GraphScene *s, const QString &type, bool visible)
{
    s->setNodeTypeVisible(type, visible);
}
