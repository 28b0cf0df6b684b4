#include "apirecordroutes.h"

#include "apiforms.h"

ApiReply apiGetNode(ApiRequest &request)
{
    const auto it = request.graph.nodes.constFind(request.item("id"));
    if (it == request.graph.nodes.cend())
        return ApiReply::failure(404);
    return ApiReply::success(200, {{QStringLiteral("node"), apiNodeObject(*it, apiFieldSet(request.query))}});
}

ApiReply apiGetEdge(ApiRequest &request)
{
    const auto it = request.graph.edges.constFind(request.item("id"));
    if (it == request.graph.edges.cend())
        return ApiReply::failure(404);
    return ApiReply::success(200, {{QStringLiteral("edge"), apiEdgeObject(*it, apiFieldSet(request.query))}});
}

ApiReply apiGetMedia(ApiRequest &request)
{
    const QString sha = request.item("sha");
    for (const Node &node : std::as_const(request.graph.nodes)) {
        for (const Media &media : node.medias) {
            if (media.sha256.compare(sha, Qt::CaseInsensitive) == 0) {
                return ApiReply::success(
                    200, {{QStringLiteral("media"), apiMediaObject(media, node.id, apiFieldSet(request.query))}});
            }
        }
    }
    return ApiReply::failure(404);
}
