/*
 * Turns model records into the REST API's JSON objects under the caller's field selection. Each
 * builder makes a Writer, offers every key with a lambda and then takes the object. A lambda runs
 * only when its key is wanted, so unselected nested values such as attrs or medias are never
 * built. Selection applies only to top-level keys: the media objects nested in a node are always
 * whole.
 */
#include "apiforms.h"

#include <QJsonValue>

namespace {

QString dateText(const QDateTime &date)
{
    return date.toString(Qt::ISODate);
}

// "#aarrggbb"; an invalid colour (a relation without one of its own) gives "#ff000000".
QString colorText(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

// Only the bounds that are set appear, so an open range gives {} and a start-only range gives just
// "start".
QJsonObject validityObject(const ValidityRange &validity)
{
    QJsonObject o;
    if (validity.start)
        o.insert(QStringLiteral("start"), dateText(*validity.start));
    if (validity.end)
        o.insert(QStringLiteral("end"), dateText(*validity.end));
    return o;
}

// Members are set only when selected; nested values are built whole.
class Writer
{
public:
    // Holds a reference to the set, so a Writer must not outlive the set it was given.
    explicit Writer(const QSet<QString> &fields) : fields_(fields) {}
    template<typename Make>
    void set(const QString &key, Make make)
    {
        if (wantsField(fields_, key))
            object_.insert(key, QJsonValue(make()));
    }
    // Moves the object out; call it once, after the last set.
    QJsonObject take() { return std::move(object_); }

private:
    const QSet<QString> &fields_;
    QJsonObject object_;
};

} // namespace

// Example: fields=id,,label gives {id, label}. fields=id, label gives {id, " label"}, and " label"
// matches no key. A missing or empty item gives the empty set, which selects every field.
QSet<QString> apiFieldSet(const QUrlQuery &query)
{
    const QStringList parts =
        query.queryItemValue(QStringLiteral("fields"), QUrl::FullyDecoded).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return QSet<QString>(parts.begin(), parts.end());
}

bool wantsField(const QSet<QString> &fields, const QString &key)
{
    return fields.isEmpty() || fields.contains(key);
}

QJsonObject apiNodeObject(const Node &node, const QSet<QString> &fields)
{
    Writer w(fields);
    w.set(QStringLiteral("id"), [&] { return node.id; });
    w.set(QStringLiteral("label"), [&] { return node.label; });
    w.set(QStringLiteral("type"), [&] { return node.type; });
    w.set(QStringLiteral("shape"), [&] { return shapeName(node.shape); });
    w.set(QStringLiteral("color"), [&] { return colorText(node.color); });
    w.set(QStringLiteral("size"), [&] { return node.size; });
    w.set(QStringLiteral("mediaPath"), [&] { return node.mediaPath; });
    w.set(QStringLiteral("description"), [&] { return node.description; });
    w.set(QStringLiteral("validity"), [&] { return validityObject(node.validity); });
    w.set(QStringLiteral("pos"), [&] {
        return QJsonObject{{QStringLiteral("x"), node.pos.x()}, {QStringLiteral("y"), node.pos.y()}};
    });
    w.set(QStringLiteral("showLabel"), [&] { return node.showLabel; });
    w.set(QStringLiteral("anchored"), [&] { return node.anchored; });
    w.set(QStringLiteral("visible"), [&] { return node.visible; });
    w.set(QStringLiteral("hypothesis"), [&] { return node.hypothesis; });
    w.set(QStringLiteral("isGroup"), [&] { return node.isGroup; });
    w.set(QStringLiteral("groupMembers"), [&] { return QJsonArray::fromStringList(node.groupMembers); });
    w.set(QStringLiteral("parentGroup"), [&] { return node.parentGroup; });
    w.set(QStringLiteral("expanded"), [&] { return node.expanded; });
    w.set(QStringLiteral("isInvestigationLink"), [&] { return node.isInvestigationLink; });
    w.set(QStringLiteral("investigationPath"), [&] { return node.investigationPath; });
    w.set(QStringLiteral("attrs"), [&] {
        // Trimmed keys; a blank key is left out and of two equal keys the first counts, the
        // one the attribute route sets and the components read.
        QJsonObject attrs;
        // Example: keys " a", "a" and " " give {"a": the first value}.
        for (const Attribute &a : node.attrs) {
            const QString key = a.key.trimmed();
            if (!key.isEmpty() && !attrs.contains(key))
                attrs.insert(key, a.value);
        }
        return attrs;
    });
    w.set(QStringLiteral("medias"), [&] {
        QJsonArray medias;
        // The full form, with no node_id and no field selection, whatever `fields` holds.
        for (const Media &m : node.medias)
            medias.append(apiMediaObject(m));
        return medias;
    });
    return w.take();
}

QJsonObject apiEdgeObject(const Edge &edge, const QSet<QString> &fields)
{
    Writer w(fields);
    w.set(QStringLiteral("id"), [&] { return edge.id; });
    w.set(QStringLiteral("src"), [&] { return edge.src; });
    w.set(QStringLiteral("dst"), [&] { return edge.dst; });
    w.set(QStringLiteral("label"), [&] { return edge.label; });
    w.set(QStringLiteral("showLabel"), [&] { return edge.showLabel; });
    w.set(QStringLiteral("type"), [&] { return edge.type; });
    w.set(QStringLiteral("dir"), [&] { return directionName(edge.direction); });
    w.set(QStringLiteral("description"), [&] { return edge.description; });
    w.set(QStringLiteral("validity"), [&] { return validityObject(edge.validity); });
    w.set(QStringLiteral("color"), [&] { return colorText(edge.color); });
    w.set(QStringLiteral("width"), [&] { return edge.width; });
    w.set(QStringLiteral("visible"), [&] { return edge.visible; });
    w.set(QStringLiteral("hypothesis"), [&] { return edge.hypothesis; });
    w.set(QStringLiteral("attrs"), [&] {
        // The map as it is: keys untrimmed, values in their JSON form.
        QJsonObject attrs;
        for (auto it = edge.attrMap.cbegin(); it != edge.attrMap.cend(); ++it)
            attrs.insert(it.key(), QJsonValue::fromVariant(it.value()));
        return attrs;
    });
    return w.take();
}

QJsonObject apiMediaObject(const Media &media, const QString &nodeId, const QSet<QString> &fields)
{
    Writer w(fields);
    // Tested with isNull, so an empty but non-null id still writes node_id; only the default
    // argument leaves it out.
    if (!nodeId.isNull())
        w.set(QStringLiteral("node_id"), [&] { return nodeId; });
    w.set(QStringLiteral("name"), [&] { return media.name; });
    w.set(QStringLiteral("path"), [&] { return media.file; });
    w.set(QStringLiteral("description"), [&] { return media.description; });
    w.set(QStringLiteral("tags"), [&] { return media.tags; });
    // A media without a date has no "date" key, even when fields names it.
    if (media.date)
        w.set(QStringLiteral("date"), [&] { return dateText(*media.date); });
    w.set(QStringLiteral("author"), [&] { return media.author; });
    w.set(QStringLiteral("sha256"), [&] { return media.sha256; });
    return w.take();
}

QJsonObject apiNodeItem(const NodeSummary &node, const QSet<QString> &fields)
{
    Writer w(fields);
    w.set(QStringLiteral("id"), [&] { return node.id; });
    w.set(QStringLiteral("label"), [&] { return node.label; });
    w.set(QStringLiteral("type"), [&] { return node.type; });
    return w.take();
}

QJsonObject apiEdgeItem(const EdgeSummary &edge, const QSet<QString> &fields, bool withDirection)
{
    Writer w(fields);
    w.set(QStringLiteral("id"), [&] { return edge.id; });
    w.set(QStringLiteral("src"), [&] { return edge.src; });
    w.set(QStringLiteral("dst"), [&] { return edge.dst; });
    w.set(QStringLiteral("label"), [&] { return edge.label; });
    w.set(QStringLiteral("type"), [&] { return edge.type; });
    // The type and attribute lists pass false, so their items have no "dir".
    if (withDirection)
        w.set(QStringLiteral("dir"), [&] { return directionName(edge.direction); });
    return w.take();
}

QJsonObject apiMediaItem(const Media &media, const QString &nodeId, const QSet<QString> &fields)
{
    Writer w(fields);
    w.set(QStringLiteral("node_id"), [&] { return nodeId; });
    w.set(QStringLiteral("name"), [&] { return media.name; });
    w.set(QStringLiteral("sha256"), [&] { return media.sha256; });
    return w.take();
}
