#include "stixexport.h"

#include "graph.h"
#include "recordids.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <optional>

namespace {

const QString kStixPrefix = QStringLiteral("stix:");

QString tr(const char *text)
{
    return QCoreApplication::translate("StixExport", text);
}

void insertTimestamp(QJsonObject *obj, const char *name, const std::optional<QDateTime> &bound)
{
    if (bound && bound->isValid())
        obj->insert(QLatin1String(name), toStixTimestamp(*bound));
}

QJsonValue variantToJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble();
    default:
        return value.toString();
    }
}

QJsonObject nodeObject(const Node &node)
{
    QJsonObject obj;
    obj.insert(QLatin1String("type"), node.type.isEmpty() ? QStringLiteral("note") : node.type);
    obj.insert(QLatin1String("id"), node.id);
    obj.insert(QLatin1String("spec_version"), QStringLiteral("2.1"));
    if (!node.label.isEmpty()) {
        obj.insert(QLatin1String("value"), node.label);
        obj.insert(QLatin1String("name"), node.label);
    }
    if (!node.description.isEmpty())
        obj.insert(QLatin1String("description"), node.description);
    insertTimestamp(&obj, "valid_from", node.validity.start);
    insertTimestamp(&obj, "valid_until", node.validity.end);

    static const QSet<QString> reserved{QStringLiteral("type"),        QStringLiteral("id"),
                                        QStringLiteral("spec_version"), QStringLiteral("value"),
                                        QStringLiteral("name"),        QStringLiteral("description"),
                                        QStringLiteral("valid_from"),  QStringLiteral("valid_until")};
    // The first non-empty value of a key wins; a map keeps the properties in key order.
    QMap<QString, QString> properties;
    for (const Attribute &attr : node.attrs) {
        if (attr.key.startsWith(kStixPrefix) && !attr.value.isEmpty() && !properties.contains(attr.key))
            properties.insert(attr.key, attr.value);
    }
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const QString name = it.key().mid(kStixPrefix.size());
        if (!reserved.contains(name))
            obj.insert(name, it.value());
    }
    return obj;
}

QJsonObject edgeObject(const Edge &edge)
{
    QJsonObject obj;
    obj.insert(QLatin1String("type"), QStringLiteral("relationship"));
    obj.insert(QLatin1String("id"), edge.id);
    obj.insert(QLatin1String("spec_version"), QStringLiteral("2.1"));
    obj.insert(QLatin1String("relationship_type"), edge.type.isEmpty() ? QStringLiteral("related-to") : edge.type);
    obj.insert(QLatin1String("source_ref"), edge.src);
    obj.insert(QLatin1String("target_ref"), edge.dst);
    if (!edge.description.isEmpty())
        obj.insert(QLatin1String("description"), edge.description);
    insertTimestamp(&obj, "start_time", edge.validity.start);
    insertTimestamp(&obj, "stop_time", edge.validity.end);
    QString value = edge.attrMap.value(QStringLiteral("stix:value")).toString();
    if (value.isEmpty())
        value = edge.label;
    if (!value.isEmpty())
        obj.insert(QLatin1String("value"), value);

    static const QSet<QString> reserved{
        QStringLiteral("type"),       QStringLiteral("id"),         QStringLiteral("spec_version"),
        QStringLiteral("relationship_type"), QStringLiteral("source_ref"), QStringLiteral("target_ref"),
        QStringLiteral("description"), QStringLiteral("start_time"), QStringLiteral("stop_time"),
        QStringLiteral("value")};
    for (auto it = edge.attrMap.cbegin(); it != edge.attrMap.cend(); ++it) {
        if (!it.key().startsWith(kStixPrefix))
            continue;
        const QString name = it.key().mid(kStixPrefix.size());
        if (!reserved.contains(name))
            obj.insert(name, variantToJson(it.value()));
    }
    return obj;
}

} // namespace

QString toStixTimestamp(const QDateTime &dt)
{
    if (!dt.isValid())
        return QString();
    const QDateTime utc = dt.timeSpec() == Qt::UTC ? dt : dt.toUTC();
    return utc.toString(Qt::ISODateWithMs);
}

bool exportStix(const QString &path, const Graph &graph, QString *message)
{
    QJsonArray objects;
    for (const Node &node : graph.nodes)
        objects.append(nodeObject(node));
    for (const Edge &edge : graph.edges)
        objects.append(edgeObject(edge));

    QJsonObject bundle;
    bundle.insert(QLatin1String("type"), QStringLiteral("bundle"));
    bundle.insert(QLatin1String("id"), QStringLiteral("bundle--") + newRecordId());
    bundle.insert(QLatin1String("spec_version"), QStringLiteral("2.1"));
    bundle.insert(QLatin1String("objects"), objects);

    auto fail = [message](const QString &text) {
        if (message)
            *message = text;
        return false;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(tr("Impossible d'écrire le fichier STIX: ") + path);
    const QByteArray bytes = QJsonDocument(bundle).toJson(QJsonDocument::Indented);
    // A failed flush (full disk) does not always make commit() fail: check it first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return fail(tr("Erreur lors de l'enregistrement du fichier STIX."));
    }
    if (!file.commit())
        return fail(tr("Erreur lors de l'enregistrement du fichier STIX."));
    if (message)
        *message = tr("Export STIX terminé : %1 objets dans le bundle.").arg(objects.size());
    return true;
}
