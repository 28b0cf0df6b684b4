#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QString>

// A set of JSON Schema documents (draft 2020-12) that refer to each other by relative "$ref"s,
// with a validator for the keywords the OASIS STIX 2.1 schemas use: type, enum, const, pattern,
// lengths, bounds, items, contains, required, properties, patternProperties,
// additionalProperties, minProperties, propertyNames, allOf, anyOf, oneOf, not, if/then/else.
// "format" is not asserted (as most validators do by default). Documents are named by their
// path below the loaded folder, e.g. "sdos/indicator.json".
class JsonSchemaSet
{
public:
    // Reads every "*.json" below `folder` (a directory or a resource path). False, with the
    // first unreadable file in `error`, when one is not a JSON object.
    bool load(const QString &folder, QString *error = nullptr);

    bool contains(const QString &name) const { return docs_.contains(name); }
    bool isEmpty() const { return docs_.isEmpty(); }

    // True when `value` satisfies the document `name`; false for an unknown document.
    bool validate(const QJsonValue &value, const QString &name) const;

    // What a property of objects of document `name` holds: the subschema found under
    // "properties" (through "$ref", "allOf", "oneOf" and "anyOf"), its "$ref"s followed, with
    // the document it lives in. Empty when the document says nothing of the property.
    struct Located
    {
        QJsonObject schema;
        QString doc;
    };
    Located propertySchema(const QString &name, const QString &property) const;
    // The JSON type a subschema asks for ("string", "array", "integer", ...), following "$ref"
    // and "allOf"; empty when it asks for none.
    QString typeOf(const Located &schema) const;
    // The subschema of the items of an array subschema.
    Located itemsOf(const Located &schema) const;
    // True when some subschema that document `name` gives the property accepts `value` (a
    // property may be defined in several branches, as "is_family" in each of malware's "oneOf").
    bool propertyAccepts(const QString &name, const QString &property, const QJsonValue &value) const;

private:
    bool check(const QJsonValue &value, const QJsonValue &schema, const QString &doc, int depth) const;
    bool checkObject(const QJsonObject &obj, const QJsonObject &schema, const QString &doc, int depth) const;
    Located resolve(const QString &ref, const QString &doc) const;
    Located deref(Located schema) const;
    // The subschemas of `property` below `schema`; stops at the first one unless `all`.
    bool findProperty(const QJsonObject &schema, const QString &doc, const QString &property,
                      QList<Located> *found, bool all, int depth) const;
    bool matches(const QString &pattern, const QString &text) const;

    QHash<QString, QJsonObject> docs_;
    mutable QHash<QString, QRegularExpression> patterns_;
};
