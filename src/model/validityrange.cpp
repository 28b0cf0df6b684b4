#include "validityrange.h"

bool ValidityRange::overlaps(const QDateTime &from, const QDateTime &to) const
{
    if (!from.isValid() || !to.isValid())
        return true;
    const bool afterStart = !start.has_value() || to >= *start;
    const bool beforeEnd = !end.has_value() || *end >= from;
    return afterStart && beforeEnd;
}

QDateTime readIsoInstant(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDateTime();
    const QDateTime given = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (given.isValid())
        return given;
    // A wall time that reads once a zone is given, but not in local time: the clock skipped it.
    const QDateTime wall = QDateTime::fromString(t + QLatin1Char('Z'), Qt::ISODateWithMs);
    if (!wall.isValid())
        return QDateTime();
    // The offset a day earlier is the one in force before the skip: no zone moves twice in a day.
    const int offsetBefore = wall.addDays(-1).toLocalTime().offsetFromUtc();
    return wall.addSecs(-offsetBefore).toLocalTime();
}
