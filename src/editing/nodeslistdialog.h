#pragma once

#include "editing/graphlistdialog.h"

// Non-modal, paged and searchable list of the nodes of one tab. Ticking a row selects, frames
// and flashes the node on the canvas; a double click edits the node; "Supprimer la sélection"
// asks the window to delete the ticked nodes.
class NodesListDialog : public GraphListDialog
{
    Q_OBJECT

public:
    NodesListDialog(Graph *graph, GraphScene *scene, QWidget *parent = nullptr);

    // Lists only these ids (in their order, absent ones dropped); empty: every node.
    void setRestrictIds(const QStringList &ids);
    // Selects (or deselects), frames and flashes the node's item, or its collapsed group's.
    void focusNode(const QString &id, bool select);

signals:
    void requestDeleteNodes(QStringList ids);

protected:
    void collectIds() override;
    bool matches(const QString &id, const QStringMatcher &q, int column) const override;
    void fillRow(int row, int index) override;
    void focusRecord(const QString &id, bool select) override { focusNode(id, select); }
    void requestDelete(const QStringList &ids) override { emit requestDeleteNodes(ids); }
    void editRow(int row) override;

private:
    QStringList restrictIds;
};
