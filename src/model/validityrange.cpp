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
    if (given.isValid() && given.timeSpec() != Qt::LocalTime)
        return given;
    // Read with "Z" rather than converted from local time: the hour a clock skips does not exist
    // in local time, yet names an instant in UTC.
    const QDateTime utc = QDateTime::fromString(t + QLatin1Char('Z'), Qt::ISODateWithMs);
    if (utc.isValid())
        return utc;
    const QDate day = QDate::fromString(t, Qt::ISODate);
    return day.isValid() ? QDateTime(day, QTime(0, 0), Qt::UTC) : QDateTime();
}
