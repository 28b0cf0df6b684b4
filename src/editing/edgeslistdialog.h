#pragma once

#include "editing/graphlistdialog.h"

#include <QSet>

class QGraphicsItem;

// Non-modal, paged and searchable list of the relations of one tab, each with its two end
// nodes. Ticking a row selects the relation and its ends, flashes the ends and frames both;
// a double click edits the relation; "Supprimer la sélection" asks the window to delete the
// ticked relations.
class EdgesListDialog : public GraphListDialog
{
    Q_OBJECT

public:
    EdgesListDialog(Graph *graph, GraphScene *scene, QWidget *parent = nullptr);

    // Lists only the relations with an end among these node ids; empty: every relation.
    void setRestrictIds(const QStringList &nodeIds);
    void focusEdge(const QString &id, bool select);
    // Selects (or deselects) and flashes the item standing for the node; that item or null.
    QGraphicsItem *focusEndNode(const QString &nodeId, bool select);

signals:
    void requestDeleteEdges(QStringList ids);

protected:
    void collectIds() override;
    bool matches(const QString &id, const QStringMatcher &q, int column) const override;
    void fillRow(int row, int index) override;
    void focusRecord(const QString &id, bool select) override { focusEdge(id, select); }
    void requestDelete(const QStringList &ids) override { emit requestDeleteEdges(ids); }
    void editRow(int row) override;

private:
    QString endLabel(const QString &nodeId) const;

    QSet<QString> restrictNodeIds;
};
