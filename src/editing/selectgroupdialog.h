#pragma once

#include "model/graph.h"

#include <QDialog>
#include <QString>

class QButtonGroup;

// Asks for one group node of a graph: one radio button per group, the first one checked.
class SelectGroupDialog : public QDialog
{
    Q_OBJECT

public:
    SelectGroupDialog(const Graph *graph, QWidget *parent = nullptr);

    // The chosen group's id; empty unless OK was pressed with a button checked.
    QString selectedGroupId() const { return chosenId; }

private:
    QButtonGroup *buttonGroup = nullptr;
    QString chosenId;
};
