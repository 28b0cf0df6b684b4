#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

// Paged lists of the REST API: one order (QString::localeAwareCompare, ascending) and one
// envelope for every list route.

constexpr int kApiMaxLimit = 500;

// The named item converted to a 32-bit integer and clamped to 1..500; 100 when it is no number.
int apiParseLimit(const QUrlQuery &query, const QString &name);
// "offset" up to 2147483647; 0 when below 1 or no number.
int apiParseOffset(const QUrlQuery &query);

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
