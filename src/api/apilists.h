#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Paged lists of the REST API: one order (QString::localeAwareCompare, ascending) and one
// envelope for every list route.

constexpr int kApiMaxLimit = 500;

// Sorts ascending with QString::localeAwareCompare (the system locale's collation).
void apiSortKeys(QStringList &keys);

// Positions [first, last) of the page of a sorted list of `total` keys; empty when the offset
// is not below the total.
struct ApiPage
{
    qsizetype first = 0;
    qsizetype last = 0;
};
ApiPage apiPage(qsizetype total, int limit, int offset);

// "total", "limit", "maxLimit", "offset", "count", "has_more" and the items under `arrayKey`.
QJsonObject apiListEnvelope(qsizetype total, int limit, int offset, const QString &arrayKey,
                            const QJsonArray &items);
