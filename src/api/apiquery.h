#pragma once

#include <QUrl>
#include <QUrlQuery>

// The query of an API request, read as HTML forms write it: "+" is a space, "%2B" the plus
// sign, and every value comes back fully percent-decoded ("AT%26T%20100%25" is "AT&T 100%").
// QUrlQuery's own default form keeps "%25", "%26", "%2B"... encoded, so a label holding one
// of them could never be named in a query.
class ApiQuery : public QUrlQuery
{
public:
    ApiQuery() = default;
    explicit ApiQuery(const QUrl &url);

    // The name of the first item whose name or value, once percent-decoded, is no UTF-8 text
    // ("a%ED%A0%80b": decoded, each bad sequence would become U+FFFD), shown with U+FFFD in
    // place of what it cannot show; false when every item is UTF-8.
    bool hasUndecodableItem(QString *name) const;

    // The first item named `key`, fully decoded by default; empty when absent.
    QString queryItemValue(const QString &key, QUrl::ComponentFormattingOptions encoding = QUrl::FullyDecoded) const
    {
        return QUrlQuery::queryItemValue(key, encoding);
    }
};
