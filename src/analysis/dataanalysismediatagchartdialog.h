#pragma once

#include "analysis/categorychartdialog.h"

// The tags of the nodes' medias, one count per tag occurrence.
class DataAnalysisMediaTagChartDialog : public CategoryChartDialog
{
    Q_OBJECT

public:
    // `selectedIds`: the nodes selected on the tab's canvas.
    DataAnalysisMediaTagChartDialog(Graph *graph, const QList<QString> &selectedIds,
                                    QWidget *parent = nullptr)
        : CategoryChartDialog(CategorySource::MediaTags, graph, selectedIds, parent)
    {
    }
};
