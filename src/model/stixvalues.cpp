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

// The value a text has by its look alone: a boolean, a list or an object in JSON.
std::optional<QJsonValue> lookedUpValue(const QString &text)
{
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return QJsonValue(text == QLatin1String("true"));
    if (!text.startsWith(QLatin1Char('[')) && !text.startsWith(QLatin1Char('{')))
        return std::nullopt;
    const std::optional<QJsonValue> value = jsonLiteral(text);
    if (value && (value->isArray() || value->isObject()))
        return value;
    return std::nullopt;
}

} // namespace

QString compactJson(const QJsonValue &value)
{
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.mid(1, list.size() - 2));
}

QString customPropertyText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isUndefined())
        return QString();
    return compactJson(value);
}

void CustomJsonNames::add(const QString &name, const QJsonValue &value)
{
    if (!value.isString()) {
        names << name;
        needed = true;
    } else if (lookedUpValue(value.toString())) {
        needed = true; // a text that its look would misread
    }
}

CustomTyping::CustomTyping(const QString &listText)
    : listed_(true)
{
    for (const QString &name : listText.split(QLatin1Char(','), Qt::SkipEmptyParts))
        json_.insert(name.trimmed());
}

QJsonValue CustomTyping::value(const QString &name, const QString &text) const
{
    if (!listed_)
        return lookedUpValue(text).value_or(QJsonValue(text));
    if (json_.contains(name))
        return jsonLiteral(text).value_or(QJsonValue(text));
    return QJsonValue(text);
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
