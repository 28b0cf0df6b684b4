/*
 * Answers the list routes from request.summary. Each route gathers keys (ids, names or media
 * positions), sorts them, cuts a page from limit and offset, turns each key of the page into a
 * JSON item and wraps the page in the list envelope. Items are looked up in the summary again by
 * key, with the fields selection applied. The attribute routes first fill the summary through
 * loadAttributeMatches and answer 500 when that read fails.
 */
#include "apilistroutes.h"

#include "apiforms.h"
#include "apilists.h"
#include "model/sqlprojectstore.h"

#include <QSet>

#include <algorithm>

namespace {

// The page of the sorted keys, one item each (a key whose item is null is skipped).
ApiReply pagedReply(const ApiRequest &request, QStringList keys, const QString &arrayKey,
                    const std::function<QJsonValue(const QString &key)> &item)
{
    // The total and the page bounds come from every key. A key skipped below still counts in
    // "total", and the page then holds fewer items.
    apiSortKeys(keys);
    const int limit = apiParseLimit(request.query, QStringLiteral("limit"));
    const int offset = apiParseOffset(request.query);
    const ApiPage page = apiPage(keys.size(), limit, offset);
    QJsonArray items;
    for (qsizetype i = page.first; i < page.last; ++i) {
        const QJsonValue value = item(keys.at(i));
        if (!value.isNull())
            items.append(value);
    }
    return ApiReply::success(200, apiListEnvelope(keys.size(), limit, offset, arrayKey, items));
}

// Null when the id is not in the summary; pagedReply skips such a key.
QJsonValue nodeItem(const ApiRequest &request, const QSet<QString> &fields, const QString &id)
{
    const auto it = request.summary.nodes.constFind(id);
    return it == request.summary.nodes.cend() ? QJsonValue() : QJsonValue(apiNodeItem(*it, fields));
}

QJsonValue edgeItem(const ApiRequest &request, const QSet<QString> &fields, const QString &id, bool withDirection)
{
    const auto it = request.summary.edges.constFind(id);
    return it == request.summary.edges.cend() ? QJsonValue() : QJsonValue(apiEdgeItem(*it, fields, withDirection));
}

ApiReply nodeList(const ApiRequest &request, const QStringList &ids)
{
    // Parsed once per request and shared by every item of the page.
    const QSet<QString> fields = apiFieldSet(request.query);
    return pagedReply(request, ids, QStringLiteral("nodes"),
                      [&](const QString &id) { return nodeItem(request, fields, id); });
}

ApiReply edgeList(const ApiRequest &request, const QStringList &ids, bool withDirection)
{
    const QSet<QString> fields = apiFieldSet(request.query);
    return pagedReply(request, ids, QStringLiteral("edges"),
                      [&](const QString &id) { return edgeItem(request, fields, id, withDirection); });
}

ApiReply nameList(const ApiRequest &request, const QSet<QString> &names, const QString &arrayKey)
{
    // A set's order is arbitrary; pagedReply sorts the names.
    return pagedReply(request, names.values(), arrayKey, [](const QString &name) { return QJsonValue(name); });
}

// Keeps the records' own order; pagedReply sorts the ids afterwards.
template<typename Records, typename Match>
QStringList matchingIds(const Records &records, Match match)
{
    QStringList ids;
    for (const auto &record : records) {
        if (match(record))
            ids.append(record.id);
    }
    return ids;
}

} // namespace

ApiReply apiListNodes(ApiRequest &request)
{
    return nodeList(request, request.summary.nodes.keys());
}

ApiReply apiListEdges(ApiRequest &request)
{
    // Only the full relation list carries each relation's "dir".
    return edgeList(request, request.summary.edges.keys(), true);
}

ApiReply apiListMedias(ApiRequest &request)
{
    // One key per media: its node and its place in the node's list; the node ids sorted,
    // then the places.
    struct MediaKey
    {
        QString nodeId;
        qsizetype index;
    };
    std::vector<MediaKey> keys;
    keys.reserve(256);
    for (const NodeSummary &node : std::as_const(request.summary.nodes)) {
        for (qsizetype i = 0; i < node.medias.size(); ++i)
            keys.push_back({node.id, i});
    }
    // Example: node "b" with two medias and node "a" with one give (a,0), (b,0), (b,1). The
    // position in the node's list breaks ties.
    std::sort(keys.begin(), keys.end(), [](const MediaKey &a, const MediaKey &b) {
        const int order = QString::localeAwareCompare(a.nodeId, b.nodeId);
        return order != 0 ? order < 0 : a.index < b.index;
    });
    const int limit = apiParseLimit(request.query, QStringLiteral("limit"));
    const int offset = apiParseOffset(request.query);
    const ApiPage page = apiPage(qsizetype(keys.size()), limit, offset);
    const QSet<QString> fields = apiFieldSet(request.query);
    QJsonArray items;
    for (qsizetype i = page.first; i < page.last; ++i) {
        const MediaKey &key = keys.at(size_t(i));
        // A key whose node or position is not found is left out of the page but still counts in
        // the total.
        const auto node = request.summary.nodes.constFind(key.nodeId);
        if (node != request.summary.nodes.cend() && key.index < node->medias.size())
            items.append(apiMediaItem(node->medias.at(key.index), key.nodeId, fields));
    }
    return ApiReply::success(200, apiListEnvelope(qsizetype(keys.size()), limit, offset, QStringLiteral("medias"), items));
}

