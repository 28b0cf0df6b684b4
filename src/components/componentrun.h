#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class QWidget;
struct Graph;
struct Node;

namespace ComponentUtils {
class ComponentProgressDialog;
}

// True when `text`, trimmed, equals `other` with case ignored: the type test of a component.
bool equalsTrimmed(const QString &text, const QString &other);

// The ids of `ids`, in order, whose node is in `graph` and whose type passes equalsTrimmed
// against `type`; empty for a null graph.
QStringList eligibleNodeIds(const Graph *graph, const QStringList &ids, const QString &type);
// The same for a node of any of `types`.
QStringList eligibleNodeIds(const Graph *graph, const QStringList &ids, const QStringList &types);

// Processes events of every kind for at most 10 ms: the pump of a run between its steps, where
// the user's click on Cancel is delivered.
void pumpRunEvents();

// The progress window of one enrichment run and the steps every component shares around its
// per-node work. Built on the run's stack once the eligible nodes are known: the window (log
// pane, Cancel) is shown, holds `graph` (the main window then refuses to close its tab) and
// events are pumped once; destroying the run accepts (closes) the window and lets the graph go.
// A click on Cancel, Esc or the window's close button only raise the cancelled flag: the run
// reads it before each node and the current node always completes.
class ComponentRun
{
public:
    ComponentRun(QWidget *parent, const Graph *graph, const QString &title);
    ~ComponentRun();
    ComponentRun(const ComponentRun &) = delete;
    ComponentRun &operator=(const ComponentRun &) = delete;

    bool cancelled() const;
    // One line of the log ("[OK] …", "[ERREUR] …"), shown as plain text.
    void log(const QString &line);
    // The status line "phase i/n — detail".
    void progress(int current, int total, const QString &phase, const QString &detail);
    // The end of a node: pumpRunEvents, then the paced pause ComponentUtils::sleepJitter.
    void pauseAfterNode(int ms = 150, int jitter = 3);
    // Runs a modal dialog of the run (a per-node confirmation) through DialogSeam with the
    // progress window hidden and disabled meanwhile, so its Cancel cannot be clicked under the
    // dialog; the window is shown, raised, activated and enabled again afterwards. Returns
    // what exec() returns.
    int execAside(QDialog *dialog);

    // The node loop of a run over `ids` (its eligible nodes), in order: Cancel is read before
    // each node and ends the loop; a node gone from the graph meanwhile is passed over without
    // a line or a pause; `step` gets a copy of every other node (the graph may change under
    // the step's waits), its position from 1 (gone nodes counted) and the number of ids.
    using NodeStep = std::function<void(const Node &node, int position, int total)>;
    void forEachNode(const QStringList &ids, const NodeStep &step);

    ComponentUtils::ComponentProgressDialog *window() const { return window_.get(); }

private:
    const Graph *graph_;
    std::unique_ptr<ComponentUtils::ComponentProgressDialog> window_;
};
