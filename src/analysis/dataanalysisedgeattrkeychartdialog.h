#pragma once

#include "analysis/categorychartdialog.h"

// The attribute keys of the relations (Edge::attrs; the map is not read), one count per
// attribute.
class DataAnalysisEdgeAttrKeyChartDialog : public CategoryChartDialog
{
    Q_OBJECT

public:
    // `selectedIds`: the relations selected on the tab's canvas.
    DataAnalysisEdgeAttrKeyChartDialog(Graph *graph, const QList<QString> &selectedIds,
                                       QWidget *parent = nullptr)
        : CategoryChartDialog(CategorySource::EdgeAttributeKeys, graph, selectedIds, parent)
    {
    }
};
