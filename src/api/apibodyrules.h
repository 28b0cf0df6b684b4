#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <optional>

// How the REST API reads the values of request bodies. A value of the wrong JSON type is no
// error: each rule says what it gives instead.

// A JSON string trimmed at both ends; any other type gives the empty text.
QString apiTrimmedText(const QJsonValue &value);
// A JSON string unchanged; any other type gives the empty text.
QString apiText(const QJsonValue &value);
// The attribute text rule: a string unchanged, a number with six significant digits ('g'),
// "true"/"false", the empty text for null and absence, arrays and objects as compact JSON.
QString apiAttributeText(const QJsonValue &value);
// The attribute value rule of relations: QJsonValue::toVariant for strings, numbers, booleans
// and null (absence: the empty variant); arrays and objects as their compact JSON text, the
// form in which the project keeps them.
QVariant apiAttributeValue(const QJsonValue &value);
// An ISO 8601 date-time (a date alone: the start of that day); unset when it does not parse.
std::optional<QDateTime> apiDate(const QJsonValue &value);
// Qt's colour names ("#rgb" ... "#aarrggbb", SVG names, "transparent"); invalid otherwise.
QColor apiColor(const QJsonValue &value);
