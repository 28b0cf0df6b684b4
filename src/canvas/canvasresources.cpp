/*
 * Registers the canvas's compiled-in resources once, maps a node's media path to a file name that
 * can be loaded, and reads the palette's text colour.
 */
#include "canvasresources.h"

#include "model/projectpaths.h"

#include <QGuiApplication>
#include <QUrl>
#include <QPalette>
#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE requires.
void initCanvasResources()
{
    // A function-local static is initialised only once, even when several threads call at the same
    // time.
    static const bool done = [] {
        Q_INIT_RESOURCE(canvas);
        Q_INIT_RESOURCE(kalvio);
        return true;
    }();
    Q_UNUSED(done);
}

QString nodeImageFile(const QString &mediaPath)
{
    const QString p = mediaPath.trimmed();
    if (p.isEmpty())
        return QString();
    if (isBuiltInIconPath(p)) {
        initCanvasResources();
        return builtInIconFile(p);
    }
    // Only input that fromUserInput reads as a local file becomes its local path; any other input
    // stays as trimmed.
    const QUrl url = QUrl::fromUserInput(p);
    QString file = url.isLocalFile() ? url.toLocalFile() : p;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return file;
}

QColor windowTextColor()
{
    return QGuiApplication::palette().color(QPalette::WindowText);
}
