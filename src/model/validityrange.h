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

inline bool operator==(const ValidityRange &a, const ValidityRange &b)
{
    return a.start == b.start && a.end == b.end;
}
inline bool operator!=(const ValidityRange &a, const ValidityRange &b) { return !(a == b); }
