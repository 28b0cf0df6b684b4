#include "frenchtext.h"

#include <QLocale>

QString countText(qint64 n, const QString &one, const QString &many)
{
    return (n > 1 ? many : one).arg(n);
}

QString decimalText(double value, int decimals)
{
    static const QLocale french = [] {
        QLocale locale(QLocale::French, QLocale::France);
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale;
    }();
    return french.toString(value, 'f', decimals);
}

QString percentText(double value)
{
    return decimalText(value, 1) + QStringLiteral(" %");
}
