#pragma once

#include "typevisibilitydialog.h"

// Which relation types the tab's canvas shows.
class EdgeTypesDialog : public TypeVisibilityDialog
{
    Q_OBJECT

public:
    EdgeTypesDialog(Graph *graph, GraphScene *scene, QWidget *parent = nullptr);

protected:
    void setTypeVisible(GraphScene *scene, const QString &type, bool visible) override;
};
