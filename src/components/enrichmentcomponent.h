#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class ComponentRun;
class QWidget;
struct Graph;
struct Node;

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

    // The node loop of a run whose options are known: the selected nodes of `type` (trimmed,
    // case ignored) in selection order; with none, nothing is shown; otherwise a progress
    // window titled `title` and `step` for each node (ComponentRun::forEachNode).
    using RunStep = std::function<void(ComponentRun &run, const Node &node, int position, int total)>;
    void runOverNodes(const QString &type, const QString &title, const RunStep &step);
    // The same for nodes of any of `types`.
    void runOverNodes(const QStringList &types, const QString &title, const RunStep &step);

    QWidget *parentWidget;
    Graph *graph;
    QStringList nodeIds;
};
