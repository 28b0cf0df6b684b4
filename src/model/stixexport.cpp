#include "stixexport.h"

#include "graph.h"
#include "jsonschemaset.h"
#include "recordids.h"
#include "stiximport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

#include <optional>

namespace {

// Namespace of the ids derived from Kalvio ids: the same record gets the same STIX id each time.
const QUuid kIdNamespace(QStringLiteral("{e485eb98-5b5f-4721-997a-be4b8267a1ea}"));

QString stixExportTr(const char *text)
{
    return QCoreApplication::translate("StixExport", text);
}

// The OASIS schemas, built into the program with their licence.
const JsonSchemaSet &stixSchemas()
{
    static const JsonSchemaSet set = [] {
        JsonSchemaSet schemas;
        schemas.load(QStringLiteral(":/stix21/schemas"));
        return schemas;
    }();
    return set;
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

QString relationshipType(const QString &kalvioType)
{
    static const QRegularExpression form(QStringLiteral("^[a-z0-9\\-]+$"));
    if (form.match(kalvioType).hasMatch())
        return kalvioType;
    const QString slug = typeSlug(kalvioType);
    return slug.isEmpty() ? QStringLiteral("related-to") : slug;
}

// A name the schemas accept for a property of any object, with a text value.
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

// The schema document of a STIX type that a node may take; empty for any other type.
QString nodeSchema(const QString &type)
{
    if (type.isEmpty())
        return QString();
    for (const char *folder : {"sdos/", "observables/"}) {
        const QString name = QLatin1String(folder) + type + QLatin1String(".json");
        if (stixSchemas().contains(name))
            return name;
    }
    if (type == QLatin1String("marking-definition") || type == QLatin1String("language-content"))
        return QStringLiteral("common/") + type + QLatin1String(".json");
    return QString();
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
        const qlonglong number = text.trimmed().toLongLong(&ok);
        return ok ? std::optional<QJsonValue>(QJsonValue(double(number))) : std::nullopt;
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
    // The import joins array elements with ", ": objects as compact JSON, others as texts.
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

// How the "stix:" properties of an object are written.
enum class PropertyForm {
    Typed,    // as the object's schema types them
    Texts,    // a custom object: texts under names any object may have
    Leftovers // all among Kalvio's leftovers
};

// Writes the "stix:" properties into `obj`; what the object cannot hold goes to Kalvio's
// leftovers. `schema` is the object's schema document for the typed form.
// A "stix:" property as the object can hold it under its own name; nothing when it goes to
// Kalvio's leftovers.
std::optional<QJsonValue> propertyValue(const QString &name, const QVariant &value, PropertyForm form,
                                        const QString &schema)
{
    if (form == PropertyForm::Leftovers)
        return std::nullopt;
    const QString text = value.toString();
    if (form == PropertyForm::Typed) {
        const JsonSchemaSet::Located where = stixSchemas().propertySchema(schema, name);
        if (!where.schema.isEmpty()) {
            // A relation attribute held as a boolean goes out as one where the schema wants it.
            if (value.typeId() == QMetaType::Bool && stixSchemas().typeOf(where) == QLatin1String("boolean"))
                return QJsonValue(value.toBool());
            return typedValue(text, where);
        }
    }
    if (!isPlainPropertyName(name))
        return std::nullopt;
    if (form == PropertyForm::Texts)
        return QJsonValue(text);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return QJsonValue(value.toDouble());
    default:
        return QJsonValue(text);
    }
}

void insertProperties(QJsonObject *obj, const QMap<QString, QVariant> &properties, PropertyForm form,
                      const QString &schema, const QSet<QString> &reserved)
{
    QJsonObject leftovers;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const QString name = it.key().mid(kStixPrefix.size());
        if (reserved.contains(name) || name.startsWith(StixKalvio::prefix))
            continue;
        if (const std::optional<QJsonValue> written = propertyValue(name, it.value(), form, schema))
            obj->insert(name, *written);
        else
            leftovers.insert(name, it.value().toString());
    }
    if (!leftovers.isEmpty())
        obj->insert(StixKalvio::properties, leftovers);
}

void insertTimestamp(QJsonObject *obj, const char *name, const std::optional<QDateTime> &bound)
{
    if (bound && bound->isValid())
        obj->insert(QLatin1String(name), toStixTimestamp(*bound));
}

// The members every written object starts with.
QJsonObject objectHead(const QString &type, const QString &kalvioId)
{
    QJsonObject obj;
    obj.insert(QLatin1String("type"), type);
    obj.insert(QLatin1String("id"), stixId(kalvioId, type));
    obj.insert(QLatin1String("spec_version"), QStringLiteral("2.1"));
    obj.insert(StixKalvio::id, kalvioId);
    return obj;
}

class BundleWriter
{
public:
    explicit BundleWriter(const Graph &graph)
        : graph_(graph), now_(toStixTimestamp(QDateTime::currentDateTimeUtc()))
    {
    }

