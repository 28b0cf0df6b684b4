#include "apiwriteroutes.h"

#include "apibodyrules.h"
#include "model/editmerge.h"
#include "model/nodeplacement.h"
#include "model/projectplacement.h"
#include "model/projectrecords.h"
#include "model/projectsummaries.h"
#include "model/recordids.h"
#include "model/rowids.h"
#include "model/sqlprojectstore.h"
#include "model/storerows.h"

#include <algorithm>

namespace {

const QString kId = QStringLiteral("id");

// Applies the body keys shared by new nodes and relations: a flag only when it is a boolean,
// a number only when it is one.
void readFlag(const QJsonObject &body, const char *key, bool &field)
{
    const QJsonValue value = body.value(QLatin1String(key));
    if (value.isBool())
        field = value.toBool();
}

void readValidity(const QJsonObject &body, ValidityRange &validity)
{
    const QJsonValue value = body.value(QLatin1String("validity"));
    if (!value.isObject())
        return;
    const QJsonObject range = value.toObject();
    validity.start = apiDate(range.value(QLatin1String("start")));
    validity.end = apiDate(range.value(QLatin1String("end")));
}

Node nodeFromBody(const ApiRequest &request)
{
    const QJsonObject &body = request.body;
    Node node;
    node.id = newRecordId();
    node.label = apiTrimmedText(body.value(QLatin1String("label")));
    node.type = apiTrimmedText(body.value(QLatin1String("type")));
    if (body.contains(QLatin1String("shape")))
        node.shape = shapeFromName(apiText(body.value(QLatin1String("shape"))));
    const QColor color = apiColor(body.value(QLatin1String("color")));
    if (color.isValid())
        node.color = color;
    const QJsonValue size = body.value(QLatin1String("size"));
    if (size.isDouble())
        node.size = size.toDouble();
    node.description = apiText(body.value(QLatin1String("description")));
    readValidity(body, node.validity);
    const QJsonValue pos = body.value(QLatin1String("pos"));
    if (pos.isObject()) {
        const QJsonObject xy = pos.toObject();
        node.pos = QPointF(xy.value(QLatin1String("x")).toDouble(), xy.value(QLatin1String("y")).toDouble());
    }
    readFlag(body, "showLabel", node.showLabel);
    readFlag(body, "anchored", node.anchored);
    readFlag(body, "visible", node.visible);
    readFlag(body, "hypothesis", node.hypothesis);
    const QJsonValue attrs = body.value(QLatin1String("attrs"));
    if (attrs.isObject()) {
        const QJsonObject members = attrs.toObject();
        for (auto it = members.begin(); it != members.end(); ++it)
            node.attrs.append(
                Attribute{newRecordId(), it.key(), apiAttributeText(it.value(), request.written({QStringLiteral("attrs"), it.key()}))});
    }
    return node;
}

Edge edgeFromBody(const ApiRequest &request)
{
    const QJsonObject &body = request.body;
    Edge edge;
    edge.id = newRecordId();
    edge.src = apiTrimmedText(body.value(QLatin1String("src")));
    edge.dst = apiTrimmedText(body.value(QLatin1String("dst")));
    edge.label = apiTrimmedText(body.value(QLatin1String("label")));
    edge.type = apiTrimmedText(body.value(QLatin1String("type")));
    if (body.contains(QLatin1String("dir")))
        edge.direction = directionFromName(apiText(body.value(QLatin1String("dir"))));
    edge.description = apiText(body.value(QLatin1String("description")));
    readValidity(body, edge.validity);
    if (body.contains(QLatin1String("color")))
        edge.color = apiColor(body.value(QLatin1String("color")));
    const QJsonValue width = body.value(QLatin1String("width"));
    if (width.isDouble())
        edge.width = width.toDouble();
    readFlag(body, "showLabel", edge.showLabel);
    readFlag(body, "visible", edge.visible);
    readFlag(body, "hypothesis", edge.hypothesis);
    const QJsonValue attrs = body.value(QLatin1String("attrs"));
    if (attrs.isObject()) {
        const QJsonObject members = attrs.toObject();
        for (auto it = members.begin(); it != members.end(); ++it)
            edge.attrMap.insert(it.key(), apiAttributeValue(it.value(), request.written({QStringLiteral("attrs"), it.key()})));
    }
    return edge;
}

// The first attribute of that key gets the text (its id and key stay); none: a new one, under
// `newId`. Keys compare as they are, or trimmed with `trimmedKeys` (a node's attributes are read by
// their trimmed keys). The id of the row written.
QString setAttributeText(QList<Attribute> &attrs, const QString &name, const QString &text, const QString &newId,
                         bool trimmedKeys = false)
{
    for (Attribute &a : attrs) {
        if ((trimmedKeys ? a.key.trimmed() : a.key) == name) {
            a.value = text;
            return a.id;
        }
    }
    attrs.append(Attribute{newId, name, text});
    return newId;
}

// The same change in a copy of the record (an open tab): the row the project changed, known by its
// id, whatever key it has there and wherever it stands; a copy without it gets it, last. A row it
// now repeats goes, as the project kept that row alone.
void setAttributeRow(QList<Attribute> &attrs, const QString &rowId, const QString &name, const QString &text)
{
    const auto row = std::find_if(attrs.begin(), attrs.end(), [&rowId](const Attribute &a) { return a.id == rowId; });
    if (row != attrs.end())
        row->value = text;
    else
        attrs.append(Attribute{rowId, name, text});
    keepPairsOnce(attrs, rowId);
}

// A relation without attribute rows gets the rows the store writes for its attribute map, with
// the ids it gives them, so that the open tabs hold the same rows.
void edgeAttrsFromMap(Edge &edge)
{
    if (edge.attrs.isEmpty())
        edge.attrs = edgeAttributeRows(edge);
}

// A relation that holds its attributes in the map alone (one the API or a component made in an
// open tab) gets its list from the map first: once the list is not empty the store saves the list
// only, and the map's entries would be lost. The id of the row written.
QString setEdgeAttribute(Edge &edge, const QString &name, const QVariant &value, const QString &newId)
{
    edgeAttrsFromMap(edge);
    edge.attrMap.insert(name, value);
    return setAttributeText(edge.attrs, name, value.toString(), newId);
}

// The same change in an open tab's copy of the relation; its map follows its list.
void setEdgeAttributeRow(Edge &edge, const QString &rowId, const QString &name, const QVariant &value)
{
    edgeAttrsFromMap(edge);
    setAttributeRow(edge.attrs, rowId, name, value.toString());
    // The value as the request gave it (a number stays one) when that row is the key's first.
    const auto first = std::find_if(edge.attrs.cbegin(), edge.attrs.cend(),
                                    [&name](const Attribute &a) { return a.key == name; });
    if (first != edge.attrs.cend() && first->id == rowId)
        edge.attrMap.insert(name, value);
    keepAttributeMapInStep(edge);
}

// A node (relation) id that the project does not hold yet: the one given, else one more draw.
bool freshId(ApiRequest &request, bool node, QString &id)
{
    bool taken = false;
    const bool read = node ? request.records->nodeExists(id, taken) : request.records->edgeExists(id, taken);
    if (read && taken)
        id = newRecordId();
    return read;
}

// A node sent without "pos" goes where the project's nodes leave room, beside those that have
// relations (nodeplacement.h), not on the origin where every other such node would be.
bool placeAmongProjectNodes(ApiRequest &request, Node &node)
{
    QPointF spot;
    if (!request.placement->spotFor(request.store->database(), nodeFootprint(node), &spot))
        return false;
    node.pos = spot;
    return true;
}

} // namespace

