/*
 * Maps a STIX type to its bundled schema document and tells whether a schema declares a property;
 * the schemas are loaded once from resources and shared by every lookup.
 */
#include "stixschemas.h"

const JsonSchemaSet &stixSchemas()
{
    // Built on the first call only; later calls reuse the same set.
    static const JsonSchemaSet set = [] {
        JsonSchemaSet schemas;
        schemas.load(QStringLiteral(":/stix21/schemas"));
        return schemas;
    }();
    return set;
}

QString stixSchemaOfType(const QString &type)
{
    if (type.isEmpty())
        return QString();
    // Folders are tried in this order, so a type present in two folders resolves to the first.
    for (const char *folder : {"sdos/", "observables/", "sros/"}) {
        const QString name = QLatin1String(folder) + type + QLatin1String(".json");
        if (stixSchemas().contains(name))
            return name;
    }
    // These two names are returned without checking that the set holds the document.
    if (type == QLatin1String("marking-definition") || type == QLatin1String("language-content"))
        return QStringLiteral("common/") + type + QLatin1String(".json");
    return QString();
}

bool isObservableSchema(const QString &schema)
{
    return schema.startsWith(QLatin1String("observables/"));
}

bool stixSchemaHasProperty(const QString &schema, const QString &name)
{
    return !schema.isEmpty() && !stixSchemas().propertySchema(schema, name).doc.isEmpty();
}

