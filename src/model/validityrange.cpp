#include "validityrange.h"

bool ValidityRange::overlaps(const QDateTime &from, const QDateTime &to) const
{
    if (!from.isValid() || !to.isValid())
        return true;
    const bool afterStart = !start.has_value() || to >= *start;
    const bool beforeEnd = !end.has_value() || *end >= from;
    return afterStart && beforeEnd;
}
