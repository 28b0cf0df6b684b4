#pragma once

#include <QDateTime>

#include <optional>

// Validity period of a node or relation; an unset bound does not restrict.
struct ValidityRange
{
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;

    // Whether the period meets the closed interval [from, to]; an invalid bound restricts nothing.
    bool overlaps(const QDateTime &from, const QDateTime &to) const;
};
