#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

class QSqlQuery;

// Conversions between record values and project database columns. A null QString binds as
// SQL NULL, so "unset" and "invalid" come out as NULL columns.

// ISO 8601 (Qt::ISODate) of a set and valid date-time; a null text otherwise.
QString dateToIsoText(const std::optional<QDateTime> &date);
// Unset for an empty text or one that does not parse as ISO 8601 (readIsoInstant: a text
// without zone is local time).
std::optional<QDateTime> dateFromIsoText(const QString &text);

// "#rrggbb" in lower case (alpha dropped); a null text for an invalid colour.
QString colorToHexRgb(const QColor &color);
// "#aarrggbb" in lower case, alpha first; a null text for an invalid colour.
QString colorToHexArgb(const QColor &color);
// Qt's colour parsing ("#rgb", "#rrggbb", "#aarrggbb", SVG names, ...); invalid when empty
// or unparsable.
QColor colorFromText(const QString &text);

// The text of `column` of the query's current row.
QString textOf(const QSqlQuery &query, int column);

// Executes `statement` on `query`; on failure writes "[statement] driver text" into `error`
// when one is passed.
bool execSqlReporting(QSqlQuery &query, const char *statement, QString *error);
