/*
 * Runs the shared per-node loop of an enrichment component around a progress window it owns. The
 * constructor shows the window and holds the graph. forEachNode calls each step and classifies the
 * node by the tags of its logged lines (note, then tally). The destructor makes written texts
 * whole, stores the outcome in a process-wide slot, and either closes the window or hands it off.
 * Every wait and request spins a nested event loop on the GUI thread wired to the window's
 * cancelRequested, and the cancelled flag lives only in the window, so it is read again after each
 * wait.
 */
#include "componentrun.h"

#include "components/componentprogressdialog.h"
#include "components/componentutils.h"
#include "model/graph.h"
#include "model/graphoperations.h"
#include "ui/dialogseam.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <optional>

QStringList eligibleNodeIds(const Graph *graph, const QStringList &ids, const QString &type)
{
    return eligibleNodeIds(graph, ids, QStringList{type});
}

QStringList eligibleNodeIds(const Graph *graph, const QStringList &ids, const QStringList &types)
{
    QStringList eligible;
    if (!graph)
        return eligible;
    // Each id is checked on its own, so an id listed twice is returned twice, and an id absent
    // from the graph is dropped.
    for (const QString &id : ids) {
        const auto it = graph->nodes.constFind(id);
        if (it == graph->nodes.cend())
            continue;
        for (const QString &type : types) {
            if (equalsTrimmed(it->type, type)) {
                eligible.append(id);
                // The break keeps an id whose type matches several entries of `types` from being
                // appended more than once.
                break;
            }
        }
    }
    return eligible;
}

