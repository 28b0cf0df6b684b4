#include "stixexport.h"

#include "graph.h"
#include "recordids.h"
#include "stiximport.h"
#include "stixschemas.h"
#include "stixvalues.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <optional>

namespace {

// Namespace of the ids derived from Kalvio ids: the same record gets the same STIX id each time.
const QUuid kIdNamespace(QStringLiteral("{e485eb98-5b5f-4721-997a-be4b8267a1ea}"));

// Custom objects are typed by the common properties that every STIX object may have.
const QString kCoreSchema = QStringLiteral("common/core.json");

QString stixExportTr(const char *text)
{
    return QCoreApplication::translate("StixExport", text);
}

bool isStixIdentifier(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        "^[a-z][a-z0-9-]+[a-z0-9]--[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[1-5][0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}$"));
    return form.match(text).hasMatch();
}

// "<type>--<UUID>": the record's own id when it already has that form, else one derived from it.
QString stixId(const QString &kalvioId, const QString &type)
{
    if (kalvioId.startsWith(type + QLatin1String("--")) && isStixIdentifier(kalvioId))
        return kalvioId;
    return type + QLatin1String("--") + QUuid::createUuidV5(kIdNamespace, kalvioId).toString(QUuid::WithoutBraces);
}

// Lower-case ASCII letters and digits, runs of anything else as one hyphen ("Adresse ETH" gives
// "adresse-eth", "Société" gives "societe").
QString typeSlug(const QString &text)
{
    const QString folded = text.normalized(QString::NormalizationForm_KD).toLower();
    QString out;
    bool gap = false;
    for (const QChar c : folded) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            if (gap && !out.isEmpty())
                out += QLatin1Char('-');
            gap = false;
            out += c;
        } else if (c.category() != QChar::Mark_NonSpacing) {
            gap = true;
        }
    }
    return out.left(200);
}

QString customType(const QString &kalvioType)
{
    const QString slug = typeSlug(kalvioType);
    return QStringLiteral("x-kalvio-") + (slug.isEmpty() ? QStringLiteral("node") : slug);
}

// A custom type of another producer ("x-mitre-tactic"): its objects keep it.
bool isForeignCustomType(const QString &type)
{
    static const QRegularExpression form(QStringLiteral("^x-[a-z0-9]+(-[a-z0-9]+)*$"));
    return type.size() <= 250 && form.match(type).hasMatch();
}

QString relationshipType(const QString &kalvioType)
{
    static const QRegularExpression form(QStringLiteral("^[a-z0-9\\-]+$"));
    if (form.match(kalvioType).hasMatch())
        return kalvioType;
    const QString slug = typeSlug(kalvioType);
    return slug.isEmpty() ? QStringLiteral("related-to") : slug;
}

// A name the schemas accept for a custom property of any object.
bool isPlainPropertyName(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^[a-z][a-z0-9_]{2,249}$"));
    // Names that the common schemas type or forbid: they go out with Kalvio's leftovers.
    static const QSet<QString> taken{
        QStringLiteral("severity"),           QStringLiteral("action"),      QStringLiteral("username"),
        QStringLiteral("phone_numbers"),      QStringLiteral("defanged"),    QStringLiteral("extensions"),
        QStringLiteral("object_marking_refs"), QStringLiteral("granular_markings")};
    return form.match(name).hasMatch() && !name.endsWith(QLatin1String("_hex"))
           && !name.endsWith(QLatin1String("_bin")) && !taken.contains(name);
}

// The schema a node of this type is written against: its STIX type's, relations' aside.
QString nodeSchema(const QString &type)
{
    const QString schema = stixSchemaOfType(type);
    return schema.startsWith(QLatin1String("sros/")) ? QString() : schema;
}

// The list a text holds in JSON ("[...]"): the import keeps so the lists that a ", " join would
// not give back item for item.
std::optional<QJsonArray> jsonArrayText(const QString &text)
{
    if (!text.startsWith(QLatin1Char('[')))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    return doc.array();
}

