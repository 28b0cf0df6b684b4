#include "apibodyrules.h"

#include "model/sqlvalues.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString compactJson(const QJsonValue &value)
{
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

} // namespace

// The empty text, never a null one: the store writes a null text as SQL NULL, while the window
// stores empty labels and types as empty texts.
QString apiTrimmedText(const QJsonValue &value)
{
    const QString text = value.isString() ? value.toString().trimmed() : QString();
    return text.isNull() ? QStringLiteral("") : text;
}

QString apiText(const QJsonValue &value)
{
    const QString text = value.isString() ? value.toString() : QString();
    return text.isNull() ? QStringLiteral("") : text;
}

QString apiAttributeText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: return QString::number(value.toDouble(), 'g', 6);
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
    case QJsonValue::Object: return compactJson(value);
    default: return QString();
    }
}

QVariant apiAttributeValue(const QJsonValue &value)
{
    if (value.isArray() || value.isObject())
        return compactJson(value);
    if (value.isUndefined())
        return QVariant();
    return value.toVariant();
}

std::optional<QDateTime> apiDate(const QJsonValue &value)
{
    const QDateTime date = QDateTime::fromString(apiText(value), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QColor apiColor(const QJsonValue &value)
{
    return colorFromText(apiText(value));
}
