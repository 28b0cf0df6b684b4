#include "stiximport.h"

#include "graph.h"
#include "recordids.h"
#include "stixexport.h"
#include "stixschemas.h"
#include "stixvalues.h"
#include "storabletext.h"
#include "validityrange.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

QString stixImportTr(const char *text)
{
    return QCoreApplication::translate("StixImport", text);
}

// The record id of an object: Kalvio's own where it wrote one, else the STIX id.
QString recordId(const QJsonObject &obj)
{
    const QString kalvioId = obj.value(StixKalvio::id).toString();
    return !kalvioId.isEmpty() ? kalvioId : obj.value(QLatin1String("id")).toString();
}

// An object Kalvio made: its "created" and "modified" are the export's time, not its own.
bool hasExportTimestamps(const QJsonObject &obj)
{
    return obj.value(StixKalvio::exportTimestamps).toBool();
}

// `name` of the object, or Kalvio's own value for it where the object has one.
QString kalvioOr(const QJsonObject &obj, QLatin1String kalvioName, const char *name)
{
    return obj.contains(kalvioName) ? obj.value(kalvioName).toString(QStringLiteral(""))
                                    : obj.value(QLatin1String(name)).toString(QStringLiteral(""));
}

// The object with the properties Kalvio could not write under their own names put back among
// the others; they then come in as any other property.
QJsonObject withKalvioLeftovers(QJsonObject obj)
{
    const QJsonObject leftovers = obj.take(StixKalvio::properties).toObject();
    for (auto it = leftovers.begin(); it != leftovers.end(); ++it) {
        if (!obj.contains(it.key()))
            obj.insert(it.key(), *it);
    }
    return obj;
}

