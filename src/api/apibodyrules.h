#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <optional>

// How the REST API reads the values of request bodies. A value of the wrong JSON type is no
// error: each rule says what it gives instead.

// A JSON string trimmed at both ends; any other type gives the empty text.
QString apiTrimmedText(const QJsonValue &value);
// A JSON string unchanged; any other type gives the empty text.
QString apiText(const QJsonValue &value);
// A JSON text with every U+FEFF in its strings written as the escape "\ufeff": Qt's parser, the
// server's for bodies as a client's for replies, drops one that begins a string (a name or a
// value) when it comes as UTF-8 bytes, not the escape. A byte-order mark before the document is
// left out, as the parser would leave it.
QByteArray apiJsonText(const QByteArray &json);
// QJsonDocument reads every number as a double, which keeps 15 to 17 digits: an AS number or
// an identifier of 19 digits would come out changed. These are the numbers of a JSON body as
// written, by the names of the members that lead to them ({"value"}, {"attrs", "asn"}), for the
// members of the top object and of the objects directly in it. `body` is a text that
// QJsonDocument accepted; when a name is repeated, the last member counts, as for QJsonDocument.
QMap<QStringList, QString> apiWrittenNumbers(const QByteArray &body);
// A number as attributes keep it: an integer as written, all its digits; a decimal as the
// shortest text that reads back to the same value, without exponent when it is a whole number
// below 2^53. `written` is the number's text in the body (empty when unknown: the value alone).
QString apiNumberText(double value, const QString &written);
// The attribute text rule: a string unchanged, a number by apiNumberText, "true"/"false", the
// empty text for null and absence, arrays and objects as compact JSON.
QString apiAttributeText(const QJsonValue &value, const QString &written = QString());
// The attribute value rule of relations: strings, booleans and null as QJsonValue::toVariant
// gives them (absence: the empty variant); a whole number as a 64-bit integer (beyond that range
// its digits as text), another number as a double; arrays and objects as their compact JSON
// text, the form in which the project keeps them.
QVariant apiAttributeValue(const QJsonValue &value, const QString &written = QString());
// Sizes and positions the canvas can show: a node size above 0 and at most kApiMaxNodeSize (the
// node is drawn 25 pixels wide per unit), a coordinate within kApiMaxCoordinate of the origin
// (the view scrolls in whole pixels: at its largest zoom a coordinate beyond would leave the
// range of its scroll bars).
constexpr double kApiMaxNodeSize = 100.0;
constexpr double kApiMaxCoordinate = 1e7;
// True for a body whose "size" is a number but not such a size (1e308, -5, 0), or whose "x"
// or "y" inside "pos" is a number but not such a coordinate (1e308). A value of another JSON
// type is no number to refuse; a "pos" that is not an object is not looked into.
bool apiGeometryRefused(const QJsonObject &body);
// The same test of the "x" and "y" inside the object `key` ("groupOffset").
bool apiPointRefused(const QJsonObject &body, const char *key);
// True for a member `key` that is present but not a JSON string.
bool apiTextRefused(const QJsonObject &body, const char *key);
// True for a "label" or a "type" that is present but not a JSON string: a record needs them as
// texts, which another JSON type would erase.
bool apiLabelAndTypeRefused(const QJsonObject &body);
// True for a "width" that is a number but not one the canvas draws (above 0, at most
// kMaxEdgeWidth; a width of 0 or below is no width at all: the canvas and a CSV export take the
// default); a "width" of another JSON type is ignored.
bool apiWidthRefused(const QJsonObject &body);
// A relation body's label, type or width refused.
bool apiEdgeFieldsRefused(const QJsonObject &body);
// apiTextRefused for one of `keys`.
bool apiTextsRefused(const QJsonObject &body, std::initializer_list<const char *> keys);
// True for a "start" or "end" inside a "validity" object that would not set a date: a text that
// is neither empty nor a date apiDate reads ("2020-13-45", "2020-02-30", a five-digit year), or
// a value that is neither a text nor null. The empty text and null stay allowed: they leave that
// end open. False when "validity" is no object.
bool apiValidityRefused(const QJsonObject &body);

// An ISO 8601 date-time (a date alone: the start of that day), in local time when it gives no
// zone, as the node and relation forms write such a date (readIsoInstant); unset when it does
// not parse.
std::optional<QDateTime> apiDate(const QJsonValue &value);
// Qt's colour names ("#rgb" ... "#aarrggbb", SVG names, "transparent"); invalid otherwise.
QColor apiColor(const QJsonValue &value);
