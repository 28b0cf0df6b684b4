#pragma once

#include "editing/attributelistdialog.h"
#include "model/node.h"

// Modal, paged table of one node's attributes. Edits apply to the public copy `node`, which
// the opener writes back after acceptance. "Créer des nœuds depuis la sélection" turns chosen
// attributes into nodes linked to this one, writing them straight into the graph, emits
// graphChanged when it added anything, and closes the dialog as accepted.
class NodeAttributesDialog : public AttributeListDialog
{
    Q_OBJECT

public:
    NodeAttributesDialog(const Node &node, Graph *graph, QWidget *parent = nullptr);

    // Makes this dialog the one a node item's "Lister les attributs…" runs.
    static void installForNodeItems();

    Node node;

signals:
    void graphChanged();

public slots:
    void onCreateNodesFromSelected();

protected:
    QList<Attribute> &attributes() override { return node.attrs; }

private:
    Graph *graph = nullptr;
    QPushButton *createNodesButton = nullptr;
};