// The first readable timestamp of: Kalvio's own bound, the object's own property, and its
// "created" or "modified" (`fallback`, none when null) unless those are an export's time.
std::optional<QDateTime> timestampOf(const QJsonObject &obj, QLatin1String kalvioName, const char *own,
                                     const char *fallback)
{
    QDateTime dt = parseStixTimestamp(obj.value(kalvioName).toString());
    if (!dt.isValid())
        dt = parseStixTimestamp(obj.value(QLatin1String(own)).toString());
    if (!dt.isValid() && fallback && !hasExportTimestamps(obj))
        dt = parseStixTimestamp(obj.value(QLatin1String(fallback)).toString());
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

// Members outside `reserved`, in code-unit order of their names; the export's own "created"
// and "modified" are not the object's and stay out.
QStringList otherMembers(const QJsonObject &obj, const QSet<QString> &reserved)
{
    const bool stamped = hasExportTimestamps(obj);
    QStringList names;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const QString &name = it.key();
        if (reserved.contains(name) || name.startsWith(StixKalvio::prefix))
            continue;
        if (stamped && (name == QLatin1String("created") || name == QLatin1String("modified")))
            continue;
        names << name;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The schema that types the properties of an object: its type's, else the common properties.
QString typingSchema(const QJsonObject &obj)
{
    const QString schema = stixSchemaOfType(obj.value(QLatin1String("type")).toString());
    return schema.isEmpty() ? QStringLiteral("common/core.json") : schema;
}

// True when the items joined by ", " split back into the same items, and the export, which
// reads the property as a list of the schema's items, cannot take the text for JSON.
bool joinsBack(const QJsonArray &items, const QString &itemType)
{
    if (itemType == QLatin1String("object")) {
        return std::all_of(items.begin(), items.end(), [](const QJsonValue &v) { return v.isObject(); });
    }
    for (const QJsonValue &v : items) {
        if (!v.isString() || v.toString().contains(QLatin1String(", ")))
            return false;
    }
    return !items.first().toString().startsWith(QLatin1Char('['));
}

// The attribute text of a member. A property the schema types is kept as jsonValueToText writes
// it (numbers exactly), a list joined by ", " where the schema has the member as a list and the
// join loses nothing; any other list as its JSON text, which the export writes back as the same
// array. A property no schema types is kept by customPropertyText, its name in `json` where its
// text is JSON.
QString stixMemberText(const QJsonValue &value, const QString &schema, const QString &name, CustomJsonNames *json)
{
    const JsonSchemaSet &schemas = stixSchemas();
    const JsonSchemaSet::Located where = schemas.propertySchema(schema, name);
    if (where.doc.isEmpty() || schemas.typeOf(where).isEmpty()) {
        json->add(name, value);
        return customPropertyText(value);
    }
    if (value.isDouble())
        return exactNumberText(value);
    if (!value.isArray())
        return jsonValueToText(value);
    const QJsonArray items = value.toArray();
    if (!items.isEmpty() && schemas.typeOf(where) == QLatin1String("array")
        && joinsBack(items, schemas.typeOf(schemas.itemsOf(where))))
        return jsonValueToText(value);
    return compactJson(value);
}

// The attributes without the "stix:" prefix that Kalvio wrote, in order.
QList<Attribute> kalvioAttributes(const QJsonObject &obj)
{
    QList<Attribute> attrs;
    const QJsonArray list = obj.value(StixKalvio::attributes).toArray();
    for (const QJsonValue &v : list) {
        const QJsonObject a = v.toObject();
        if (a.contains(QLatin1String("key")))
            attrs.append(Attribute{newRecordId(), a.value(QLatin1String("key")).toString(),
                                   jsonValueToText(a.value(QLatin1String("value")))});
    }
    return attrs;
}

// The members a node's fields hold. "name", "value" and "description" are added where the node
// takes them, the validity properties where their text needs no attribute. The export writes
// "spec_version" of every object with "created" and of Kalvio's own; an observable's is kept.
QSet<QString> nodeReserved(const QJsonObject &obj)
{
    QSet<QString> names{QStringLiteral("type"), QStringLiteral("id"), QStringLiteral("labels"),
                        QStringLiteral("aliases")};
    if (obj.contains(QLatin1String("created"))
        || obj.value(QLatin1String("type")).toString().startsWith(QLatin1String("x-kalvio-")))
        names.insert(QStringLiteral("spec_version"));
    return names;
}

QSet<QString> edgeReserved()
{
    return {QStringLiteral("type"),       QStringLiteral("id"),         QStringLiteral("spec_version"),
            QStringLiteral("relationship_type"), QStringLiteral("source_ref"), QStringLiteral("target_ref"),
            QStringLiteral("confidence")};
}

// True for a validity property that the export writes back the same from the record's bound
// alone, also once a project has kept the bound to the second ("2016-06-01T00:00:00.000Z"); any
// other text (microseconds, no milliseconds) is kept among the attributes as it was written.
bool boundGivesText(const QJsonValue &value)
{
    const QDateTime dt = parseStixTimestamp(value.toString());
    return dt.isValid() && dt.time().msec() == 0 && toStixTimestamp(dt) == value.toString();
}

// Adds to `reserved` the validity bounds `from` and `until` of the object that need no attribute
// of their own. A bound at the instant of "created" (or "modified") keeps one all the same: the
// export cannot tell it from the stand-in that the import takes from there.
void reserveBounds(const QJsonObject &obj, const char *from, const char *until, QSet<QString> *reserved)
{
    const std::pair<const char *, const char *> bounds[] = {{from, "created"}, {until, "modified"}};
    for (const auto &[name, stamp] : bounds) {
        const QJsonValue value = obj.value(QLatin1String(name));
        if (boundGivesText(value)
            && parseStixTimestamp(value.toString()) != parseStixTimestamp(obj.value(QLatin1String(stamp)).toString()))
            reserved->insert(QLatin1String(name));
    }
}

// A non-empty text of the member, else nothing.
std::optional<QString> nonEmptyText(const QJsonObject &obj, const char *name)
{
    const QJsonValue value = obj.value(QLatin1String(name));
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// The description of an object goes to the record's field when it is a text that says something;
// an empty one stays among the attributes, so that it goes back out.
QString takeDescription(const QJsonObject &obj, QSet<QString> *reserved)
{
    if (const std::optional<QString> text = nonEmptyText(obj, "description")) {
        reserved->insert(QStringLiteral("description"));
        return *text;
    }
    return obj.contains(QLatin1String("description")) ? QString() : obj.value(StixKalvio::description).toString();
}

void styleByType(Node *node)
{
    struct Style
    {
        const char *type;
        NodeShape shape;
        const char *color;
    };
    static const Style styles[] = {
        {"identity", NodeShape::Circle, "#cfe2ff"},        {"threat-actor", NodeShape::Hexagon, "#f8d7da"},
        {"campaign", NodeShape::Pentagon, "#fff3cd"},      {"intrusion-set", NodeShape::Octagon, "#e2e3e5"},
        {"malware", NodeShape::Square, "#f5c6cb"},         {"tool", NodeShape::Triangle, "#d4edda"},
        {"infrastructure", NodeShape::Hexagon, "#d1ecf1"}, {"vulnerability", NodeShape::Square, "#fefefe"},
        {"attack-pattern", NodeShape::Triangle, "#e2e3ff"},
    };
    const QString type = node->type.trimmed().toLower();
    for (const Style &style : styles) {
        if (type == QLatin1String(style.type)) {
            node->shape = style.shape;
            node->color = QColor(QLatin1String(style.color));
            return;
        }
    }
}

Edge stixObjectToEdge(const QJsonObject &stixObject, const Graph &graph)
{
    const QJsonObject obj = withKalvioLeftovers(stixObject);
    Edge edge;
    edge.id = recordId(obj);
    if (edge.id.isEmpty())
        edge.id = freeEdgeId(graph);
    edge.src = kalvioOr(obj, StixKalvio::sourceRef, "source_ref");
    edge.dst = kalvioOr(obj, StixKalvio::targetRef, "target_ref");
    edge.type = kalvioOr(obj, StixKalvio::type, "relationship_type");
    if (obj.contains(StixKalvio::label))
        edge.label = obj.value(StixKalvio::label).toString();
    else
        edge.label = edge.type.isEmpty() ? QStringLiteral("relationship") : edge.type;
    edge.direction = EdgeDirection::Directed;
    QSet<QString> reserved = edgeReserved();
    edge.description = takeDescription(obj, &reserved);
    // Both kinds have their own end: one that is not given is not the object's "modified".
    const bool sighting = obj.value(QLatin1String("type")).toString() == QLatin1String("sighting");
    const char *from = sighting ? "first_seen" : "start_time";
    const char *until = sighting ? "last_seen" : "stop_time";
    edge.validity.start = timestampOf(obj, StixKalvio::validFrom, from, "created");
    edge.validity.end = timestampOf(obj, StixKalvio::validUntil, until, nullptr);
    reserveBounds(obj, from, until, &reserved);

    auto add = [&edge](const QString &key, const QString &text) {
        if (!edge.attrMap.contains(key))
            edge.attrMap.insert(key, text);
        edge.attrs.append(Attribute{newRecordId(), key, text});
    };
    if (obj.contains(QLatin1String("confidence")))
        add(QStringLiteral("stix:confidence"), jsonValueToText(obj.value(QLatin1String("confidence"))));
    const QString schema = typingSchema(obj);
    CustomJsonNames json;
    for (const QString &name : otherMembers(obj, reserved))
        add(kStixPrefix + name, stixMemberText(obj.value(name), schema, name, &json));
    if (json.needed)
        add(kStixPrefix + StixKalvio::jsonValues, json.text());
    const QList<Attribute> own = kalvioAttributes(obj);
    for (const Attribute &a : own)
        add(a.key, a.value);
    return edge;
}

// The objects of a document: the elements of a member "objects" that is a list (a bundle,
// whatever its "type"), else the object itself (a bundle without "objects" is one node of type
// "bundle"), or the elements of a list. Elements that are not objects are left out; every other
// object counts, with or without a "type".
QJsonArray stixObjectsOf(const QJsonDocument &doc)
{
    QJsonArray listed;
    if (doc.isObject()) {
        const QJsonObject root = doc.object();
        const QJsonValue list = root.value(QLatin1String("objects"));
        if (list.isArray())
            listed = list.toArray();
        else
            listed.append(root);
    } else {
        listed = doc.array();
    }
    QJsonArray objects;
    for (const QJsonValue &value : std::as_const(listed)) {
        if (value.isObject())
            objects.append(value);
    }
    return objects;
}

// The refusal of the first object holding a text the project could not keep, named by the
// object's id (its place in the file when the id itself is at fault).
QString unstorableObjectText(const QJsonArray &objects)
{
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const QString id = objects.at(i).toObject().value(QLatin1String("id")).toString();
        const QString name = !id.isEmpty() && unstorableCharacter(id) < 0 ? id : stixImportTr("objet n° %1").arg(i + 1);
        const QString refusal = jsonTextRefusal(objects.at(i), name);
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}

bool isRelationObject(const QJsonObject &obj)
{
    const QString type = obj.value(QLatin1String("type")).toString();
    return type == QLatin1String("relationship") || type == QLatin1String("sighting");
}

// Adds the node objects (or the relation objects) of the list whose ids are not taken yet; their
// ids go to `added`. False when `step` asked to stop.
template <typename Record, typename Build, typename Step>
bool addObjects(const QJsonArray &objects, bool relations, QHash<QString, Record> *table, Build build,
                Step step, QStringList *added)
{
    for (const QJsonValue &element : objects) {
        if (!step())
            return false;
        const QJsonObject obj = element.toObject();
        if (isRelationObject(obj) != relations)
            continue;
        const QString id = recordId(obj);
        if (!id.isEmpty() && table->contains(id))
            continue; // existing records are never updated
        const Record record = build(obj);
        if (table->contains(record.id))
            continue;
        table->insert(record.id, record);
        added->append(record.id);
    }
    return true;
}

} // namespace

QString jsonValueToText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array: {
        QStringList parts;
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array)
            parts << jsonValueToText(element);
        return parts.join(QStringLiteral(", "));
    }
    case QJsonValue::Object:
        return compactJson(value);
    default:
        return QString();
    }
}

