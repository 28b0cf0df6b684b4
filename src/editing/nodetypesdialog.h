#pragma once

#include "typevisibilitydialog.h"

// Which node types the tab's canvas shows.
class NodeTypesDialog : public TypeVisibilityDialog
{
    Q_OBJECT

public:
    NodeTypesDialog(Graph *graph, GraphScene *scene, QWidget *parent = nullptr);

protected:
    void setTypeVisible(GraphScene *scene, const QString &type, bool visible) override;
};
