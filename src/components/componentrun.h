#pragma once

#include "components/nodeattributes.h"
#include "components/runwrites.h"
#include "net/boundedrequest.h"
#include "net/requestpacer.h"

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

// The ids of `ids`, in order, whose node is in `graph` and whose type passes equalsTrimmed
// against `type`; empty for a null graph.
QStringList eligibleNodeIds(const Graph *graph, const QStringList &ids, const QString &type);
// The same for a node of any of `types`.
QStringList eligibleNodeIds(const Graph *graph, const QStringList &ids, const QStringList &types);

// Processes events of every kind for at most 10 ms: the pump of a run between its steps, where
// the user's click on Cancel is delivered.
void pumpRunEvents();

// What became of the nodes of one run, told by the log lines of each node: a node with an
// "[ERREUR]", "[KO]" or "[AUCUNE RÉPONSE]" line counts as an error, else one with "[SKIP]" as
// ignored, else one with "[OK]" as enriched, else one with "[INFO]" or "[WARN]" alone as
// without result (or logged with logWithoutResult).
struct RunOutcome
{
    int enriched = 0;
    int errors = 0;
    int skipped = 0;
    int withoutResult = 0;
    // Nodes left when Cancel stopped the run.
    int notProcessed = 0;
    bool cancelled = false;
    // What the counts alone do not tell, said after them (the causes of the DNS failures).
    QString detail;

    // Something the user must read: an error, a skip or a cancel.
    bool needsAttention() const { return errors > 0 || skipped > 0 || cancelled; }
    // "3 nœud(s) enrichi(s), 2 erreur(s), 1 ignoré(s)", then ", 1 sans résultat" and
    // ", annulé: 4 non traité(s)" when they apply.
    QString summary() const;
};

// The progress window of one enrichment run and the steps every component shares around its
// per-node work. Built on the run's stack once the eligible nodes are known: the window (log
// pane, Cancel) is shown, holds `graph` (the main window then refuses to close its tab) and
// events are pumped once. A click on Cancel raises the cancelled flag and ends a pause at
// once: the run reads the flag before each node and the current node always completes. Esc and
// the window's close button only hide the window; the run goes on, and closing its tab or the
// main window still cancels it. Destroying the run makes the records it wrote whole (a service's
// half of a surrogate pair as U+FFFD, as the project keeps it: makeTextsWhole): the nodes it ran
// over and what it wrote through the helpers of graphindex.h (RunWrites). It lets the graph
// go and closes the window after a run that went well; after an error, a skip or a cancel the
// window stays with its log, the summary and a "Fermer" button.
class ComponentRun
{
public:
    ComponentRun(QWidget *parent, Graph *graph, const QString &title);
    ~ComponentRun();
    ComponentRun(const ComponentRun &) = delete;
    ComponentRun &operator=(const ComponentRun &) = delete;