namespace {

// Trims, drops blanks, then merges exact duplicates: " Person" and "Person" become one, but
// "person" stays separate.
ApiReply typeList(const ApiRequest &request, const QStringList &all)
{
    QSet<QString> types;
    for (const QString &stored : all) {
        const QString type = stored.trimmed();
        if (!type.isEmpty())
            types.insert(type);
    }
    return nameList(request, types, QStringLiteral("types"));
}

} // namespace

ApiReply apiNodeTypes(ApiRequest &request)
{
    return typeList(request, request.summary.nodeTypes);
}

ApiReply apiEdgeTypes(ApiRequest &request)
{
    return typeList(request, request.summary.edgeTypes);
}

// Trimmed the way a node's full form trims its attrs, and blank names are dropped.
ApiReply apiNodeAttributeNames(ApiRequest &request)
{
    QSet<QString> names;
    for (const NodeSummary &node : std::as_const(request.summary.nodes)) {
        for (const Attribute &a : node.attrs) {
            const QString key = a.key.trimmed();
            if (!key.isEmpty())
                names.insert(key);
        }
    }
    return nameList(request, names, QStringLiteral("attributes"));
}

ApiReply apiEdgeAttributeNames(ApiRequest &request)
{
    // Names as stored: untrimmed, the empty name included.
    QSet<QString> names;
    for (const EdgeSummary &edge : std::as_const(request.summary.edges)) {
        for (auto it = edge.attrMap.cbegin(); it != edge.attrMap.cend(); ++it)
            names.insert(it.key());
    }
    return nameList(request, names, QStringLiteral("attributes"));
}

// Example: type=person matches Person and PERSON; an empty type matches only nodes whose type is
// empty.
ApiReply apiNodesByType(ApiRequest &request)
{
    const QString type = request.item("type");
    return nodeList(request, matchingIds(request.summary.nodes, [&](const NodeSummary &n) {
                        return n.type.compare(type, Qt::CaseInsensitive) == 0;
                    }));
}

ApiReply apiEdgesByType(ApiRequest &request)
{
    const QString type = request.item("type");
    return edgeList(request, matchingIds(request.summary.edges, [&](const EdgeSummary &e) {
                        return e.type.compare(type, Qt::CaseInsensitive) == 0;
                    }),
                    false);
}

ApiReply apiNodesByAttribute(ApiRequest &request)
{
    // Only the matching nodes are read.
    if (!loadAttributeMatches(request.store->database(), false, request.item("attr"),
                              request.query.queryItemValue(QStringLiteral("value")), request.summary))
        return ApiReply::failure(500);
    // After the load the summary holds only matches, so every node key in it is listed.
    return nodeList(request, request.summary.nodes.keys());
}

ApiReply apiEdgesByAttribute(ApiRequest &request)
{
    if (!loadAttributeMatches(request.store->database(), true, request.item("attr"),
                              request.query.queryItemValue(QStringLiteral("value")), request.summary))
        return ApiReply::failure(500);
    // Relation items here carry no "dir".
    return edgeList(request, request.summary.edges.keys(), false);
}

ApiReply apiNodesByLabel(ApiRequest &request)
{
    // The reply holds the sorted ids under "ids", with no field selection.
    const QString label = request.item("label");
    return pagedReply(request, matchingIds(request.summary.nodes, [&](const NodeSummary &n) {
                          return n.label.compare(label, Qt::CaseInsensitive) == 0;
                      }),
                      QStringLiteral("ids"), [](const QString &id) { return QJsonValue(id); });
}

ApiReply apiEdgesByLabel(ApiRequest &request)
{
    const QString label = request.item("label");
    return pagedReply(request, matchingIds(request.summary.edges, [&](const EdgeSummary &e) {
                          return e.label.compare(label, Qt::CaseInsensitive) == 0;
                      }),
                      QStringLiteral("ids"), [](const QString &id) { return QJsonValue(id); });
}
