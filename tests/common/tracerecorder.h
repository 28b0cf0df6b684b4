#pragma once

// Records every message of the Qt log (qDebug, qWarning…) while it lives, instead of printing
// it: how a test checks that no developer trace holds a secret. One at a time.

#include <QStringList>
#include <QtGlobal>

struct TraceRecorder
{
    static QStringList &lines()
    {
        static QStringList recorded;
        return recorded;
    }
    QtMessageHandler previous;

    TraceRecorder()
    {
        lines().clear();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            lines().append(text);
        });
    }
    ~TraceRecorder() { qInstallMessageHandler(previous); }
    TraceRecorder(const TraceRecorder &) = delete;
    TraceRecorder &operator=(const TraceRecorder &) = delete;
};
