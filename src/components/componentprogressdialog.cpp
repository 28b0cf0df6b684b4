/*
 * A non-modal progress window for a component run: a busy bar, a status line, an optional
 * plain-text log and an optional Cancel button. Status and log updates repaint without taking user
 * input. A process-wide registry maps each window to the graph it holds, so other code can ask
 * whether a graph is in use or cancel the runs on it; the entry goes when the run finishes or the
 * window is destroyed. One global recorder receives every logged line. keepOpenWithSummary turns
 * Cancel into Close and lets the window delete itself once it is closed.
 */
#include "componentprogressdialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace ComponentUtils {

namespace {

// Live progress windows that hold a graph, with the graph each holds.
QHash<ComponentProgressDialog *, const Graph *> &graphHolders()
{
    // This is a function-local static, built on first use and shared by every window.
    static QHash<ComponentProgressDialog *, const Graph *> holders;
    return holders;
}

ComponentProgressDialog::LogRecorder &logRecorder()
{
    // One recorder serves all windows and starts out unset; appendLog skips it until
    // setLogRecorder is called.
    static ComponentProgressDialog::LogRecorder recorder;
    return recorder;
}

// Repaints without delivering mouse or keyboard input, so no user command re-enters the run.
void repaintOnly()
{
    // Timers and network events are still delivered, so requests running inside the run keep
    // making progress.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

ComponentProgressDialog::ComponentProgressDialog(const QString &title, bool withLog,
                                                 bool withCancel, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(false);
    setWindowModality(Qt::NonModal);
    setWindowFlag(Qt::Dialog, true);

    auto *layout = new QVBoxLayout(this);
    auto *statusRow = new QHBoxLayout;

    busyBar = new QProgressBar(this);
    busyBar->setObjectName(QStringLiteral("busyBar"));
    // A range of 0 to 0 makes Qt's bar an indeterminate busy indicator; keepOpenWithSummary fills
    // it when the run ends.
    busyBar->setRange(0, 0);
    busyBar->setTextVisible(false);
    busyBar->setFixedWidth(120);

    statusLabel = new QLabel(tr("Initialisation…"), this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setTextFormat(Qt::PlainText);
    // A long summary wraps instead of widening the window past the screen.
    statusLabel->setWordWrap(true);

    statusRow->addWidget(busyBar, 0);
    statusRow->addWidget(statusLabel, 1);
    layout->addLayout(statusRow);

    if (withLog) {
        logView = new QTextEdit(this);
        logView->setObjectName(QStringLiteral("logView"));
        logView->setReadOnly(true);
        logView->setMinimumHeight(140);
        layout->addWidget(logView, 1);
    }

    if (withCancel) {
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        buttons->setObjectName(QStringLiteral("buttonBox"));
        cancelButton = buttons->button(QDialogButtonBox::Cancel);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        connect(cancelButton, &QPushButton::clicked, this, &ComponentProgressDialog::onCancel);
        layout->addWidget(buttons, 0);
    }

    resize(560, withLog ? 340 : 160);
}

ComponentProgressDialog::~ComponentProgressDialog()
{
    // Removing the entry here means isGraphHeld and cancelHolders never reach a destroyed window.
    graphHolders().remove(this);
}

void ComponentProgressDialog::setStatus(const QString &text)
{
    statusLabel->setText(text);
    repaintOnly();
}

void ComponentProgressDialog::appendLog(const QString &line)
{
    if (!logView)
        return;
    // Lines come from outside services: always plain text, never interpreted as HTML.
    QTextCursor cursor(logView->document());
    cursor.movePosition(QTextCursor::End);
    // The first line goes into the document's existing empty block; each later line opens a new
    // block.
    if (logHasLines_)
        cursor.insertBlock();
    cursor.insertText(line);
    logHasLines_ = true;
    logView->moveCursor(QTextCursor::End); // the pane follows the newest line
    // An unset recorder is skipped; a set one gets the line exactly as it was shown.
    if (logRecorder())
        logRecorder()(line);
    repaintOnly();
}

QString ComponentProgressDialog::progressText(int current, int total, const QString &phase,
                                              const QString &detail)
{
    // progressText(3, 10, "Import", "a.org") gives "Import 3/10 — a.org". With total 0 it gives
    // "Import — a.org", and an empty phase becomes "Traitement…".
    QString text = phase.isEmpty() ? tr("Traitement…") : phase;
    if (total >= 1)
        // One substitution pass: a "%" inside the phase must not take the numbers.
        text = tr("%1 %2/%3").arg(text, QString::number(current), QString::number(total));
    if (!detail.isEmpty())
        text += tr(" — %1").arg(detail);
    return text;
}

void ComponentProgressDialog::setProgress(int current, int total, const QString &phase,
                                          const QString &detail)
{
    statusLabel->setText(progressText(current, total, phase, detail));
    repaintOnly();
}

void ComponentProgressDialog::onCancel()
{
    // Once finished, a late cancel from cancelHolders or the button changes nothing.
    if (finished_)
        return;
    // The flag is there to be polled by the run's own loop; the signal is for listeners that react
    // at once.
    cancelled = true;
    statusLabel->setText(tr("Annulation demandée…"));
    emit cancelRequested();
    repaintOnly();
}

void ComponentProgressDialog::setLogRecorder(LogRecorder recorder)
{
    logRecorder() = std::move(recorder);
}

void ComponentProgressDialog::reject()
{
    // Esc and the title bar's close button only hide the window: the run goes on, and only
    // Cancel stops it.
    QDialog::reject();
    if (finished_)
        deleteLater(); // the run has gone: nobody else will
}

void ComponentProgressDialog::holdGraph(const Graph *graph)
{
    heldGraph_ = graph;
    // Passing null drops the window's entry, so the graph stops counting as held by it.
    if (graph)
        graphHolders().insert(this, graph);
    else
        graphHolders().remove(this);
}

bool ComponentProgressDialog::isGraphHeld(const Graph *graph)
{
    if (!graph)
        return false;
    // This is a linear scan, because several windows may hold the same graph.
    for (auto it = graphHolders().cbegin(); it != graphHolders().cend(); ++it) {
        if (it.value() == graph)
            return true;
    }
    return false;
}

bool ComponentProgressDialog::anyGraphHeld()
{
    return !graphHolders().isEmpty();
}

void ComponentProgressDialog::cancelHolders(const Graph *graph)
{
    // A copy: a cancel may end a run, and its window with it.
    const auto holders = graphHolders();
    for (auto it = holders.cbegin(); it != holders.cend(); ++it) {
        // A null graph matches every holder, so cancelHolders(nullptr) cancels every run that
        // holds any graph.
        if (graph && it.value() != graph)
            continue;
        // Windows removed by an earlier cancel in this loop are skipped, since their entry may
        // belong to a destroyed object.
        if (graphHolders().contains(it.key()))
            it.key()->onCancel();
    }
}

void ComponentProgressDialog::keepOpenWithSummary(const QString &summary)
{
    // The graph is released first, so isGraphHeld and anyGraphHeld stop counting this window as
    // soon as the run is done.
    holdGraph(nullptr);
    finished_ = true;
    busyBar->setRange(0, 1);
    busyBar->setValue(1);
    statusLabel->setText(summary);
    if (cancelButton) {
        // The constructor placed the button in a QDialogButtonBox, which is its parent widget, so
        // the Close button can take its place there.
        if (auto *box = qobject_cast<QDialogButtonBox *>(cancelButton->parentWidget())) {
            box->removeButton(cancelButton);
            cancelButton->deleteLater();
            cancelButton = nullptr;
            QPushButton *close = box->addButton(tr("Fermer"), QDialogButtonBox::RejectRole);
            close->setObjectName(QStringLiteral("closeButton"));
            close->setDefault(true);
            connect(close, &QPushButton::clicked, this, &QDialog::close);
        }
    }
    // Close, like Esc through reject, now ends with the window deleting itself.
    setAttribute(Qt::WA_DeleteOnClose);
    // show and raise bring back a window that was hidden with Esc during the run, so the summary
    // is seen.
    show();
    raise();
}

} // namespace ComponentUtils