QDateTime parseStixTimestamp(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return QDateTime();
    // Digits beyond the millisecond are cut, not rounded: "13.127931Z" is 13.127, not the later 13.128.
    static const QRegularExpression finerThanMs(QStringLiteral("(T\\d\\d:\\d\\d:\\d\\d\\.\\d{3})\\d+"));
    t.replace(finerThanMs, QStringLiteral("\\1"));
    const QDateTime dt = readIsoInstant(t);
    if (!dt.isValid())
        return QDateTime();
    return dt.timeSpec() == Qt::UTC ? dt : dt.toUTC();
}

Node stixObjectToNode(const QJsonObject &stixObject, const Graph &graph)
{
    const QJsonObject obj = withKalvioLeftovers(stixObject);
    Node node;
    node.id = recordId(obj);
    if (node.id.isEmpty())
        node.id = freeNodeId(graph);
    QSet<QString> reserved = nodeReserved(obj);
    // The label is "value", else "name"; the other one, when given, stays among the attributes.
    const std::optional<QString> value = nonEmptyText(obj, "value");
    const std::optional<QString> name = nonEmptyText(obj, "name");
    if (obj.contains(StixKalvio::label)) {
        node.label = obj.value(StixKalvio::label).toString();
    } else if (value || name) {
        node.label = value ? *value : *name;
        reserved.insert(value ? QStringLiteral("value") : QStringLiteral("name"));
    } else {
        node.label = node.id;
    }
    node.type = kalvioOr(obj, StixKalvio::type, "type");
    node.description = takeDescription(obj, &reserved);
    node.validity.start = timestampOf(obj, StixKalvio::validFrom, "valid_from", "created");
    // A type with an end of its own (an indicator's "valid_until") that does not give it has no end.
    const bool ownEnd = stixSchemaHasProperty(stixSchemaOfType(node.type), QStringLiteral("valid_until"));
    node.validity.end = timestampOf(obj, StixKalvio::validUntil, "valid_until", ownEnd ? nullptr : "modified");
    reserveBounds(obj, "valid_from", "valid_until", &reserved);
    styleByType(&node);

    const QString schema = typingSchema(obj);
    CustomJsonNames json;
    for (const char *listName : {"labels", "aliases"}) {
        const QString key = QLatin1String(listName);
        if (!obj.contains(key))
            continue;
        node.attrs.append(Attribute{newRecordId(), kStixPrefix + key, stixMemberText(obj.value(key), schema, key, &json)});
    }
    for (const QString &member : otherMembers(obj, reserved))
        node.attrs.append(
            Attribute{newRecordId(), kStixPrefix + member, stixMemberText(obj.value(member), schema, member, &json)});
    if (json.needed)
        node.attrs.append(Attribute{newRecordId(), kStixPrefix + StixKalvio::jsonValues, json.text()});
    node.attrs += kalvioAttributes(obj);
    return node;
}

