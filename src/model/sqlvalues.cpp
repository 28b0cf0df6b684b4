#include "sqlvalues.h"

#include <QSqlError>
#include <QSqlQuery>

QString dateToIsoText(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return QString();
    return date->toString(Qt::ISODate);
}

std::optional<QDateTime> dateFromIsoText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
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
