#include "apiquery.h"

#include <QStringDecoder>

namespace {

bool isUtf8Text(const QString &encoded)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder tells an error once it has decoded.
    const QString decoded = utf8.decode(QByteArray::fromPercentEncoding(encoded.toLatin1()));
    Q_UNUSED(decoded)
    return !utf8.hasError();
}

} // namespace

ApiQuery::ApiQuery(const QUrl &url)
{
    // In the encoded form a "+" is one the client sent as is (a space, for a form); a plus
    // sign it meant arrives as "%2B" and stays so until decoded.
    QString encoded = url.query(QUrl::FullyEncoded);
    encoded.replace(QLatin1Char('+'), QLatin1String("%20"));
    setQuery(encoded);
}

bool ApiQuery::hasUndecodableItem(QString *name) const
{
    const QList<std::pair<QString, QString>> items = queryItems(QUrl::FullyEncoded);
    for (const auto &[key, value] : items) {
        if (!isUtf8Text(key) || !isUtf8Text(value)) {
            *name = QString::fromUtf8(QByteArray::fromPercentEncoding(key.toLatin1()));
            return true;
        }
    }
    return false;
}