int apiCheckNewNode(ApiRequest &request)
{
    const QJsonObject &body = request.body;
    return apiLabelAndTypeRefused(body) || apiGeometryRefused(body) || apiValidityRefused(body) ? 400 : 0;
}

ApiReply apiCreateNode(ApiRequest &request)
{
    Node node = nodeFromBody(request);
    if (!freshId(request, true, node.id))
        return ApiReply::failure(500);
    if (!request.body.value(QLatin1String("pos")).isObject() && !placeAmongProjectNodes(request, node))
        return ApiReply::failure(500);
    request.graph.nodes.insert(node.id, node);
    ApiReply reply = ApiReply::success(201, {{kId, node.id}});
    reply.edit = [node](Graph &graph) {
        if (graph.nodes.contains(node.id))
            return false;
        graph.nodes.insert(node.id, node);
        return true;
    };
    return reply;
}

int apiCheckNewEdge(ApiRequest &request)
{
    const bool ends = !apiTrimmedText(request.body.value(QLatin1String("src"))).isEmpty()
                      && !apiTrimmedText(request.body.value(QLatin1String("dst"))).isEmpty();
    if (!ends)
        return 400;
    return apiEdgeFieldsRefused(request.body) || apiValidityRefused(request.body) ? 400 : 0;
}

