#pragma once

#include <QUrl>
#include <QUrlQuery>

// The query of an API request, in QUrlQuery's form ("+" is a plus sign, not a space), with every
// value fully percent-decoded ("AT%26T%20100%25" is "AT&T 100%", "p%2Bq" is "p+q"). QUrlQuery's
// own default form keeps "%25", "%26", "%2B"... encoded, so a label holding one of them could
// never be named in a query.
class ApiQuery : public QUrlQuery
{
public:
    ApiQuery() = default;
    explicit ApiQuery(const QUrl &url);

    // True when the name or value of an item, once percent-decoded, is no UTF-8 text
    // ("a%ED%A0%80b": decoded, each bad sequence would become U+FFFD).
    bool hasUndecodableItem() const;

    // The first item named `key`, fully decoded by default; empty when absent.
    QString queryItemValue(const QString &key, QUrl::ComponentFormattingOptions encoding = QUrl::FullyDecoded) const
    {
        return QUrlQuery::queryItemValue(key, encoding);
    }
};
