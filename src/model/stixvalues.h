#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

// How the values of STIX properties are kept as attribute texts by the import and read back by
// the export, so that a value goes back out with its JSON type and its written precision.
//
// A property that no schema types (a custom property such as "x_mitre_deprecated") is kept as a
// text: a string as it is, any other value as its compact JSON ("false", "0.75", "{\"a\":null}").
// The names of those that hold JSON are listed in one more attribute of the record (key "stix:"
// followed by StixKalvio::jsonValues), which the export reads to give each its type back. A record
// without that list (a project of an earlier version, an analyst's own "stix:" attributes) has
// its texts read by their look: "true", "false", a list or an object in JSON; anything else is a
// string.

// Any JSON value as its compact text ("true", "0.75", "[1,2]", "{\"a\":null}").
QString compactJson(const QJsonValue &value);

QString customPropertyText(const QJsonValue &value);

// The names of the custom properties whose values are kept as JSON, as the list attribute holds
// them; nothing when the object needs no list (every text reads right by its look).
struct CustomJsonNames
{
    QStringList names;
    bool needed = false;
    void add(const QString &name, const QJsonValue &value);
    QString text() const { return names.join(QStringLiteral(", ")); }
};

// The reader of a record's custom texts: by the list where the record has one, else by their look.
class CustomTyping
{
public:
    CustomTyping() = default;
    explicit CustomTyping(const QString &listText);
    QJsonValue value(const QString &name, const QString &text) const;

private:
    bool listed_ = false;
    QSet<QString> json_;
};

// A number as a text that reads back as the same number ("85", "0.1", "9007199254740993").
QString exactNumberText(const QJsonValue &number);

// True when `bound` is the instant of the STIX timestamp `text` as Kalvio keeps it: to the
// millisecond, or to the second once the record went through a project, which keeps validity
// bounds to the second.
bool isKeptInstantOf(const QDateTime &bound, const QString &text);
