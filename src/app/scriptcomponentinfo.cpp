/*
 * Reads a component folder's config.json into a ScriptComponentInfo, each key falling back to a
 * default when it is absent or not a string.
 */
#include "scriptcomponentinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<ScriptComponentInfo> readScriptComponent(const QString &componentFolder,
                                                       const QString &category)
{
    const QDir dir(componentFolder);
    QFile file(dir.filePath(QStringLiteral("config.json")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error or a top-level array gives no component, as an unopenable file does.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject descriptor = doc.object();
    // Any non-string value, a number or null included, counts as missing and takes the fallback.
    const auto text = [&descriptor](const char *key, const QString &fallback) {
        const QJsonValue value = descriptor.value(QLatin1String(key));
        return value.isString() ? value.toString() : fallback;
    };

    const QString folderName = QFileInfo(componentFolder).fileName();
    ScriptComponentInfo info;
    info.id = text("id", folderName);
    info.name = text("name", folderName);
    info.category = text("category", category);
    info.entryPoint = text("entry_point", QStringLiteral("main.py"));
    info.description = text("description", QString());
    info.folder = dir.absolutePath();
    // Only the language is normalised, so " Python " is stored as "python"; other fields keep
    // their spacing and case.
    info.language = text("language", QStringLiteral("python")).trimmed().toLower();
    return info;
}
