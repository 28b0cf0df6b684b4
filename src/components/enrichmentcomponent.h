#pragma once

#include <QObject>
#include <QStringList>

class QWidget;
struct Graph;

// What every enrichment component holds for its one run: the parent of its dialogs and
// progress window, the tab's graph (changed in place, never saved) and the selected node ids
// in selection order. Built on its launcher's stack (MainWindow::launchComponent) and
// destroyed when run() returns.
class EnrichmentComponent : public QObject
{
    Q_OBJECT

public:
    ~EnrichmentComponent() override;

    // Options dialog, progress window, one request per eligible node, writes into `graph`.
    // Returns at once for a null graph, and when the options dialog is cancelled.
    virtual void run() = 0;

protected:
    EnrichmentComponent(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent);

    QWidget *parentWidget;
    Graph *graph;
    QStringList nodeIds;
};
