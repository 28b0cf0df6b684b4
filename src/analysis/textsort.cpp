/*
 * Copies a set of texts into a list and sorts it ignoring case.
 */
#include "textsort.h"

#include <algorithm>

QStringList sortedIgnoringCase(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Ties fall back to code units: "IP" comes before "ip".
        return c != 0 ? c < 0 : a < b;
    });
    return list;
}
