#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
struct Graph;

namespace ComponentUtils {

// Non-modal progress window of a component run. The run and the window share the GUI thread:
// the window's own updates only repaint it (no user input is delivered), and a click on Cancel
// only raises `cancelled`, which the run polls between items.
class ComponentProgressDialog : public QDialog
{
    Q_OBJECT

public:
    ComponentProgressDialog(const QString &title, bool withLog, bool withCancel,
                            QWidget *parent = nullptr);
    ~ComponentProgressDialog() override;

    void setStatus(const QString &text);
    // Nothing at all without a log pane.
    void appendLog(const QString &line);
    // Status line "phase current/total — detail" (see progressText).
    void setProgress(int current, int total, const QString &phase, const QString &detail);

    // The status line that setProgress shows.
    static QString progressText(int current, int total, const QString &phase, const QString &detail);

    // Receives every line appended to the log pane of any progress window, as shown: how a
    // test reads the log of a run whose window is gone. An empty function removes it.
    using LogRecorder = std::function<void(const QString &line)>;
    static void setLogRecorder(LogRecorder recorder);

    // Marks the run as holding `graph` (null: holds none) until this window is destroyed, so
    // the main window refuses to close the tab whose graph the run is still writing into.
    void holdGraph(const Graph *graph);
    const Graph *heldGraph() const { return heldGraph_; }
    // True while some progress window holds `graph`.
    static bool isGraphHeld(const Graph *graph);
    // True while some progress window holds a graph.
    static bool anyGraphHeld();
    // Presses Cancel on every window holding `graph` (on every holding window for null): how
    // the main window stops the runs before it closes their tab or itself.
    static void cancelHolders(const Graph *graph = nullptr);

    // The end of a run that the user must read: lets the graph go, stops the busy bar, shows
    // `summary` as the status and puts a "Fermer" button in place of Cancel. The window then
    // lives on by itself and is deleted when closed.
    void keepOpenWithSummary(const QString &summary);

    QLabel *statusLabel = nullptr;
    QTextEdit *logView = nullptr;
    QPushButton *cancelButton = nullptr;
    QProgressBar *busyBar = nullptr;
    // Set by Cancel and never reset; the run decides when to stop.
    bool cancelled = false;

signals:
    // Emitted by every click on Cancel, so a wait of the run ends at once.
    void cancelRequested();

public slots:
    void onCancel();
    // Esc and the title bar's close button hide the window as any dialog's do; the run goes
    // on (Cancel is the only stop). Once the run has ended, the window is deleted as well.
    void reject() override;

private:
    const Graph *heldGraph_ = nullptr;
    bool logHasLines_ = false;
    bool finished_ = false;
};

} // namespace ComponentUtils
