#include "canvasresources.h"

#include <QGuiApplication>
#include <QPalette>
#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE requires.
void initCanvasResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(canvas);
        Q_INIT_RESOURCE(kalvio);
        return true;
    }();
    Q_UNUSED(done);
}

QColor windowTextColor()
{
    return QGuiApplication::palette().color(QPalette::WindowText);
}