// The value of a "stix:" text as the schema types the property; nothing when it does not fit.
std::optional<QJsonValue> typedValue(const QString &text, const JsonSchemaSet::Located &where)
{
    const JsonSchemaSet &schemas = stixSchemas();
    const QString type = schemas.typeOf(where);
    bool ok = false;
    if (type.isEmpty() || type == QLatin1String("string"))
        return QJsonValue(text);
    if (type == QLatin1String("boolean")) {
        if (text == QLatin1String("true") || text == QLatin1String("false"))
            return QJsonValue(text == QLatin1String("true"));
        return std::nullopt;
    }
    if (type == QLatin1String("integer")) {
        const qint64 number = text.trimmed().toLongLong(&ok);
        return ok ? std::optional<QJsonValue>(QJsonValue(number)) : std::nullopt;
    }
    if (type == QLatin1String("number")) {
        const double number = text.trimmed().toDouble(&ok);
        return ok ? std::optional<QJsonValue>(QJsonValue(number)) : std::nullopt;
    }
    if (type == QLatin1String("object")) {
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        return doc.isObject() ? std::optional<QJsonValue>(doc.object()) : std::nullopt;
    }
    if (type != QLatin1String("array"))
        return std::nullopt;
    if (const std::optional<QJsonArray> array = jsonArrayText(text))
        return QJsonValue(*array);
    // Otherwise the import joined the items with ", ": objects as compact JSON, others as texts.
    const JsonSchemaSet::Located items = schemas.itemsOf(where);
    if (schemas.typeOf(items) == QLatin1String("object")) {
        const QJsonDocument doc = QJsonDocument::fromJson('[' + text.toUtf8() + ']');
        return doc.isArray() ? std::optional<QJsonValue>(doc.array()) : std::nullopt;
    }
    QJsonArray array;
    for (const QString &part : text.split(QStringLiteral(", "))) {
        const std::optional<QJsonValue> element = typedValue(part, items);
        if (!element)
            return std::nullopt;
        array.append(*element);
    }
    return QJsonValue(array);
}

// A "stix:" property under its own name: typed as the object's schema says, else as a custom
// property (as `custom` reads it); nothing when it goes to Kalvio's leftovers.
std::optional<QJsonValue> propertyValue(const QString &name, const QVariant &value, const QString &schema,
                                        const CustomTyping &custom)
{
    const JsonSchemaSet &schemas = stixSchemas();
    const QString text = value.toString();
    const JsonSchemaSet::Located where = schemas.propertySchema(schema, name);
    // A property the schema names without a type is read as a custom one.
    if (!where.doc.isEmpty() && !schemas.typeOf(where).isEmpty()) {
        // A relation attribute held as a boolean goes out as one where the schema wants it.
        const std::optional<QJsonValue> typed =
            value.typeId() == QMetaType::Bool && schemas.typeOf(where) == QLatin1String("boolean")
                ? std::optional<QJsonValue>(QJsonValue(value.toBool()))
                : typedValue(text, where);
        if (!typed || !schemas.propertyAccepts(schema, name, *typed))
            return std::nullopt;
        return typed;
    }
    if (where.doc.isEmpty() && !isPlainPropertyName(name))
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return QJsonValue(value.toDouble());
    default: {
        // The schemas refuse a custom property that is null or an empty list.
        const QJsonValue read = custom.value(name, text);
        if (read.isNull() || (read.isArray() && read.toArray().isEmpty()))
            return std::nullopt;
        if (!where.doc.isEmpty() && !schemas.propertyAccepts(schema, name, read))
            return std::nullopt;
        return read;
    }
    }
}

// True for an empty text where the schema wants another type than a text: an analyst's emptied
// value, which says nothing.
bool isEmptyNonText(const QString &name, const QVariant &value, const QString &schema)
{
    if (!value.toString().isEmpty() || value.typeId() != QMetaType::QString)
        return false;
    const JsonSchemaSet &schemas = stixSchemas();
    const JsonSchemaSet::Located where = schemas.propertySchema(schema, name);
    const QString type = where.doc.isEmpty() ? QString() : schemas.typeOf(where);
    return !type.isEmpty() && type != QLatin1String("string");
}

