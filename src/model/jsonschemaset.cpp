/*
 * Loads a folder of JSON Schema documents into a map keyed by their path below that folder and
 * validates values against them by recursive descent. check walks one schema object keyword by
 * keyword, hands object keywords to checkObject and follows "$ref" through resolve, which turns a
 * reference into a document path relative to the referring document plus a JSON pointer. Every
 * nested call adds one to a depth that is cut off past kMaxDepth. findProperty, typeOf and itemsOf
 * answer what a property holds, using deref to follow chains of "$ref", and compiled expressions
 * are cached in patterns_ across calls.
 */
#include "jsonschemaset.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {

// Deeper than any chain of the STIX schemas; stops a "$ref" cycle.
constexpr int kMaxDepth = 64;

// QJsonValue stores every number as a double, so "number" is any double and "integer" a double
// without a fractional part (3.0 passes, 3.5 fails). The finiteness test keeps out an infinity,
// whose floor equals itself. An unknown type name matches nothing.
bool hasType(const QJsonValue &value, const QString &type)
{
    if (type == QLatin1String("string"))
        return value.isString();
    if (type == QLatin1String("object"))
        return value.isObject();
    if (type == QLatin1String("array"))
        return value.isArray();
    if (type == QLatin1String("boolean"))
        return value.isBool();
    if (type == QLatin1String("null"))
        return value.isNull();
    if (type == QLatin1String("number"))
        return value.isDouble();
    if (type == QLatin1String("integer"))
        return value.isDouble() && std::floor(value.toDouble()) == value.toDouble()
               && std::isfinite(value.toDouble());
    return false;
}

} // namespace

bool JsonSchemaSet::load(const QString &folder, QString *error)
{
    const QDir root(folder);
    // Keys are taken relative to this root so that the paths resolve builds from relative "$ref"s
    // find them.
    QDirIterator it(folder, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened gives a null document and fails like invalid JSON or a
        // top-level array. Documents read before the failing one stay loaded.
        const QJsonDocument doc = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll())
                                                                 : QJsonDocument();
        if (!doc.isObject()) {
            if (error)
                *error = path;
            return false;
        }
        docs_.insert(root.relativeFilePath(path), doc.object());
    }
    return true;
}

bool JsonSchemaSet::validate(const QJsonValue &value, const QString &name) const
{
    // The document's own name is passed as the base against which its relative "$ref"s resolve.
    const auto it = docs_.constFind(name);
    return it != docs_.constEnd() && check(value, *it, name, 0);
}

JsonSchemaSet::Located JsonSchemaSet::resolve(const QString &ref, const QString &doc) const
{
    // Example: "../common/core.json#/definitions/id" from "sdos/indicator.json" gives path
    // "../common/core.json" and pointer "/definitions/id". The document becomes
    // cleanPath("sdos/../common/core.json") = "common/core.json", then the steps "definitions" and
    // "id" are walked. A reference starting with "#" stays in the current document. A missing
    // document or step ends in an empty object, which check accepts for any value.
    const int hash = ref.indexOf(QLatin1Char('#'));
    const QString path = hash < 0 ? ref : ref.left(hash);
    const QString pointer = hash < 0 ? QString() : ref.mid(hash + 1);
    Located found;
    found.doc = path.isEmpty() ? doc : QDir::cleanPath(QFileInfo(doc).path() + QLatin1Char('/') + path);
    QJsonValue node = docs_.value(found.doc);
    const QStringList steps = pointer.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &step : steps)
        node = node.toObject().value(step);
    found.schema = node.toObject();
    return found;
}

JsonSchemaSet::Located JsonSchemaSet::deref(Located schema) const
{
    // The loop goes on only while the schema reached consists of a "$ref". Keywords beside a
    // "$ref" are dropped, since resolve returns the target alone. After kMaxDepth hops the result
    // may still hold a "$ref".
    for (int depth = 0; depth < kMaxDepth && schema.schema.contains(QLatin1String("$ref")); ++depth)
        schema = resolve(schema.schema.value(QLatin1String("$ref")).toString(), schema.doc);
    return schema;
}

bool JsonSchemaSet::matches(const QString &pattern, const QString &text) const
{
    // patterns_ is mutable so that the const check can fill the cache. match() searches anywhere
    // in the text, so a pattern is unanchored unless it uses ^ or $.
    auto it = patterns_.find(pattern);
    if (it == patterns_.end())
        it = patterns_.insert(pattern, QRegularExpression(pattern));
    // An expression the engine cannot read refuses every value rather than letting any through.
    return it->isValid() && it->match(text).hasMatch();
}

