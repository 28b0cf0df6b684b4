/*
 * Doubles each '&' so that menus show no shortcut mark, and makes each doubled '&' single again.
 */
#include "menutext.h"

QString menuText(QString name)
{
    return name.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString shownMenuText(QString text)
{
    return text.replace(QLatin1String("&&"), QLatin1String("&"));
}