// Writes the "stix:" properties into `obj`, except the `reserved` names, which the object's
// own fields cover. What the object cannot hold under its own name, and the names in
// `leftover`, go to Kalvio's leftovers; with `allLeftover` every property does.
void insertProperties(QJsonObject *obj, const QMap<QString, QVariant> &properties, const QString &schema,
                      const QSet<QString> &reserved, const QSet<QString> &leftover = {}, bool allLeftover = false)
{
    const auto list = properties.constFind(kStixPrefix + StixKalvio::jsonValues);
    const CustomTyping custom = list == properties.cend() ? CustomTyping() : CustomTyping(list->toString());
    QJsonObject leftovers;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const QString name = it.key().mid(kStixPrefix.size());
        if (reserved.contains(name) || name.startsWith(StixKalvio::prefix) || obj->contains(name)
            || isEmptyNonText(name, it.value(), schema))
            continue;
        const std::optional<QJsonValue> written =
            allLeftover || leftover.contains(name) ? std::nullopt : propertyValue(name, it.value(), schema, custom);
        if (written)
            obj->insert(name, *written);
        else
            leftovers.insert(name, it.value().toString());
    }
    if (!leftovers.isEmpty())
        obj->insert(StixKalvio::properties, leftovers);
}

// The attributes without the "stix:" prefix, in order.
void insertKalvioAttributes(QJsonObject *obj, const QList<Attribute> &attrs)
{
    QJsonArray list;
    for (const Attribute &a : attrs) {
        if (!a.key.startsWith(kStixPrefix))
            list.append(QJsonObject{{QStringLiteral("key"), a.key}, {QStringLiteral("value"), a.value}});
    }
    if (!list.isEmpty())
        obj->insert(StixKalvio::attributes, list);
}

QString textOf(const QMap<QString, QVariant> &properties, const QString &name)
{
    return properties.value(kStixPrefix + name).toString();
}

// A validity bound to write: none when unset or invalid, or when it is what the import took
// from "created" or "modified" for want of the object's own validity.
std::optional<QDateTime> ownBound(const std::optional<QDateTime> &bound, const QString &stamp)
{
    if (!bound || !bound->isValid())
        return std::nullopt;
    if (isKeptInstantOf(*bound, stamp))
        return std::nullopt;
    return *bound;
}

// Names of the validity properties of a type; empty where the type has none.
struct ValidityNames
{
    QString from;
    QString until;
};

// A timestamp as the schemas want it (UTC with "Z"; at least milliseconds where `milliseconds`
// asks for them, as for "created" and "modified"): the text itself when it has that form, else
// the instant it names in STIX form (a feed's time without zone, date alone or offset); empty
// when unreadable.
QString stixTimestampText(const QString &text, bool milliseconds)
{
    static const QString toTheSecond = QStringLiteral(
        "^[0-9]{4}-(0[1-9]|1[012])-(0[1-9]|[12][0-9]|3[01])T([01][0-9]|2[0-3]):([0-5][0-9]):([0-5][0-9]|60)");
    static const QRegularExpression anyDecimals(toTheSecond + QStringLiteral("(\\.[0-9]+)?Z$"));
    static const QRegularExpression withMilliseconds(toTheSecond + QStringLiteral("\\.[0-9]{3,}Z$"));
    if ((milliseconds ? withMilliseconds : anyDecimals).match(text).hasMatch())
        return text;
    return toStixTimestamp(parseStixTimestamp(text));
}

// A bound under the type's own name: the object's own text where the bound is still what it
// said (the record keeps only milliseconds, or seconds once saved), else the bound itself.
QString boundText(const QDateTime &bound, const QMap<QString, QVariant> &properties, const QString &name)
{
    const QString written = textOf(properties, name);
    return isKeptInstantOf(bound, written) ? stixTimestampText(written, false) : toStixTimestamp(bound);
}

