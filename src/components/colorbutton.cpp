#include "colorbutton.h"

#include <QColor>

QString colorButtonStyle(const QColor &color)
{
    const QString text = color.lightness() > 127 ? QStringLiteral("#000000") : QStringLiteral("#ffffff");
    return QStringLiteral("background-color: %1; color: %2").arg(color.name(), text);
}
