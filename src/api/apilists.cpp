/*
 * Parses the paging items, sorts keys, and computes the page and the envelope that every list
 * route shares.
 */
#include "apilists.h"

#include <algorithm>

int apiParseLimit(const QUrlQuery &query, const QString &name)
{
    bool ok = false;
    // Example: 0 gives 1 and 9999 gives 500; "abc" or a missing item gives 100. A number beyond
    // int fails toInt and also gives 100.
    const int value = query.queryItemValue(name, QUrl::FullyDecoded).toInt(&ok, 10);
    if (!ok)
        return 100;
    return std::clamp(value, 1, kApiMaxLimit);
}

int apiParseOffset(const QUrlQuery &query)
{
    bool ok = false;
    const qlonglong value = query.queryItemValue(QStringLiteral("offset"), QUrl::FullyDecoded).toLongLong(&ok, 10);
    if (!ok || value < 1)
        return 0;
    return int(std::min<qlonglong>(value, 2147483647));
}

void apiSortKeys(QStringList &keys)
{
    std::sort(keys.begin(), keys.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
}

ApiPage apiPage(qsizetype total, int limit, int offset)
{
    if (total <= offset)
        return {};
    // Example: 250 keys with limit 100 and offset 200 give [200, 250). The sum is done in
    // qsizetype so that an offset near the int maximum cannot overflow.
    return {offset, std::min<qsizetype>(qsizetype(offset) + limit, total)};
}

QJsonObject apiListEnvelope(qsizetype total, int limit, int offset, const QString &arrayKey,
                            const QJsonArray &items)
{
    const qsizetype count = items.size();
    // "has_more" compares the page's end with the total: 200 + 50 < 250 is false.
    return {{QStringLiteral("total"), double(total)},
            {QStringLiteral("limit"), limit},
            {QStringLiteral("maxLimit"), kApiMaxLimit},
            {QStringLiteral("offset"), offset},
            {QStringLiteral("count"), double(count)},
            {QStringLiteral("has_more"), offset + count < total},
            {arrayKey, items}};
}