    // Every object, nodes first; false when `progress` asked to stop.
    bool objects(QJsonArray *objects, const std::function<bool(qint64, qint64)> &progress)
    {
        const qint64 total = graph_.nodes.size() + graph_.edges.size();
        qint64 done = 0;
        auto step = [&] { return !progress || ++done % 256 != 0 || progress(done, total); };
        for (const Node &node : graph_.nodes) {
            const QJsonObject obj = nodeObject(node);
            ids_.insert(node.id, obj.value(QLatin1String("id")).toString());
            objects->append(obj);
            if (!step())
                return false;
        }
        for (const Edge &edge : graph_.edges) {
            objects->append(edgeObject(edge));
            if (!step())
                return false;
        }
        return true;
    }

private:
    // The first non-empty value of each "stix:" key, in key order.
    static QMap<QString, QVariant> nodeProperties(const Node &node)
    {
        QMap<QString, QVariant> properties;
        for (const Attribute &attr : node.attrs) {
            if (attr.key.startsWith(kStixPrefix) && !attr.value.isEmpty() && !properties.contains(attr.key))
                properties.insert(attr.key, attr.value);
        }
        return properties;
    }

    QJsonObject nodeBase(const Node &node, const QString &type) const
    {
        QJsonObject obj = objectHead(type, node.id);
        if (type != node.type)
            obj.insert(StixKalvio::type, node.type);
        if (!node.label.isEmpty()) {
            obj.insert(QLatin1String("value"), node.label);
            obj.insert(QLatin1String("name"), node.label);
        }
        if (!node.description.isEmpty())
            obj.insert(QLatin1String("description"), node.description);
        insertTimestamp(&obj, "valid_from", node.validity.start);
        insertTimestamp(&obj, "valid_until", node.validity.end);
        return obj;
    }

    QJsonObject nodeObject(const Node &node) const
    {
        static const QSet<QString> reserved{
            QStringLiteral("type"),        QStringLiteral("id"),         QStringLiteral("spec_version"),
            QStringLiteral("value"),       QStringLiteral("name"),       QStringLiteral("description"),
            QStringLiteral("valid_from"),  QStringLiteral("valid_until"), QStringLiteral("created"),
            QStringLiteral("modified")};
        const QMap<QString, QVariant> properties = nodeProperties(node);
        const QString schema = nodeSchema(node.type);
        if (!schema.isEmpty()) {
            QJsonObject obj = nodeBase(node, node.type);
            if (!schema.startsWith(QLatin1String("observables/"))) {
                obj.insert(QLatin1String("created"), now_);
                obj.insert(QLatin1String("modified"), now_);
            }
            insertProperties(&obj, properties, PropertyForm::Typed, schema, reserved);
            if (stixSchemas().validate(obj, schema))
                return obj;
        }
        // A custom object in the form of an observable: "created" and "modified" would make it
        // match both common cores, which the bundle schema refuses.
        QJsonObject obj = nodeBase(node, customType(node.type));
        insertProperties(&obj, properties, PropertyForm::Texts, QString(), reserved);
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
        static const QSet<QString> reserved{
            QStringLiteral("type"),        QStringLiteral("id"),         QStringLiteral("spec_version"),
            QStringLiteral("relationship_type"), QStringLiteral("source_ref"), QStringLiteral("target_ref"),
            QStringLiteral("description"), QStringLiteral("start_time"), QStringLiteral("stop_time"),
            QStringLiteral("value"),       QStringLiteral("created"),    QStringLiteral("modified")};
        QMap<QString, QVariant> properties;
        for (auto it = edge.attrMap.cbegin(); it != edge.attrMap.cend(); ++it) {
            if (it.key().startsWith(kStixPrefix))
                properties.insert(it.key(), it.value());
        }
        // A sighting comes in as a relation without ends and goes out as a sighting again.
        const bool sighting = edge.type.isEmpty() && edge.src.isEmpty() && edge.dst.isEmpty()
                              && !edge.attrMap.value(QStringLiteral("stix:sighting_of_ref")).toString().isEmpty();
        if (sighting) {
            const QString schema = QStringLiteral("sros/sighting.json");
            QJsonObject obj = edgeBase(edge, QStringLiteral("sighting"));
            insertProperties(&obj, properties, PropertyForm::Typed, schema, reserved);
            if (stixSchemas().validate(obj, schema))
                return obj;
        }
        const QString schema = QStringLiteral("sros/relationship.json");
        QJsonObject obj = edgeBase(edge, QStringLiteral("relationship"));
        if (properties.isEmpty())
            return obj; // valid as built: no need to ask the schema
        QJsonObject typed = obj;
        insertProperties(&typed, properties, PropertyForm::Typed, schema, reserved);
        if (stixSchemas().validate(typed, schema))
            return typed;
        // Every property as a text among Kalvio's leftovers: the rest is valid as written.
        insertProperties(&obj, properties, PropertyForm::Leftovers, schema, reserved);
        return obj;
    }

    QJsonObject edgeBase(const Edge &edge, const QString &type) const
    {
        QJsonObject obj = objectHead(type, edge.id);
        obj.insert(QLatin1String("created"), now_);
        obj.insert(QLatin1String("modified"), now_);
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
        if (!edge.description.isEmpty())
            obj.insert(QLatin1String("description"), edge.description);
        insertTimestamp(&obj, "start_time", edge.validity.start);
        insertTimestamp(&obj, "stop_time", edge.validity.end);
        QString value = edge.attrMap.value(QStringLiteral("stix:value")).toString();
        if (value.isEmpty())
            value = edge.label;
        if (!value.isEmpty())
            obj.insert(QLatin1String("value"), value);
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
