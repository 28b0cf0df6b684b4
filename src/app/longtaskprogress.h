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
// - A command that can stop safely has Cancel: its window shows once the command has lasted the
//   delay, and each step lets every pending event through, the Cancel click included.
// - A command that cannot (a save inside its transaction, a rebuild of the items) shows its
//   window up front with showNow() when it expects to be long, at a point where nothing is half
//   done; its steps then only repaint the window: no event runs in the middle of the work.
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
    std::unique_ptr<ComponentUtils::ComponentProgressDialog> dialog_;
};
