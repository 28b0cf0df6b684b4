/*
 * Each read route looks its record up through request.records. A failed read answers 500, an
 * absent record 404, and a found one 200 under a single member, shaped by the fields that
 * apiFieldSet takes from the query.
 */
#include "apirecordroutes.h"

#include "apiforms.h"
#include "model/projectrecords.h"

ApiReply apiGetNode(ApiRequest &request)
{
    std::optional<Node> node;
    if (!request.records->readNode(request.item("id"), node))
        return ApiReply::failure(500);
    if (!node)
        return ApiReply::failure(404);
    return ApiReply::success(200, {{QStringLiteral("node"), apiNodeObject(*node, apiFieldSet(request.query))}});
}

ApiReply apiGetEdge(ApiRequest &request)
{
    std::optional<Edge> edge;
    if (!request.records->readEdge(request.item("id"), edge))
        return ApiReply::failure(500);
    if (!edge)
        return ApiReply::failure(404);
    return ApiReply::success(200, {{QStringLiteral("edge"), apiEdgeObject(*edge, apiFieldSet(request.query))}});
}

ApiReply apiGetMedia(ApiRequest &request)
{
    // The pair's second is the media; its first is handed to apiMediaObject along with it.
    std::optional<QPair<QString, Media>> found;
    if (!request.records->findMediaByDigest(request.item("sha"), found))
        return ApiReply::failure(500);
    if (!found)
        return ApiReply::failure(404);
    return ApiReply::success(
        200, {{QStringLiteral("media"), apiMediaObject(found->second, found->first, apiFieldSet(request.query))}});
}
