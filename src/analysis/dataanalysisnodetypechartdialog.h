#pragma once

#include "analysis/categorychartdialog.h"

// The types of the nodes, one count per node.
class DataAnalysisNodeTypeChartDialog : public CategoryChartDialog
{
    Q_OBJECT

public:
    // `selectedIds`: the nodes selected on the tab's canvas.
    DataAnalysisNodeTypeChartDialog(Graph *graph, const QList<QString> &selectedIds,
                                    QWidget *parent = nullptr)
        : CategoryChartDialog(CategorySource::NodeTypes, graph, selectedIds, parent)
    {
    }
};
