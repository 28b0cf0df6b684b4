#include "apiquery.h"

ApiQuery::ApiQuery(const QUrl &url)
{
    // In the encoded form a "+" is one the client sent as is (a space, for a form); a plus
    // sign it meant arrives as "%2B" and stays so until decoded.
    QString encoded = url.query(QUrl::FullyEncoded);
    encoded.replace(QLatin1Char('+'), QLatin1String("%20"));
    setQuery(encoded);
}
