/*
 * Fetches a provider's answer about an AS's neighbours, reads it into AsEntry records, and writes
 * them into the graph. fetchAsNeighbours fills the URL template, GETs the body at the service's
 * pace and hands it to readAsNeighbourAnswer. That function recognises one of three answer shapes
 * and passes the array or arrays to parseAsArray, then merges the entries by number.
 * addNeighbourAttributes appends the entries' labels to the processed node, and
 * createNeighbourNodes turns the entries into ResultNodes for linkResultNodes.
 */
#include "asneighbours.h"

#include "asnumber.h"
#include "pacedrequests.h"
#include "net/boundedrequest.h"
#include "components/graphindex.h"
#include "components/nodeattributes.h"
#include "model/graph.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <cmath>

namespace {

QString asNeighboursTr(const char *text)
{
    return QCoreApplication::translate("AsNeighbours", text);
}

// The "asn" member as a number text, or empty when it has no unsigned 64-bit value.
QString asnNumberText(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // 2^64: the first double beyond the unsigned 64-bit range; converting a value outside
        // [0, 2^64) would be undefined.
        if (!std::isfinite(d) || d < 0.0 || d >= 18446744073709551616.0)
            return QString();
        // The conversion drops any fraction: 13335.7 gives "13335".
        return QString::number(static_cast<quint64>(d));
    }
    // A value that is neither a number nor a string converts to an empty string, and its element
    // is skipped later.
    return value.toString().trimmed();
}

QString firstNonEmpty(const QJsonObject &object, const char *key, const char *fallback)
{
    const QString text = object.value(QLatin1String(key)).toString().trimmed();
    // Without a fallback the first member is returned even when it is empty.
    if (!text.isEmpty() || !fallback)
        return text;
    return object.value(QLatin1String(fallback)).toString().trimmed();
}

} // namespace

QString AsEntry::label() const
{
    // A name "Net" with the asn "AS13335" gives "Net -- AS13335".
    return name.isEmpty() ? asn : QStringLiteral("%1 -- %2").arg(name, asn);
}

QColor defaultAsNodeColor()
{
    return QColor(QStringLiteral("#e5ffd1"));
}

void parseAsArray(const QJsonObject &object, const QString &key, bool formA, QList<AsEntry> *entries)
{
    const QJsonValue array = object.value(key);
    if (!array.isArray())
        return;
    const QJsonArray items = array.toArray();
    for (const QJsonValue &item : items) {
        if (!item.isObject())
            continue;
        const QJsonObject element = item.toObject();
        AsEntry entry;
        entry.number = firstDigitRun(asnNumberText(element.value(QLatin1String("asn"))));
        if (entry.number.isEmpty())
            continue;
        // Built from the extracted digits, so "as 13335" and 13335 both become "AS13335".
        entry.asn = QStringLiteral("AS") + entry.number;
        if (formA) {
            entry.name = firstNonEmpty(element, "name", "asn_name");
            entry.description = firstNonEmpty(element, "description", "organization");
        } else {
            entry.name = firstNonEmpty(element, "name", nullptr);
            entry.description = firstNonEmpty(element, "org", nullptr);
        }
        entries->append(entry);
    }
}

bool readAsNeighbourAnswer(const QByteArray &body, const AsNeighbourKind &kind,
                           QList<AsEntry> *entries, QString *error)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        *error = asNeighboursTr("Réponse invalide");
        return false;
    }
    const QJsonObject root = doc.object();
    QList<AsEntry> read;
    const QJsonValue data = root.value(QLatin1String("data"));
    // When "data" is not an object, toObject gives an empty object, the value is undefined, and
    // the tests below decide the shape.
    const QJsonValue ripeNeighbours = data.toObject().value(QLatin1String("neighbours"));
    if (ripeNeighbours.isArray()) {
        // RIPEstat asn-neighbours: numbers only, sorted by the side of the AS paths they sit on.
        QJsonArray kept;
        const QJsonArray items = ripeNeighbours.toArray();
        for (const QJsonValue &item : items) {
            // The "type" is compared without regard to case; elements of any other type are
            // dropped before parsing.
            if (item.toObject().value(QLatin1String("type")).toString().compare(kind.ripeType, Qt::CaseInsensitive) == 0)
                kept.append(item);
        }
        // The kept elements are wrapped back in an object so that parseAsArray can read them with
        // the field names "name" and "org".
        parseAsArray(QJsonObject{{QStringLiteral("neighbours"), kept}}, QStringLiteral("neighbours"), false, &read);
    } else if (root.value(QLatin1String("status")).toString().toLower() == QLatin1String("ok") && data.isObject()) {
        // IPv4 is read before IPv6, so when a number appears in both, the IPv6 element wins the
        // merge.
        parseAsArray(data.toObject(), kind.ipv4Key, true, &read);
        parseAsArray(data.toObject(), kind.ipv6Key, true, &read);
    } else if (root.value(kind.formBKey).isArray()) {
        parseAsArray(root, kind.formBKey, false, &read);
    } else {
        *error = asNeighboursTr("Format provider inconnu");
        return false;
    }
    // By number, the last occurrence winning; QMap orders the numbers as text.
    QMap<QString, AsEntry> merged;
    // Ordering by text puts "13335" before "9".
    for (const AsEntry &entry : std::as_const(read))
        merged.insert(entry.number, entry);
    *entries = merged.values();
    return true;
}

bool fetchAsNeighbours(ComponentRun &run, const AsNeighbourKind &kind, const QString &number,
                       const AsNeighbourOptions &options, QList<AsEntry> *entries, QString *error)
{
    // `number` holds digits only (normaliseAsn): it cannot change the URL's host or path.
    const QUrl url = fillUrlTemplate(options.providerUrl, number, UrlValue::Validated);
    QByteArray body;
    if (!pacedGetBody(run, servicePacer(url), url, options.timeoutMs, &body, error))
        return false;
    return readAsNeighbourAnswer(body, kind, entries, error);
}

void addNeighbourAttributes(Graph *graph, const QString &nodeId, const QList<AsEntry> &entries,
                            const AsNeighbourKind &kind)
{
    Node *node = nodeOf(graph, nodeId);
    if (!node)
        return;
    QStringList values;
    for (const AsEntry &entry : entries)
        values.append(entry.label());
    // An entry whose label the node already holds under the kind's key is not appended again.
    appendMissingValues(*node, kind.attributeKey, values, kind.trimCollected);
}

void createNeighbourNodes(Graph *graph, const QString &nodeId, const QList<AsEntry> &entries,
                          const AsNeighbourOptions &options, const AsNeighbourKind &kind)
{
    QList<ResultNode> results;
    for (const AsEntry &entry : entries) {
        // The key is left empty, so the node is found by the options' type and the exact label.
        ResultNode as{entry.label(), {{QStringLiteral("asn"), entry.asn}}, {}};
        if (!entry.name.isEmpty())
            as.attributes.append({QStringLiteral("asn name"), entry.name});
        if (!entry.description.isEmpty())
            as.attributes.append({QStringLiteral("asn org"), entry.description});
        results.append(as);
    }
    ResultLinks links{options.nodeType, options.nodeColor, options.edgeLabel};
    // An undirected relation uses one key for both orders of its ends, so an existing relation in
    // either order counts as a link.
    links.direction = kind.undirected ? EdgeDirection::Undirected : EdgeDirection::Directed;
    linkResultNodes(graph, nodeId, results, links);
}
