#include "apirecordroutes.h"

#include "apiforms.h"

namespace {

QString item(const ApiRequest &request, const char *name)
{
    return request.query.queryItemValue(QString::fromLatin1(name)).trimmed();
}

} // namespace

ApiReply apiGetNode(ApiRequest &request)
{
    const auto it = request.graph.nodes.constFind(item(request, "id"));
    if (it == request.graph.nodes.cend())
        return ApiReply::failure(404);
    return {200, {{QStringLiteral("node"), apiNodeObject(*it, apiFieldSet(request.query))}}};
}

ApiReply apiGetEdge(ApiRequest &request)
{
    const auto it = request.graph.edges.constFind(item(request, "id"));
    if (it == request.graph.edges.cend())
        return ApiReply::failure(404);
    return {200, {{QStringLiteral("edge"), apiEdgeObject(*it, apiFieldSet(request.query))}}};
}

ApiReply apiGetMedia(ApiRequest &request)
{
    const QString sha = item(request, "sha");
    for (const Node &node : std::as_const(request.graph.nodes)) {
        for (const Media &media : node.medias) {
            if (media.sha256.compare(sha, Qt::CaseInsensitive) == 0) {
                return {200, {{QStringLiteral("media"),
                               apiMediaObject(media, node.id, apiFieldSet(request.query))}}};
            }
        }
    }
    return ApiReply::failure(404);
}
