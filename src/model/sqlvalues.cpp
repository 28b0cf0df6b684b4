#include "sqlvalues.h"

#include <QSqlError>
#include <QSqlQuery>

QString dateToIsoText(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return QString();
    return date->toString(Qt::ISODate);
}

namespace {

// The digits of text[at, at + count), or -1.
int isoNumber(const QString &text, int at, int count)
{
    int n = 0;
    for (int i = at; i < at + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// "yyyy-MM-ddTHH:mm:ssZ", what a save writes for a date in UTC, read without Qt's general
// parser (a large project holds hundreds of thousands); anything else is left to it.
std::optional<QDateTime> utcIsoDate(const QString &text)
{
    if (text.size() != 20 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T' || text.at(13) != u':'
        || text.at(16) != u':' || text.at(19) != u'Z')
        return std::nullopt;
    const int year = isoNumber(text, 0, 4);
    const int month = isoNumber(text, 5, 2);
    const int day = isoNumber(text, 8, 2);
    const int hour = isoNumber(text, 11, 2);
    const int minute = isoNumber(text, 14, 2);
    const int second = isoNumber(text, 17, 2);
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

std::optional<QDateTime> dateFromIsoText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    if (const std::optional<QDateTime> utc = utcIsoDate(text))
        return utc;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

QString colorToHexRgb(const QColor &color)
{
    return color.isValid() ? color.name(QColor::HexRgb) : QString();
}

QString colorToHexArgb(const QColor &color)
{
    return color.isValid() ? color.name(QColor::HexArgb) : QString();
}

QColor colorFromText(const QString &text)
{
    if (text.isEmpty())
        return QColor();
    return QColor(text);
}

bool execSqlReporting(QSqlQuery &query, const char *statement, QString *error)
{
    const QString sql = QString::fromLatin1(statement);
    if (query.exec(sql))
        return true;
    if (error)
        *error = QStringLiteral("[%1] %2").arg(sql, query.lastError().text());
    return false;
}

QString textOf(const QSqlQuery &query, int column)
{
    return query.value(column).toString();
}
