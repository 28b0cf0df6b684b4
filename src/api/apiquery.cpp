/*
 * Holds a URL's query in fully encoded form and checks that each item's name and value
 * percent-decode to valid UTF-8.
 */
#include "apiquery.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

bool isUtf8Text(const QString &encoded)
{
    // Stateless, so no half sequence carries over between calls; toLatin1 loses nothing on fully
    // encoded ASCII text.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder tells an error once it has decoded.
    const QString decoded = utf8.decode(QByteArray::fromPercentEncoding(encoded.toLatin1()));
    Q_UNUSED(decoded)
    return !utf8.hasError();
}

} // namespace

ApiQuery::ApiQuery(const QUrl &url)
{
    setQuery(url.query(QUrl::FullyEncoded));
}

bool ApiQuery::hasUndecodableItem() const
{
    const QList<std::pair<QString, QString>> items = queryItems(QUrl::FullyEncoded);
    return std::any_of(items.cbegin(), items.cend(),
                       [](const auto &item) { return !isUtf8Text(item.first) || !isUtf8Text(item.second); });
}
