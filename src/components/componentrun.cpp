#include "componentrun.h"

#include "components/componentprogressdialog.h"
#include "components/componentutils.h"
#include "model/graph.h"
#include "ui/dialogseam.h"

#include <QCoreApplication>

bool equalsTrimmed(const QString &text, const QString &other)
{
    return text.trimmed().compare(other, Qt::CaseInsensitive) == 0;
}

QStringList eligibleNodeIds(const Graph *graph, const QStringList &ids, const QString &type)
{
    return eligibleNodeIds(graph, ids, QStringList{type});
}

QStringList eligibleNodeIds(const Graph *graph, const QStringList &ids, const QStringList &types)
{
    QStringList eligible;
    if (!graph)
        return eligible;
    for (const QString &id : ids) {
        const auto it = graph->nodes.constFind(id);
        if (it == graph->nodes.cend())
            continue;
        for (const QString &type : types) {
            if (equalsTrimmed(it->type, type)) {
                eligible.append(id);
                break;
            }
        }
    }
    return eligible;
}

void pumpRunEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

ComponentRun::ComponentRun(QWidget *parent, const Graph *graph, const QString &title)
    : graph_(graph)
    , window_(std::make_unique<ComponentUtils::ComponentProgressDialog>(title, true, true, parent))
{
    window_->setObjectName(QStringLiteral("componentProgress"));
    window_->holdGraph(graph);
    window_->show();
    pumpRunEvents();
}

ComponentRun::~ComponentRun()
{
    window_->accept();
}

bool ComponentRun::cancelled() const
{
    return window_->cancelled;
}

void ComponentRun::log(const QString &line)
{
    window_->appendLog(line);
}

void ComponentRun::progress(int current, int total, const QString &phase, const QString &detail)
{
    window_->setProgress(current, total, phase, detail);
}

void ComponentRun::pauseAfterNode(int ms, int jitter)
{
    pumpRunEvents();
    ComponentUtils::sleepJitter(ms, jitter);
}

void ComponentRun::forEachNode(const QStringList &ids, const NodeStep &step)
{
    const int total = int(ids.size());
    int position = 0;
    for (const QString &id : ids) {
        if (cancelled())
            break;
        ++position;
        if (!graph_)
            continue;
        const auto it = graph_->nodes.constFind(id);
        if (it == graph_->nodes.cend())
            continue; // deleted meanwhile: no line, no pause
        const Node node = it.value();
        step(node, position, total);
    }
}

int ComponentRun::execAside(QDialog *dialog)
{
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