void pumpRunEvents()
{
    // The 10 ms cap bounds how long a step is kept from its work; events left over wait for the
    // next pump.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

namespace {

// How often the line of a wait is brought up to date.
constexpr int kCountdownTickMs = 200;

std::optional<RunOutcome> &lastRunOutcome()
{
    // One slot for the whole process: each run's destructor overwrites it, so only the latest
    // finished run is kept until takeLastOutcome clears it.
    static std::optional<RunOutcome> last;
    return last;
}

QString componentRunTr(const char *text)
{
    return QCoreApplication::translate("ComponentRun", text);
}

} // namespace

QString RunOutcome::summary() const
{
    // The first three counts are always shown, even at zero. Example: 3 enriched, 2 errors, 1
    // skipped, cancelled with 4 not processed and no detail gives "3 nœud(s) enrichi(s), 2
    // erreur(s), 1 ignoré(s), annulé: 4 non traité(s)".
    QStringList parts{componentRunTr("%1 nœud(s) enrichi(s)").arg(enriched), componentRunTr("%1 erreur(s)").arg(errors),
                      componentRunTr("%1 ignoré(s)").arg(skipped)};
    if (withoutResult > 0)
        parts.append(componentRunTr("%1 sans résultat").arg(withoutResult));
    QString text = parts.join(QStringLiteral(", "));
    if (cancelled)
        text += componentRunTr(", annulé: %1 non traité(s)").arg(notProcessed);
    if (!detail.isEmpty())
        text += QStringLiteral(" — ") + detail;
    return text;
}

ComponentRun::ComponentRun(QWidget *parent, Graph *graph, const QString &title)
    : graph_(graph)
    , writes_(graph)
    , window_(std::make_unique<ComponentUtils::ComponentProgressDialog>(title, true, true, parent))
{
    window_->setObjectName(QStringLiteral("componentProgress"));
    window_->holdGraph(graph);
    window_->show();
    // The graph is held before the first pump, so an event delivered there cannot close the tab
    // under the run.
    pumpRunEvents();
}

ComponentRun::~ComponentRun()
{
    // Whatever the run wrote, its records as the project will hold them: two results that differ
    // only in half a surrogate pair are one.
    if (graph_)
        makeTextsWhole(*graph_, writes_.nodes(), writes_.edges());
    // The cancel flag is only in the window, so it is copied into the outcome here before the
    // outcome is stored and judged.
    outcome_.cancelled = window_->cancelled;
    lastRunOutcome() = outcome_;
    if (!outcome_.needsAttention()) {
        // Destroying the window through window_ afterwards also ends its hold on the graph.
        window_->accept();
        return;
    }
    window_->keepOpenWithSummary(outcome_.summary());
    // From here the unique_ptr no longer deletes the window; keepOpenWithSummary has made it
    // delete itself on close.
    window_.release(); // deletes itself once closed
}

RunOutcome ComponentRun::outcome() const
{
    RunOutcome outcome = outcome_;
    outcome.cancelled = window_->cancelled;
    return outcome;
}

bool ComponentRun::takeLastOutcome(RunOutcome *outcome)
{
    // With no stored outcome, `*outcome` is left untouched.
    if (!lastRunOutcome())
        return false;
    *outcome = *lastRunOutcome();
    lastRunOutcome().reset();
    return true;
}

void ComponentRun::note(const QString &line)
{
    // A node keeps the highest state any of its lines reached, in the enum's order None < Info <
    // Ok < Skipped < Error. "[INFO]" then "[OK]" gives Ok, and "[OK]" then "[ERREUR]" gives Error.
    // Untagged lines change nothing, and tags match case-sensitively at the start only.
    NodeState state = NodeState::None;
    if (line.startsWith(QLatin1String("[ERREUR]")) || line.startsWith(QLatin1String("[KO]"))
        || line.startsWith(QStringLiteral("[AUCUNE RÉPONSE]")))
        state = NodeState::Error;
    else if (line.startsWith(QLatin1String("[SKIP]")))
        state = NodeState::Skipped;
    else if (line.startsWith(QLatin1String("[OK]")))
        state = NodeState::Ok;
    else if (line.startsWith(QLatin1String("[INFO]")) || line.startsWith(QLatin1String("[WARN]")))
        state = NodeState::Info;
    if (int(state) > int(node_))
        node_ = state;
}

void ComponentRun::tally()
{
    // Each node counts once, under its highest state. A node that logged no tagged line counts
    // nowhere. The reset readies the state for the next node.
    switch (node_) {
    case NodeState::None:
        break;
    case NodeState::Info:
        ++outcome_.withoutResult;
        break;
    case NodeState::Ok:
        ++outcome_.enriched;
        break;
    case NodeState::Skipped:
        ++outcome_.skipped;
        break;
    case NodeState::Error:
        ++outcome_.errors;
        break;
    }
    node_ = NodeState::None;
}

bool ComponentRun::cancelled() const
{
    return window_->cancelled;
}

void ComponentRun::log(const QString &line)
{
    note(line);
    window_->appendLog(line);
}

void ComponentRun::logWithoutResult(const QString &line)
{
    // note is not called, so the line's own tag (even "[OK]") does not raise the state past Info.
    if (int(NodeState::Info) > int(node_))
        node_ = NodeState::Info;
    window_->appendLog(line);
}

void ComponentRun::progress(int current, int total, const QString &phase, const QString &detail)
{
    // Kept so that waitForPace, called without a position, can reuse those of the last progress
    // line.
    position_ = current;
    total_ = total;
    window_->setProgress(current, total, phase, detail);
}

void ComponentRun::pauseAfterNode(int ms, int jitter)
{
    pumpRunEvents();
    // The result is ignored: forEachNode reads Cancel before the next node.
    pause(ms, jitter);
}

bool ComponentRun::pause(int ms, int jitter)
{
    return pause(ms, jitter, {});
}

bool ComponentRun::pause(int ms, int jitter, const std::function<void()> &tick)
{
    // A cancelled run waits zero milliseconds.
    if (cancelled())
        return false;
    auto *window = window_.get();
    Pacing::waitWithEvents(ms, jitter, [window, &tick](QEventLoop &loop) {
        QObject::connect(window, &ComponentUtils::ComponentProgressDialog::cancelRequested, &loop,
                         &QEventLoop::quit);
        if (tick) {
            // The timer is a child of the loop, and both connections use the loop as context, so
            // they end with the loop.
            auto *timer = new QTimer(&loop);
            QObject::connect(timer, &QTimer::timeout, &loop, tick);
            timer->start(kCountdownTickMs);
        }
    });
    // Read again because Cancel is what may have ended the wait.
    return !cancelled();
}

void ComponentRun::forEachNode(const QStringList &ids, const NodeStep &step)
{
    const int total = int(ids.size());
    int position = 0;
    for (const QString &id : ids) {
        if (cancelled()) {
            // Example with 5 ids: Cancel seen before the third node leaves position 2, so 3 are
            // not processed.
            outcome_.notProcessed = total - position;
            break;
        }
        ++position;
        // With a null graph, positions still advance, but no step runs and nothing is counted.
        if (!graph_)
            continue;
        const auto it = graph_->nodes.constFind(id);
        if (it == graph_->nodes.cend())
            continue; // deleted meanwhile: no line, no pause
        // A copy is taken because the step's waits pump events that may edit or delete the node in
        // the graph.
        const Node node = it.value();
        RunWrites::noteNode(graph_, id);
        step(node, position, total);
        if (node_ == NodeState::None && cancelled()) {
            // Cancel ended this node's work before it said anything: it is not processed either.
            outcome_.notProcessed = total - position + 1;
            break;
        }
        tally();
    }
}

BoundedReply ComponentRun::sendCancellable(const BoundedRequest &request)
{
    BoundedExchange exchange(request);
    if (cancelled()) {
        // Already cancelled: the exchange is started and cancelled at once, so the caller gets the
        // exchange's own cancelled reply without a loop.
        exchange.start();
        exchange.cancel();
        return exchange.result();
    }
    QEventLoop loop;
    QObject::connect(&exchange, &BoundedExchange::finished, &loop, &QEventLoop::quit);
    QObject::connect(window_.get(), &ComponentUtils::ComponentProgressDialog::cancelRequested, &exchange,
                     &BoundedExchange::cancel);
    exchange.start();
    // A start that finishes synchronously has already emitted finished, and a loop entered then
    // would wait for a quit that never comes.
    if (!exchange.isFinished())
        loop.exec(QEventLoop::AllEvents);
    return exchange.result();
}

void ComponentRun::logLimitWait(const QString &cause, const RequestPacer &pacer)
{
    // Shown, not counted: the node's outcome is what the next try brings (a node cancelled
    // during the wait is not processed, not "sans résultat").
    window_->appendLog(QCoreApplication::translate("ComponentRun", "[INFO] Limite de requêtes du service atteinte (%1): nouvel essai dans %2 s")
            .arg(cause, QString::number((pacer.msBeforeNext() + 999) / 1000)));
}

bool ComponentRun::waitForPace(const RequestPacer &pacer, int position, int total)
{
    if (total <= 0) {
        // The default total of 0 means "use the last progress line".
        position = position_;
        total = total_;
    }
    const QString before = window_->statusLabel->text();
    QString shown;
    // The seconds left, as the pacer counts them now: the line counts down while the run waits.
    // A wait shorter than a second is not worth a line.
    const bool told = total > 0 && pacer.msBeforeNext() >= 1000;
    const auto showWait = [&] {
        const int ms = pacer.msBeforeNext();
        if (!told || ms <= 0)
            return;
        const QString text = ComponentUtils::ComponentProgressDialog::progressText(
            position, total, QCoreApplication::translate("ComponentRun", "En attente du service"),
            QCoreApplication::translate("ComponentRun", "prochaine requête dans %1 s").arg((ms + 999) / 1000));
        // The tick fires every 200 ms, but the status is set only when the rounded seconds change.
        if (text != shown) {
            shown = text;
            window_->setStatus(text);
        }
    };
    // Looked at again after each pause: a timer may end a little before the pacer's time.
    for (int wait = pacer.msBeforeNext(); wait > 0; wait = pacer.msBeforeNext()) {
        showWait();
        // showWait also runs as the pause's tick, so the line counts down during one long pause.
        if (!pause(wait, 0, showWait))
            return false;
    }
    if (!shown.isEmpty())
        window_->setStatus(before);
    return !cancelled();
}

BoundedReply ComponentRun::sendPaced(const BoundedRequest &request, RequestPacer &pacer, int retries)
{
    // sendAtPace gets the wait (waitForPace with the last progress line), the cancellable send,
    // and, for a limit reply, a callback that refuses after Cancel and otherwise logs the wait.
    const std::optional<BoundedReply> reply = sendAtPace(
        request, pacer, retries, [&](int) { return waitForPace(pacer); },
        [this](const BoundedRequest &r) { return sendCancellable(r); },
        [&] {
            if (cancelled())
                return false;
            logLimitWait(QStringLiteral("HTTP 429"), pacer);
            return true;
        });
    // An empty result stands for a send stopped by Cancel. The reply built below carries the
    // cancellation error, the flag and the request's url.
    if (reply)
        return *reply;
    BoundedReply none;
    none.error = QNetworkReply::OperationCanceledError;
    none.cancelled = true;
    none.url = request.url;
    return none;
}

BoundedReply ComponentRun::sendPacedReadingLimits(const BoundedRequest &request, RequestPacer &pacer,
                                                  const LimitReader &readLimit, int retries)
{
    for (int attempt = 0;; ++attempt) {
        // sendPaced keeps its own default of three HTTP 429 retries, so with retries 3 up to four
        // sendPaced calls are made, each possibly retrying.
        const BoundedReply reply = sendPaced(request, pacer);
        const LimitAnswer limit = readLimit(reply);
        if (limit.waitMs < 0 || attempt >= retries || cancelled())
            return reply;
        // The wait is noted before logging, so the logged seconds include it.
        pacer.noteLimited(limit.waitMs);
        logLimitWait(QStringLiteral("« %1 »").arg(limit.said), pacer);
    }
}

int ComponentRun::execAside(QDialog *dialog)
{
    // Hidden and disabled in this order, and restored in reverse after the dialog, so the window
    // is back and clickable only once the dialog is gone.
    window_->setEnabled(false);
    window_->hide();
    dialog->setModal(true);
    dialog->raise();
    dialog->activateWindow();
    const int result = DialogSeam::exec(dialog);
    window_->show();
    window_->raise();
    window_->activateWindow();
    window_->setEnabled(true);
    return result;
}
