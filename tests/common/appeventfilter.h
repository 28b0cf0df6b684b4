#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

// A function that sees every event of the application while the object lives (a window as it
// shows, paints, ...); it returns true to stop an event.
class AppEventFilter : public QObject
{
public:
    explicit AppEventFilter(std::function<bool(QObject *watched, QEvent *event)> filter)
        : filter_(std::move(filter))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~AppEventFilter() override { QCoreApplication::instance()->removeEventFilter(this); }
    AppEventFilter(const AppEventFilter &) = delete;
    AppEventFilter &operator=(const AppEventFilter &) = delete;

    bool eventFilter(QObject *watched, QEvent *event) override { return filter_(watched, event); }

private:
    std::function<bool(QObject *, QEvent *)> filter_;
};
