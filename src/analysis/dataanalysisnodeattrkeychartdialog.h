#pragma once

#include "analysis/categorychartdialog.h"

// The attribute keys of the nodes, one count per attribute.
class DataAnalysisNodeAttrKeyChartDialog : public CategoryChartDialog
{
    Q_OBJECT

public:
    // `selectedIds`: the nodes selected on the tab's canvas.
    DataAnalysisNodeAttrKeyChartDialog(Graph *graph, const QList<QString> &selectedIds,
                                       QWidget *parent = nullptr)
        : CategoryChartDialog(CategorySource::NodeAttributeKeys, graph, selectedIds, parent)
    {
    }
};