// Where the bound is only the import's stand-in, the object's own text of that bound, when it has
// one (at the instant of the stand-in, or kept by an earlier version beside it).
void insertOwnText(QJsonObject *obj, const QMap<QString, QVariant> &properties, const QString &name)
{
    const QString written = textOf(properties, name);
    if (!name.isEmpty() && parseStixTimestamp(written).isValid())
        obj->insert(name, stixTimestampText(written, false));
}

// Writes the validity under the type's own names, else under Kalvio's. `properties` hold the
// object's own texts: "created" and "modified", from which the import may have taken the
// validity, and the validity properties as they were written.
void insertValidity(QJsonObject *obj, const ValidityRange &validity, const ValidityNames &names,
                    const QMap<QString, QVariant> &properties)
{
    std::optional<QDateTime> start = ownBound(validity.start, textOf(properties, QStringLiteral("created")));
    const bool startStandsIn = !start && validity.start && validity.start->isValid();
    if (startStandsIn)
        insertOwnText(obj, properties, names.from);
    // An indicator cannot go without "valid_from": its start is written whatever its origin.
    if (!start && !obj->contains(names.from) && names.from == QLatin1String("valid_from") && startStandsIn)
        start = *validity.start;
    const std::optional<QDateTime> end = ownBound(validity.end, textOf(properties, QStringLiteral("modified")));
    if (!end && validity.end && validity.end->isValid())
        insertOwnText(obj, properties, names.until);
    if (start) {
        if (names.from.isEmpty())
            obj->insert(StixKalvio::validFrom, toStixTimestamp(*start));
        else
            obj->insert(names.from, boundText(*start, properties, names.from));
    }
    if (end) {
        // STIX wants an end after its start: any other end stays Kalvio's own.
        const bool ordered = !validity.start || !validity.start->isValid() || *end > *validity.start;
        if (!names.until.isEmpty() && ordered)
            obj->insert(names.until, boundText(*end, properties, names.until));
        else
            obj->insert(StixKalvio::validUntil, toStixTimestamp(*end));
    }
}

// The members every written object starts with.
QJsonObject objectHead(const QString &type, const QString &kalvioId, bool withSpecVersion)
{
    QJsonObject obj;
    obj.insert(QLatin1String("type"), type);
    const QString id = stixId(kalvioId, type);
    obj.insert(QLatin1String("id"), id);
    if (withSpecVersion)
        obj.insert(QLatin1String("spec_version"), QStringLiteral("2.1"));
    if (id != kalvioId)
        obj.insert(StixKalvio::id, kalvioId);
    return obj;
}

// How a node is written.
enum class NodeForm {
    Standard,      // its STIX type, valid against that type's schema
    ForeignCustom, // the custom type another producer gave it
    KalvioCustom   // Kalvio's own custom type "x-kalvio-<type>"
};

class BundleWriter
{
public:
    explicit BundleWriter(const Graph &graph)
        : graph_(graph), now_(toStixTimestamp(QDateTime::currentDateTimeUtc()))
    {
    }

    // Every object, nodes first, each sorted by id; false when `progress` asked to stop.
    bool objects(QJsonArray *objects, const std::function<bool(qint64, qint64)> &progress)
    {
        const qint64 total = graph_.nodes.size() + graph_.edges.size();
        qint64 done = 0;
        auto step = [&] { return !progress || ++done % 256 != 0 || progress(done, total); };
        QStringList nodeIds = graph_.nodes.keys();
        std::sort(nodeIds.begin(), nodeIds.end());
        for (const QString &id : std::as_const(nodeIds)) {
            const QJsonObject obj = nodeObject(*graph_.nodes.constFind(id));
            ids_.insert(id, obj.value(QLatin1String("id")).toString());
            objects->append(obj);
            if (!step())
                return false;
        }
        QStringList edgeIds = graph_.edges.keys();
        std::sort(edgeIds.begin(), edgeIds.end());
        for (const QString &id : std::as_const(edgeIds)) {
            objects->append(edgeObject(*graph_.edges.constFind(id)));
            if (!step())
                return false;
        }
        return true;
    }

private:
    // The first non-empty value of each "stix:" key, in key order; an empty one where the key has
    // no other (an empty text of the object).
    static QMap<QString, QVariant> nodeProperties(const Node &node)
    {
        QMap<QString, QVariant> properties;
        for (const Attribute &attr : node.attrs) {
            if (!attr.key.startsWith(kStixPrefix))
                continue;
            const auto it = properties.constFind(attr.key);
            if (it == properties.constEnd() || it->toString().isEmpty())
                properties.insert(attr.key, attr.value);
        }
        return properties;
    }

