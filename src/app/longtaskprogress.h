#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;
struct Graph;

namespace ComponentUtils {
class ComponentProgressDialog;
}

// The progress window of a long command of the window (an import, an export, a save, a load, a
// layout, a rebuild of a large scene), run on the GUI thread. The window is application-modal:
// no other command starts on the graph meanwhile.
// Its window shows once the command has lasted the delay, or up front with showNow() when the
// command expects to be long.
// - A command that can stop safely has Cancel: each step lets every pending event through, the
//   Cancel click included.
// - A command that cannot (a save inside its transaction, a rebuild of the items) has none: its
//   steps let through what is not user input, a few times a second, so that the window goes on
//   painting. What may run meanwhile must not meet the work half done: a rebuild of the items
//   keeps its view from drawing until it ends.
class LongTaskProgress
{
public:
    LongTaskProgress(QWidget *window, const QString &title, bool withCancel, const Graph *held,
                     int delayMs, const QString &objectName = QStringLiteral("longTaskProgressDialog"));
    ~LongTaskProgress();
    LongTaskProgress(const LongTaskProgress &) = delete;
    LongTaskProgress &operator=(const LongTaskProgress &) = delete;

    // Shows the window at once with `status`, letting pending events through one time.
    void showNow(const QString &status);
    // Shows `status`; false once Cancel was chosen. Callers step every thousand rows or so.
    bool update(const QString &status);
    // "phase 40 000 / 100 000" (the phase alone when the total is not known).
    bool update(const QString &phase, qint64 done, qint64 total);
    bool cancelled() const;
    // The window, once shown (null before).
    ComponentUtils::ComponentProgressDialog *dialog() const;

    // 40000 as "40 000".
    static QString grouped(qint64 number);

private:
    void create();

    QPointer<QWidget> window_;
    QString title_;
    QString objectName_;
    bool withCancel_;
    const Graph *held_;
    int delayMs_;
    QElapsedTimer clock_;
    // When pending events last went through, for a command without Cancel.
    QElapsedTimer answered_;
    std::unique_ptr<ComponentUtils::ComponentProgressDialog> dialog_;
};
