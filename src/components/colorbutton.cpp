/*
 * Builds the style sheet that shows a chosen colour as a button's background.
 */
#include "colorbutton.h"

#include <QColor>

QString colorButtonStyle(const QColor &color)
{
    return QStringLiteral("background-color: %1").arg(color.name());
}