    // "created" and "modified": the object's own, else the export's time, said so.
    void insertTimestamps(QJsonObject *obj, const QMap<QString, QVariant> &properties, const QString &schema) const
    {
        QString created = stixTimestampText(textOf(properties, QStringLiteral("created")), true);
        QString modified = stixTimestampText(textOf(properties, QStringLiteral("modified")), true);
        if (created.isEmpty() && modified.isEmpty()) {
            created = modified = now_;
            obj->insert(StixKalvio::exportTimestamps, true);
        } else if (created.isEmpty()) {
            created = modified;
        } else if (modified.isEmpty()) {
            modified = created;
        }
        obj->insert(QLatin1String("created"), created);
        if (stixSchemaHasProperty(schema, QStringLiteral("modified")))
            obj->insert(QLatin1String("modified"), modified);
    }

    QJsonObject nodeObject(const Node &node) const
    {
        const QMap<QString, QVariant> properties = nodeProperties(node);
        const QString schema = nodeSchema(node.type);
        if (!schema.isEmpty()) {
            const QJsonObject obj = nodeObjectAs(node, properties, NodeForm::Standard, node.type, schema);
            if (stixSchemas().validate(obj, schema))
                return obj;
            // A type that requires a name gets the id the import labelled the node with.
            if (node.label == node.id && !node.id.isEmpty()) {
                const QJsonObject named = nodeObjectAs(node, properties, NodeForm::Standard, node.type, schema, false, true);
                if (stixSchemas().validate(named, schema))
                    return named;
            }
        }
        if (isForeignCustomType(node.type))
            return nodeObjectAs(node, properties, NodeForm::ForeignCustom, node.type, kCoreSchema);
        const QString type = customType(node.type);
        const QJsonObject obj = nodeObjectAs(node, properties, NodeForm::KalvioCustom, type, kCoreSchema);
        if (stixSchemas().validate(obj, QStringLiteral("common/cyber-observable-core.json")))
            return obj;
        return nodeObjectAs(node, properties, NodeForm::KalvioCustom, type, kCoreSchema, true);
    }

