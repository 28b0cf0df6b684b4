#include "longtaskprogress.h"

#include "components/componentprogressdialog.h"

#include <QCoreApplication>
#include <QLabel>

LongTaskProgress::LongTaskProgress(QWidget *window, const QString &title, bool withCancel,
                                   const Graph *held, int delayMs, const QString &objectName)
    : window_(window), title_(title), objectName_(objectName), withCancel_(withCancel), held_(held),
      delayMs_(delayMs)
{
    clock_.start();
}

LongTaskProgress::~LongTaskProgress()
{
    if (dialog_)
        dialog_->accept();
}

QString LongTaskProgress::grouped(qint64 number)
{
    QString digits = QString::number(number < 0 ? -number : number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return number < 0 ? QLatin1Char('-') + digits : digits;
}

void LongTaskProgress::create()
{
    dialog_ = std::make_unique<ComponentUtils::ComponentProgressDialog>(title_, false, withCancel_,
                                                                          window_.data());
    dialog_->setObjectName(objectName_);
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->holdGraph(held_);
    // Closing the window (Escape, title bar) stops the command as Cancel does; without Cancel
    // the window comes back at the next step.
    if (withCancel_)
        QObject::connect(dialog_.get(), &QDialog::rejected, dialog_.get(),
                         &ComponentUtils::ComponentProgressDialog::onCancel);
    dialog_->show();
}

void LongTaskProgress::showNow(const QString &status)
{
    if (!dialog_)
        create();
    dialog_->setStatus(status); // lets pending events through once: the window appears
}

bool LongTaskProgress::update(const QString &phase, qint64 done, qint64 total)
{
    if (total <= 0)
        return update(phase);
    return update(QStringLiteral("%1 %2 / %3").arg(phase, grouped(done), grouped(total)));
}

bool LongTaskProgress::update(const QString &status)
{
    if (cancelled())
        return false;
    if (!dialog_) {
        if (clock_.elapsed() < delayMs_)
            return true;
        create();
    }
    if (!dialog_->isVisible())
        dialog_->show();
    if (withCancel_) {
        dialog_->setStatus(status);
        // The Cancel click is user input: only a full pass delivers it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } else {
        dialog_->statusLabel->setText(status);
        // The window goes on painting and answering what is not user input (the progress
        // window is modal: no command starts meanwhile). Ten times a second: each pass costs
        // the work something (a scene being filled looks over all its items for changes).
        if (!answered_.isValid() || answered_.elapsed() >= 100) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            answered_.start();
        } else {
            dialog_->repaint();
        }
    }
    return !cancelled();
}

bool LongTaskProgress::cancelled() const
{
    return dialog_ && dialog_->cancelled;
}

ComponentUtils::ComponentProgressDialog *LongTaskProgress::dialog() const
{
    return dialog_.get();
}