ApiReply apiCreateEdge(ApiRequest &request)
{
    Edge edge = edgeFromBody(request);
    bool srcExists = false;
    bool dstExists = false;
    if (!request.records->nodeExists(edge.src, srcExists) || !request.records->nodeExists(edge.dst, dstExists))
        return ApiReply::failure(500);
    if (!srcExists || !dstExists)
        return ApiReply::failure(400);
    if (!freshId(request, false, edge.id))
        return ApiReply::failure(500);
    edgeAttrsFromMap(edge);
    request.graph.edges.insert(edge.id, edge);
    ApiReply reply = ApiReply::success(201, {{kId, edge.id}});
    reply.edit = [edge](Graph &graph) {
        if (graph.edges.contains(edge.id) || !graph.nodes.contains(edge.src) || !graph.nodes.contains(edge.dst))
            return false;
        graph.edges.insert(edge.id, edge);
        return true;
    };
    return reply;
}

int apiCheckAttribute(ApiRequest &request)
{
    return apiTrimmedText(request.body.value(QLatin1String("name"))).isEmpty() ? 400 : 0;
}

ApiReply apiSetNodeAttribute(ApiRequest &request)
{
    int status = 0;
    Node *node = request.requestedNode(&status);
    if (!node)
        return ApiReply::failure(status);
    const QString id = node->id;
    const QString name = apiTrimmedText(request.body.value(QLatin1String("name")));
    const QString text = apiAttributeText(request.body.value(QLatin1String("value")), request.written({QStringLiteral("value")}));
    const QString rowId = setAttributeText(node->attrs, name, text, newRecordId(), true);
    // The project keeps one row per key and value: the row set stays, one it now repeats goes.
    keepPairsOnce(node->attrs, rowId);
    ApiReply reply = ApiReply::success(200, {{kId, id}, {QStringLiteral("name"), name}, {QStringLiteral("value"), text}});
    reply.edit = [id, rowId, name, text](Graph &graph) {
        const auto it = graph.nodes.find(id);
        if (it == graph.nodes.end())
            return false;
        setAttributeRow(it->attrs, rowId, name, text);
        return true;
    };
    return reply;
}

ApiReply apiSetEdgeAttribute(ApiRequest &request)
{
    int status = 0;
    Edge *edge = request.requestedEdge(&status);
    if (!edge)
        return ApiReply::failure(status);
    const QString id = edge->id;
    const QString name = apiTrimmedText(request.body.value(QLatin1String("name")));
    const QVariant value = apiAttributeValue(request.body.value(QLatin1String("value")), request.written({QStringLiteral("value")}));
    const QString rowId = setEdgeAttribute(*edge, name, value, newRecordId());
    keepPairsOnce(edge->attrs, rowId);
    ApiReply reply = ApiReply::success(
        200, {{kId, id}, {QStringLiteral("name"), name}, {QStringLiteral("value"), QJsonValue::fromVariant(value)}});
    reply.edit = [id, rowId, name, value](Graph &graph) {
        const auto it = graph.edges.find(id);
        if (it == graph.edges.end())
            return false;
        setEdgeAttributeRow(*it, rowId, name, value);
        return true;
    };
    return reply;
}
