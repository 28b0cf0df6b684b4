#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Validity period of a node or relation; an unset bound does not restrict.
struct ValidityRange
{
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;

    // Whether the period meets the closed interval [from, to]; an invalid bound restricts nothing.
    bool overlaps(const QDateTime &from, const QDateTime &to) const;
};

// An ISO 8601 date-time from elsewhere (a REST body, a CSV cell, a STIX file, the clipboard), read
// as Qt reads Qt::ISODate, milliseconds allowed and blanks around it ignored. One with "Z" or an
// offset keeps it; one without is local time, as ISO 8601 means a time without designator, and a
// date alone is the start of that day in local time. A local time that the clock skips in spring
// (02:30 on the night Paris moves to summer time), which Qt does not read, is the instant a clock
// that had not moved would show: the offset before the skip, so 03:30 once the clock has moved.
// Invalid when the text does not read.
QDateTime readIsoInstant(const QString &text);
