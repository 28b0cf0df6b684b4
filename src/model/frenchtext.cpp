/*
 * Formats numbers and bulleted lists as French text for display; decimalText builds its French
 * locale once, on first call, and reuses it for every later call.
 */
#include "frenchtext.h"

#include <QCoreApplication>
#include <QLocale>

QString decimalText(double value, int decimals)
{
    static const QLocale french = [] {
        QLocale locale(QLocale::French, QLocale::France);
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale;
    }();
    return french.toString(value, 'f', decimals);
}

QString listedLines(const QStringList &lines)
{
    // With 25 lines, the first 20 get a bullet and a 21st line follows with the count 5 filled in.
    constexpr qsizetype kShown = 20;
    QStringList shown;
    for (const QString &line : lines.mid(0, kShown))
        shown.append(QStringLiteral("• ") + line);
    if (lines.size() > kShown)
        shown.append(QCoreApplication::translate("FrenchText", "… et %1 autres").arg(lines.size() - kShown));
    return shown.join(QLatin1Char('\n'));
}
