#pragma once

#include "editing/attributelistdialog.h"
#include "model/edge.h"

#include <QMap>
#include <QVariant>

// Modal, paged table of one relation's attributes. Edits apply to the public copy `edge`; OK
// rebuilds its attribute map from the edited list. Never writes into the graph.
class EdgeAttributesDialog : public AttributeListDialog
{
    Q_OBJECT

public:
    EdgeAttributesDialog(const Edge &edge, Graph *graph, QWidget *parent = nullptr);

    Edge edge;

protected:
    QList<Attribute> &attributes() override { return edge.attrs; }
    void onOk() override;

private:
    void syncAttributeMap();

    Graph *graph = nullptr;
    // Map entries that no attribute of the list names (such as "color" or "width" written by
    // other programs): the list cannot edit them, so OK carries them over.
    QMap<QString, QVariant> unlistedMapEntries;
};
