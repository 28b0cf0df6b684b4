#pragma once

// Records what a component run reports while it lives: every line appended to a progress
// window's log, and every pause asked of ComponentUtils::sleepJitter (tests never sleep).

#include "components/componentprogressdialog.h"
#include "components/componentutils.h"

#include <QList>
#include <QPair>
#include <QStringList>

struct RunRecorder
{
    QStringList log;
    // (ms, jitter) as asked, before the pause scale.
    QList<QPair<int, int>> pauses;

    RunRecorder()
    {
        ComponentUtils::ComponentProgressDialog::setLogRecorder([this](const QString &line) { log.append(line); });
        ComponentUtils::setPauseRecorder([this](int ms, int jitter) { pauses.append({ms, jitter}); });
    }
    ~RunRecorder()
    {
        ComponentUtils::ComponentProgressDialog::setLogRecorder({});
        ComponentUtils::setPauseRecorder({});
    }
    RunRecorder(const RunRecorder &) = delete;
    RunRecorder &operator=(const RunRecorder &) = delete;
};