    bool cancelled() const;
    // One line of the log ("[OK] …", "[ERREUR] …"), shown as plain text.
    void log(const QString &line);
    // A line that tells of a node left without result whatever its tag (the "[OK]" of a
    // service that found nothing): the node counts as without result unless another of its
    // lines says more.
    void logWithoutResult(const QString &line);
    // The status line "phase i/n — detail".
    void progress(int current, int total, const QString &phase, const QString &detail);
    // The end of a node: pumpRunEvents, then pause().
    void pauseAfterNode(int ms = 150, int jitter = 3);
    // A paced pause (Pacing, its scale and recorder) spent with events processed; ends at
    // once on Cancel, and is not taken at all once the run is cancelled. False when cancelled.
    bool pause(int ms, int jitter = 0);
    // A request that Cancel ends at once (BoundedReply::cancelled): for a long transfer.
    BoundedReply sendCancellable(const BoundedRequest &request);
    // A request at the pace of `pacer`: waits until the pacer lets it go, sends it (Cancel ends
    // the transfer at once) and reads the reply's limit signals. When the service answers
    // HTTP 429, the wait it asks for is logged and waited, and the request goes again, at most
    // `retries` times; the last 429 is returned. After Cancel nothing is sent: the reply is
    // `cancelled`.
    BoundedReply sendPaced(const BoundedRequest &request, RequestPacer &pacer, int retries = 3);
    // What a reply's body says of the service's limit: `waitMs` -1 for no limit answer, else the
    // wait it asks for (0: the pacer's fallback); `said` is the service's text, quoted in the log.
    struct LimitAnswer
    {
        int waitMs = -1;
        QString said;
    };
    using LimitReader = std::function<LimitAnswer(const BoundedReply &reply)>;
    // sendPaced for a service that may answer its limit in a body that reads as a success:
    // `readLimit` reads every reply (the returned one last); on a limit answer the wait is noted
    // in `pacer`, logged with the quoted text (logLimitWait) and the request goes again, at most
    // `retries` times, never after Cancel. The last reply is returned as it came.
    BoundedReply sendPacedReadingLimits(const BoundedRequest &request, RequestPacer &pacer,
                                        const LimitReader &readLimit, int retries = 3);
    // Logs that a service's limit answer holds the run: "[INFO] Limite de requêtes du service
    // atteinte (<cause>): nouvel essai dans N s", N the wait `pacer` now asks before the next
    // request (its pace included).
    void logLimitWait(const QString &cause, const RequestPacer &pacer);
    // The same wait alone: until `pacer` lets the next request go (looked at again after the
    // pause, which never ends before the pacer's time). False when cancelled. A wait of a second
    // or more shows on the status line meanwhile, counting down ("En attente du service 2/5 —
    // prochaine requête dans 15 s", the node's `position` and `total`, else those of the last
    // progress line), and the line shown before comes back after it: a service's published
    // pace can hold a run a minute between two requests.
    bool waitForPace(const RequestPacer &pacer, int position = 0, int total = 0);
    // Runs a modal dialog of the run (a per-node confirmation) through DialogSeam with the
    // progress window hidden and disabled meanwhile, so its Cancel cannot be clicked under the
    // dialog; the window is shown, raised, activated and enabled again afterwards. Returns
    // what exec() returns.
    int execAside(QDialog *dialog);

    // The node loop of a run over `ids` (its eligible nodes), in order: Cancel is read before
    // each node and ends the loop; a node gone from the graph meanwhile is passed over without
    // a line or a pause; `step` gets a copy of every other node (the graph may change under
    // the step's waits), its position from 1 (gone nodes counted) and the number of ids. A node
    // that Cancel stopped before it logged a line counts as not processed.
    using NodeStep = std::function<void(const Node &node, int position, int total)>;
    void forEachNode(const QStringList &ids, const NodeStep &step);

    ComponentUtils::ComponentProgressDialog *window() const { return window_.get(); }
    // The tally so far (complete once forEachNode has returned).
    RunOutcome outcome() const;
    // Said after the counts of the summary (RunOutcome::detail).
    void setSummaryDetail(const QString &detail) { outcome_.detail = detail; }

    // The tally of the last run that ended in this process (none before any), as its window's
    // summary says it; cleared by takeLastOutcome. For tests.
    static bool takeLastOutcome(RunOutcome *outcome);

private:
    enum class NodeState { None, Info, Ok, Skipped, Error };
    void note(const QString &line);
    void tally();
    // pause(), with `tick` called every 200 ms meanwhile.
    bool pause(int ms, int jitter, const std::function<void()> &tick);

    Graph *graph_;
    // What the run writes, made whole at its end.
    RunWrites writes_;
    std::unique_ptr<ComponentUtils::ComponentProgressDialog> window_;
    RunOutcome outcome_;
    NodeState node_ = NodeState::None;
    // Of the last progress line.
    int position_ = 0;
    int total_ = 0;
};