bool importStix(const QString &path, Graph *graph, QString *message,
                const std::function<bool(qint64 done, qint64 total)> &progress)
{
    auto fail = [message](const QString &text) {
        if (message)
            *message = text;
        return false;
    };
    if (!graph)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(stixImportTr("Impossible d'ouvrir le fichier STIX: ") + path);
    const QByteArray bytes = file.readAll();
    file.close();

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // Qt's parser refuses a bare top-level value: valid JSON, but of no shape STIX has.
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + bytes + ']');
        if (wrapped.isArray() && wrapped.array().size() == 1)
            return fail(stixImportTr("Structure JSON inattendue pour STIX."));
        return fail(stixImportTr("JSON invalide: ") + parseError.errorString());
    }
    if (!doc.isObject() && !doc.isArray())
        return fail(stixImportTr("Structure JSON inattendue pour STIX."));

    const QJsonArray objects = stixObjectsOf(doc);
    const QString unstorable = unstorableObjectText(objects);
    if (!unstorable.isEmpty())
        return fail(stixImportTr("Le fichier STIX n'a pas été importé : un de ses textes ne peut pas être enregistré.")
                    + QStringLiteral("\n\n") + unstorable);

    // Two passes over the objects; progress counts both.
    const qint64 total = 2 * qint64(objects.size());
    qint64 done = 0;
    auto step = [&] { return !progress || ++done % 256 != 0 || progress(done, total); };
    // Every node first, so the order of the objects in the file does not matter.
    QStringList nodesAdded;
    QStringList edgesAdded;
    const bool completed =
        addObjects(objects, false, &graph->nodes,
                   [graph](const QJsonObject &obj) { return stixObjectToNode(obj, *graph); }, step, &nodesAdded)
        && addObjects(objects, true, &graph->edges,
                      [graph](const QJsonObject &obj) { return stixObjectToEdge(obj, *graph); }, step,
                      &edgesAdded);
    if (!completed) {
        // Stopped: the graph goes back to what it was.
        for (const QString &id : std::as_const(nodesAdded))
            graph->nodes.remove(id);
        for (const QString &id : std::as_const(edgesAdded))
            graph->edges.remove(id);
        return fail(stixImportTr("Import annulé"));
    }

    if (message)
        *message = stixImportTr("Import STIX terminé: %1 nœuds, %2 relations ajoutés.")
                       .arg(nodesAdded.size())
                       .arg(edgesAdded.size());
    return true;
}
