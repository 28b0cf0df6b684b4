#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

// How the values of STIX properties are kept as attribute texts by the import and read back by
// the export, so that a value goes back out with its JSON type and its written precision.

// The text of a property that no schema types (a custom property such as "x_mitre_deprecated"):
// a string as it is, unless the text would read back as another JSON value ("false", "42",
// "null", "[1]"), then as a JSON string; any other value as its compact JSON ("false", "0.75",
// "{\"a\":null}").
QString customPropertyText(const QJsonValue &value);

// The value of such a text: the one JSON value it holds, else the text itself as a string.
QJsonValue customPropertyValue(const QString &text);

// A number as a text that reads back as the same number ("85", "0.1", "9007199254740993").
QString exactNumberText(const QJsonValue &number);

// True when `bound` is the instant of the STIX timestamp `text` as Kalvio keeps it: to the
// millisecond, or to the second once the record went through a project, which keeps validity
// bounds to the second.
bool isKeptInstantOf(const QDateTime &bound, const QString &text);