    QJsonObject nodeObjectAs(const Node &node, const QMap<QString, QVariant> &properties, NodeForm form,
                             const QString &type, const QString &schema, bool allLeftover = false,
                             bool idAsLabel = false) const
    {
        const bool observable = form == NodeForm::Standard && isObservableSchema(schema);
        const bool domainObject = form == NodeForm::Standard && !observable;
        const bool hasCreated = properties.contains(kStixPrefix + QLatin1String("created"));
        // Observables are version 2.1 without saying it.
        QJsonObject obj = objectHead(type, node.id, !observable && (form != NodeForm::ForeignCustom || hasCreated));
        if (type != node.type)
            obj.insert(StixKalvio::type, node.type);
        if (domainObject)
            insertTimestamps(&obj, properties, schema);

        // The name of a property of the STIX type, empty when the type does not have it. Custom
        // types are Kalvio's or their producer's: they have a name and a description.
        auto own = [&](const char *name) {
            const bool has = form == NodeForm::Standard
                                 ? stixSchemaHasProperty(schema, QLatin1String(name))
                                 : qstrcmp(name, "name") == 0 || qstrcmp(name, "description") == 0;
            return has ? QString::fromLatin1(name) : QString();
        };
        // The import labels a node without "value" or "name" with its id: such a label stays out.
        if (!node.label.isEmpty() && (node.label != node.id || idAsLabel)) {
            QString name = own("value");
            if (name.isEmpty())
                name = own("name");
            obj.insert(name.isEmpty() ? QString(StixKalvio::label) : name, node.label);
        }
        if (!node.description.isEmpty()) {
            const QString name = own("description");
            obj.insert(name.isEmpty() ? QString(StixKalvio::description) : name, node.description);
        }
        insertValidity(&obj, node.validity, {own("valid_from"), own("valid_until")}, properties);

        // "name", "value" and "description" the record wrote are in the object already; those it
        // did not write (an empty description, the "name" beside a "value") go out as they came.
        // An observable's "spec_version" goes out where it came with one.
        static const QSet<QString> fields{QStringLiteral("type"), QStringLiteral("id"), QStringLiteral("valid_from"),
                                          QStringLiteral("valid_until")};
        static const QSet<QString> timestamps{QStringLiteral("created"), QStringLiteral("modified")};
        QSet<QString> reserved = fields;
        if (domainObject)
            reserved += timestamps;
        // A node without label has no name: a "stix:" one does not stand in for it.
        if (node.label.isEmpty())
            reserved << QStringLiteral("name") << QStringLiteral("value");
        // Kalvio's custom objects have the form of observables, which the schemas refuse with
        // "created" and "modified".
        insertProperties(&obj, properties, schema, reserved,
                         form == NodeForm::KalvioCustom ? timestamps : QSet<QString>(), allLeftover);
        insertKalvioAttributes(&obj, node.attrs);
        return obj;
    }

    // The reference to a relation end: the written id of its node, else the end itself when it is
    // a STIX id a relation may point to, else an id derived from it.
    QString endRef(const QString &end) const
    {
        const auto it = ids_.constFind(end);
        if (it != ids_.constEnd())
            return *it;
        static const QRegularExpression notAnEnd(
            QStringLiteral("^(relationship|sighting|bundle|marking-definition|language-content)--"));
        if (isStixIdentifier(end) && !notAnEnd.match(end).hasMatch())
            return end;
        return stixId(end, QStringLiteral("x-kalvio-node"));
    }

    QJsonObject edgeObject(const Edge &edge) const
    {
        QMap<QString, QVariant> properties;
        for (auto it = edge.attrMap.cbegin(); it != edge.attrMap.cend(); ++it) {
            if (it.key().startsWith(kStixPrefix))
                properties.insert(it.key(), it.value());
        }
        // A sighting comes in as a relation without ends and goes out as a sighting again.
        const bool sighting = edge.type.isEmpty() && edge.src.isEmpty() && edge.dst.isEmpty()
                              && !edge.attrMap.value(QStringLiteral("stix:sighting_of_ref")).toString().isEmpty();
        if (sighting) {
            const QJsonObject obj = edgeObjectAs(edge, properties, QStringLiteral("sighting"));
            if (stixSchemas().validate(obj, QStringLiteral("sros/sighting.json")))
                return obj;
        }
        const QJsonObject obj = edgeObjectAs(edge, properties, QStringLiteral("relationship"));
        if (properties.isEmpty() || stixSchemas().validate(obj, QStringLiteral("sros/relationship.json")))
            return obj;
        // Every property as a text among Kalvio's leftovers: the rest is valid as written.
        return edgeObjectAs(edge, properties, QStringLiteral("relationship"), true);
    }