bool JsonSchemaSet::check(const QJsonValue &value, const QJsonValue &schemaValue, const QString &doc,
                          int depth) const
{
    // Boolean schemas come before the depth test: true accepts any value and false rejects all.
    if (schemaValue.isBool())
        return schemaValue.toBool();
    if (depth > kMaxDepth)
        return false;
    // A value that is neither boolean nor object becomes an empty object and constrains nothing.
    const QJsonObject schema = schemaValue.toObject();

    // The reference is one more constraint, and the keywords beside it still apply below.
    if (schema.contains(QLatin1String("$ref"))) {
        const Located target = resolve(schema.value(QLatin1String("$ref")).toString(), doc);
        if (!check(value, target.schema, target.doc, depth + 1))
            return false;
    }

    const QJsonValue type = schema.value(QLatin1String("type"));
    if (type.isString() && !hasType(value, type.toString()))
        return false;
    if (type.isArray()) {
        bool any = false;
        // An entry that is not a string gives an empty name, which hasType never matches.
        for (const QJsonValue &t : type.toArray())
            any = any || hasType(value, t.toString());
        if (!any)
            return false;
    }
    if (schema.contains(QLatin1String("enum"))) {
        const QJsonArray options = schema.value(QLatin1String("enum")).toArray();
        // QJsonArray::contains compares with ==, so 1 and 1.0 are the same option.
        if (!options.contains(value))
            return false;
    }
    if (schema.contains(QLatin1String("const")) && schema.value(QLatin1String("const")) != value)
        return false;

    if (value.isString()) {
        const QString text = value.toString();
        if (schema.contains(QLatin1String("pattern"))
            && !matches(schema.value(QLatin1String("pattern")).toString(), text))
            return false;
        // The lengths count UTF-16 code units of the QString.
        if (schema.contains(QLatin1String("minLength"))
            && text.size() < schema.value(QLatin1String("minLength")).toInt())
            return false;
        if (schema.contains(QLatin1String("maxLength"))
            && text.size() > schema.value(QLatin1String("maxLength")).toInt())
            return false;
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Both bounds are inclusive.
        if (schema.contains(QLatin1String("minimum")) && number < schema.value(QLatin1String("minimum")).toDouble())
            return false;
        if (schema.contains(QLatin1String("maximum")) && number > schema.value(QLatin1String("maximum")).toDouble())
            return false;
    }
    if (value.isArray()) {
        const QJsonArray items = value.toArray();
        if (schema.contains(QLatin1String("minItems")) && items.size() < schema.value(QLatin1String("minItems")).toInt())
            return false;
        // Every element is checked against the one "items" schema.
        if (schema.contains(QLatin1String("items"))) {
            for (const QJsonValue &item : items) {
                if (!check(item, schema.value(QLatin1String("items")), doc, depth + 1))
                    return false;
            }
        }
        if (schema.contains(QLatin1String("contains"))) {
            // At least one element must pass, so an empty array fails. Once one passes, later
            // elements are not checked.
            bool any = false;
            for (const QJsonValue &item : items)
                any = any || check(item, schema.value(QLatin1String("contains")), doc, depth + 1);
            if (!any)
                return false;
        }
    }
    // The depth is passed on unchanged; checkObject adds one for each of its subchecks.
    if (value.isObject() && !checkObject(value.toObject(), schema, doc, depth))
        return false;

    for (const QJsonValue &part : schema.value(QLatin1String("allOf")).toArray()) {
        if (!check(value, part, doc, depth + 1))
            return false;
    }
    // An "anyOf" with an empty array accepts nothing.
    if (schema.contains(QLatin1String("anyOf"))) {
        bool any = false;
        for (const QJsonValue &part : schema.value(QLatin1String("anyOf")).toArray())
            any = any || check(value, part, doc, depth + 1);
        if (!any)
            return false;
    }
    if (schema.contains(QLatin1String("oneOf"))) {
        int passed = 0;
        // Every branch is checked, with no early stop, since exactly one must pass. With two
        // branches both passing, passed is 2 and the value is refused.
        for (const QJsonValue &part : schema.value(QLatin1String("oneOf")).toArray())
            passed += check(value, part, doc, depth + 1) ? 1 : 0;
        if (passed != 1)
            return false;
    }
    if (schema.contains(QLatin1String("not")) && check(value, schema.value(QLatin1String("not")), doc, depth + 1))
        return false;
    if (schema.contains(QLatin1String("if"))) {
        // "if" only picks the branch; a value failing "if" is not refused by it, and a missing
        // branch accepts.
        const bool condition = check(value, schema.value(QLatin1String("if")), doc, depth + 1);
        const QLatin1String branch(condition ? "then" : "else");
        if (schema.contains(branch) && !check(value, schema.value(branch), doc, depth + 1))
            return false;
    }
    return true;
}

