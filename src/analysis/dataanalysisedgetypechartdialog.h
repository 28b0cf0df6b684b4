#pragma once

#include "analysis/categorychartdialog.h"

// The types of the relations, one count per relation.
class DataAnalysisEdgeTypeChartDialog : public CategoryChartDialog
{
    Q_OBJECT

public:
    // `selectedIds`: the relations selected on the tab's canvas.
    DataAnalysisEdgeTypeChartDialog(Graph *graph, const QList<QString> &selectedIds,
                                    QWidget *parent = nullptr)
        : CategoryChartDialog(CategorySource::EdgeTypes, graph, selectedIds, parent)
    {
    }
};