    QJsonObject edgeObjectAs(const Edge &edge, const QMap<QString, QVariant> &properties, const QString &type,
                             bool allLeftover = false) const
    {
        const QString schema = QStringLiteral("sros/") + type + QLatin1String(".json");
        QJsonObject obj = objectHead(type, edge.id, true);
        insertTimestamps(&obj, properties, schema);
        if (type == QLatin1String("relationship")) {
            const QString relType = relationshipType(edge.type);
            obj.insert(QLatin1String("relationship_type"), relType);
            if (relType != edge.type)
                obj.insert(StixKalvio::type, edge.type);
            const QString source = endRef(edge.src);
            const QString target = endRef(edge.dst);
            obj.insert(QLatin1String("source_ref"), source);
            obj.insert(QLatin1String("target_ref"), target);
            if (source != edge.src)
                obj.insert(StixKalvio::sourceRef, edge.src);
            if (target != edge.dst)
                obj.insert(StixKalvio::targetRef, edge.dst);
        }
        // The import labels a relation with its type: any other label is the analyst's.
        if (edge.label != (edge.type.isEmpty() ? QStringLiteral("relationship") : edge.type))
            obj.insert(StixKalvio::label, edge.label);
        if (!edge.description.isEmpty())
            obj.insert(QLatin1String("description"), edge.description);
        const ValidityNames names = type == QLatin1String("relationship")
                                        ? ValidityNames{QStringLiteral("start_time"), QStringLiteral("stop_time")}
                                        : ValidityNames{QStringLiteral("first_seen"), QStringLiteral("last_seen")};
        insertValidity(&obj, edge.validity, names, properties);

        static const QSet<QString> fields{
            QStringLiteral("type"),       QStringLiteral("id"),          QStringLiteral("spec_version"),
            QStringLiteral("relationship_type"), QStringLiteral("source_ref"), QStringLiteral("target_ref"),
            QStringLiteral("created"),    QStringLiteral("modified")};
        QSet<QString> reserved = fields;
        reserved << names.from << names.until;
        insertProperties(&obj, properties, schema, reserved, {}, allLeftover);

        if (!edge.attrs.isEmpty()) {
            insertKalvioAttributes(&obj, edge.attrs);
        } else {
            QList<Attribute> fromMap;
            for (auto it = edge.attrMap.cbegin(); it != edge.attrMap.cend(); ++it)
                fromMap.append(Attribute{QString(), it.key(), it.value().toString()});
            insertKalvioAttributes(&obj, fromMap);
        }
        return obj;
    }

    const Graph &graph_;
    const QString now_;
    QHash<QString, QString> ids_; // Kalvio node id to written STIX id
};

} // namespace

QString toStixTimestamp(const QDateTime &dt)
{
    if (!dt.isValid())
        return QString();
    const QDateTime utc = dt.timeSpec() == Qt::UTC ? dt : dt.toUTC();
    return utc.toString(Qt::ISODateWithMs);
}

bool exportStix(const QString &path, const Graph &graph, QString *message,
                const std::function<bool(qint64 done, qint64 total)> &progress)
{
    QJsonArray objects;
    if (!BundleWriter(graph).objects(&objects, progress)) {
        if (message)
            *message = stixExportTr("Export annulé");
        return false;
    }

    QJsonObject bundle;
    bundle.insert(QLatin1String("type"), QStringLiteral("bundle"));
    // No "spec_version": a STIX 2.1 bundle has none (2.0 bundles had one, and readers take it
    // as the version of the whole file).
    bundle.insert(QLatin1String("id"), QStringLiteral("bundle--") + newRecordId());
    bundle.insert(QLatin1String("objects"), objects);

    auto fail = [message](const QString &text) {
        if (message)
            *message = text;
        return false;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(stixExportTr("Impossible d'écrire le fichier STIX: ") + path);
    const QByteArray bytes = QJsonDocument(bundle).toJson(QJsonDocument::Indented);
    // A failed flush (full disk) does not always make commit() fail: check it first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return fail(stixExportTr("Erreur lors de l'enregistrement du fichier STIX."));
    }
    if (!file.commit())
        return fail(stixExportTr("Erreur lors de l'enregistrement du fichier STIX."));
    if (message)
        *message = stixExportTr("Export STIX terminé : %1 objets dans le bundle.").arg(objects.size());
    return true;
}
