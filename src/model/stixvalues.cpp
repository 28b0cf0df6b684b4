#include "stixvalues.h"

#include "stiximport.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The one JSON value a text holds (a literal, a number, a quoted string, an array or an object).
std::optional<QJsonValue> jsonLiteral(const QString &text)
{
    QJsonParseError error;
    // Qt reads only arrays and objects at the top: a bare value is read as the one item of a list.
    const QJsonDocument doc = QJsonDocument::fromJson('[' + text.toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first();
}

QString compactJson(const QJsonValue &value)
{
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.mid(1, list.size() - 2));
}

} // namespace

QString customPropertyText(const QJsonValue &value)
{
    if (value.isString()) {
        const QString text = value.toString();
        return jsonLiteral(text) ? compactJson(value) : text;
    }
    if (value.isUndefined())
        return QString();
    return compactJson(value);
}

QJsonValue customPropertyValue(const QString &text)
{
    return jsonLiteral(text).value_or(QJsonValue(text));
}

QString exactNumberText(const QJsonValue &number)
{
    return compactJson(number);
}

bool isKeptInstantOf(const QDateTime &bound, const QString &text)
{
    const QDateTime instant = parseStixTimestamp(text);
    if (!instant.isValid() || !bound.isValid())
        return false;
    if (bound == instant)
        return true;
    const QDateTime toTheSecond = instant.addMSecs(-instant.time().msec());
    return bound.time().msec() == 0 && bound == toTheSecond;
}
