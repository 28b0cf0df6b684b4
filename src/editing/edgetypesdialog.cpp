/*
 * Lists every relation type found in the graph, duplicates included, with the scene's hidden
 * types, and turns a type's visibility on or off on the given scene.
 */
#include "edgetypesdialog.h"

#include "model/graph.h"

EdgeTypesDialog::EdgeTypesDialog(Graph *g, GraphScene *s, QWidget *parent)
    : TypeVisibilityDialog(g, s, parent)
{
    setWindowTitle(tr("Types de relations"));
    QStringList types;
    types.reserve(g->edges.size());
    for (const Edge &e : std::as_const(g->edges))
        types.append(e.type);
    populate(types, s->hiddenEdgeTypes());
}

void EdgeTypesDialog::setTypeVisible(GraphScene *s, const QString &type, bool visible)
{
    s->setEdgeTypeVisible(type, visible);
}
