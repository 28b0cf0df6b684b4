#pragma once

// Watches the progress windows of the window's long commands while alive.

#include "components/componentprogressdialog.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <functional>

// What the progress windows shown meanwhile said and offered; with `cancel` it presses Cancel
// as soon as one shows, as a user would. `onShow`, when set, runs as a window shows (before
// Cancel is pressed).
class LongTaskWatch : public QObject
{
public:
    explicit LongTaskWatch(bool cancel) : cancel_(cancel) { qApp->installEventFilter(this); }
    ~LongTaskWatch() override { qApp->removeEventFilter(this); }

    int shown = 0;
    bool modal = false;
    bool hadCancel = false;
    QStringList statuses;
    std::function<void(ComponentUtils::ComponentProgressDialog *)> onShow;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<ComponentUtils::ComponentProgressDialog *>(watched);
        if (dialog && event->type() == QEvent::Show) {
            ++shown;
            modal = dialog->windowModality() == Qt::ApplicationModal;
            hadCancel = hadCancel || dialog->cancelButton != nullptr;
            if (onShow)
                onShow(dialog);
            if (cancel_ && dialog->cancelButton)
                dialog->cancelButton->click();
        }
        // Every status the window shows, as it paints it.
        if (dialog && event->type() == QEvent::Paint && dialog->statusLabel
            && (statuses.isEmpty() || statuses.last() != dialog->statusLabel->text()))
            statuses << dialog->statusLabel->text();
        return false;
    }

private:
    bool cancel_;
};