bool JsonSchemaSet::checkObject(const QJsonObject &obj, const QJsonObject &schema, const QString &doc,
                                int depth) const
{
    // Names are compared as strings, so a non-string entry asks for the key "".
    for (const QJsonValue &name : schema.value(QLatin1String("required")).toArray()) {
        if (!obj.contains(name.toString()))
            return false;
    }
    if (schema.contains(QLatin1String("minProperties"))
        && obj.size() < schema.value(QLatin1String("minProperties")).toInt())
        return false;

    const QJsonObject properties = schema.value(QLatin1String("properties")).toObject();
    const QJsonObject patterns = schema.value(QLatin1String("patternProperties")).toObject();
    const bool closed = schema.contains(QLatin1String("additionalProperties"));
    const bool namesChecked = schema.contains(QLatin1String("propertyNames"));
    // Without any keyword that looks at each property there is nothing left to check.
    if (properties.isEmpty() && patterns.isEmpty() && !closed && !namesChecked)
        return true;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const QString &name = it.key();
        if (namesChecked && !check(QJsonValue(name), schema.value(QLatin1String("propertyNames")), doc, depth + 1))
            return false;
        // A property may be checked by "properties" and by every pattern its name matches; it
        // counts as known after either.
        bool known = false;
        if (properties.contains(name)) {
            known = true;
            if (!check(*it, properties.value(name), doc, depth + 1))
                return false;
        }
        for (auto p = patterns.begin(); p != patterns.end(); ++p) {
            if (!matches(p.key(), name))
                continue;
            known = true;
            if (!check(*it, *p, doc, depth + 1))
                return false;
        }
        // The presence of "additionalProperties" only selects the check; its value (true, false or
        // a schema) decides it, and it sees only properties that neither "properties" nor a
        // pattern covered.
        if (!known && closed && !check(*it, schema.value(QLatin1String("additionalProperties")), doc, depth + 1))
            return false;
    }
    return true;
}

// Search order: the schema's own "properties", then its "$ref" target, then each branch of allOf,
// oneOf and anyOf in turn. Branches are inline, so they keep the caller's document. Each hit is
// appended after deref. The result tells whether `found` holds anything, including entries added
// earlier in the same search.
bool JsonSchemaSet::findProperty(const QJsonObject &schema, const QString &doc, const QString &property,
                                 QList<Located> *found, bool all, int depth) const
{
    if (depth > kMaxDepth)
        return false;
    const QJsonObject properties = schema.value(QLatin1String("properties")).toObject();
    if (properties.contains(property)) {
        found->append(deref(Located{properties.value(property).toObject(), doc}));
        if (!all)
            return true;
    }
    if (schema.contains(QLatin1String("$ref"))) {
        const Located target = resolve(schema.value(QLatin1String("$ref")).toString(), doc);
        if (findProperty(target.schema, target.doc, property, found, all, depth + 1) && !all)
            return true;
    }
    for (const char *key : {"allOf", "oneOf", "anyOf"}) {
        for (const QJsonValue &part : schema.value(QLatin1String(key)).toArray()) {
            if (findProperty(part.toObject(), doc, property, found, all, depth + 1) && !all)
                return true;
        }
    }
    return !found->isEmpty();
}

// Takes the first hit in search order. An unknown document or property gives an empty Located.
JsonSchemaSet::Located JsonSchemaSet::propertySchema(const QString &name, const QString &property) const
{
    QList<Located> found;
    const auto it = docs_.constFind(name);
    if (it != docs_.constEnd())
        findProperty(*it, name, property, &found, false, 0);
    return found.isEmpty() ? Located() : found.first();
}

bool JsonSchemaSet::propertyAccepts(const QString &name, const QString &property, const QJsonValue &value) const
{
    QList<Located> found;
    const auto it = docs_.constFind(name);
    if (it != docs_.constEnd())
        findProperty(*it, name, property, &found, true, 0);
    // False when no subschema was found. Each one is checked from depth zero.
    return std::any_of(found.cbegin(), found.cend(),
                       [&](const Located &where) { return check(value, where.schema, where.doc, 0); });
}

QString JsonSchemaSet::typeOf(const Located &schema) const
{
    const Located target = deref(schema);
    // Only a string "type" counts; a list of types gives an empty result. Then the "allOf" parts
    // are tried in order and the first that names a type wins.
    const QString type = target.schema.value(QLatin1String("type")).toString();
    if (!type.isEmpty())
        return type;
    for (const QJsonValue &part : target.schema.value(QLatin1String("allOf")).toArray()) {
        const QString inner = typeOf(Located{part.toObject(), target.doc});
        if (!inner.isEmpty())
            return inner;
    }
    return QString();
}

JsonSchemaSet::Located JsonSchemaSet::itemsOf(const Located &schema) const
{
    const Located target = deref(schema);
    // A missing "items" gives an empty schema in the array schema's document.
    return deref(Located{target.schema.value(QLatin1String("items")).toObject(), target.doc});
}
