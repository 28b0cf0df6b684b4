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

// An ISO 8601 date-time from elsewhere (a REST body, a CSV cell, a STIX file, the clipboard),
// milliseconds allowed. One that gives no zone is in UTC, and a date alone is the start of that
// day in UTC: the same instant on every machine, whatever its zone (read in local time, it would
// move with the machine, and the hour a clock skips in spring would not read at all). One with
// "Z" or an offset keeps it. Invalid when the text does not read.
QDateTime readIsoInstant(const QString &text);
