#include "sqlvalues.h"

#include "validityrange.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

void putDigits(QChar *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
}

} // namespace

QString dateToIsoText(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return QString();
    // Dates in UTC, most of a large project's, are written without Qt's general formatter:
    // "yyyy-MM-ddTHH:mm:ssZ", as Qt::ISODate gives them.
    if (date->timeSpec() == Qt::UTC) {
        const QDate day = date->date();
        const QTime time = date->time();
        if (day.year() >= 0 && day.year() <= 9999) {
            QString text(20, Qt::Uninitialized);
            QChar *out = text.data();
            putDigits(out, day.year(), 4);
            out[4] = u'-';
            putDigits(out + 5, day.month(), 2);
            out[7] = u'-';
            putDigits(out + 8, day.day(), 2);
            out[10] = u'T';
            putDigits(out + 11, time.hour(), 2);
            out[13] = u':';
            putDigits(out + 14, time.minute(), 2);
            out[16] = u':';
            putDigits(out + 17, time.second(), 2);
            out[19] = u'Z';
            return text;
        }
    }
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
    // As a date from elsewhere: a local time the clock skipped (a project written in another
    // zone) still loads, and a save does not erase it.
    const QDateTime parsed = readIsoInstant(text);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

QString colorToHexRgb(const QColor &color)
{
    if (!color.isValid())
        return QString();
    // QColor::name's "#rrggbb", without its formatter: one per node and relation of a save.
    static const char16_t digits[] = u"0123456789abcdef";
    const QRgb rgb = color.rgb();
    QString text(7, Qt::Uninitialized);
    QChar *out = text.data();
    out[0] = u'#';
    const int parts[] = {qRed(rgb), qGreen(rgb), qBlue(rgb)};
    for (int i = 0; i < 3; ++i) {
        out[1 + 2 * i] = digits[parts[i] >> 4];
        out[2 + 2 * i] = digits[parts[i] & 15];
    }
    return text;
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
