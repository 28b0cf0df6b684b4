#include "apiuploadroute.h"

#include "model/projectpaths.h"
#include "model/projectrecords.h"
#include "model/recordids.h"
#include "model/storabletext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

QString stagingDir(const ApiRequest &request)
{
    return QDir(request.projectDir).filePath(QStringLiteral(".staging"));
}

// What follows the last "/" or "\\" of a file name as a client gives it.
QString uploadLastPathPart(const QString &path)
{
    return path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
}

// The media an upload named `name` replaces: the one of that very name (the project keeps one
// per node and name), else the first of that name in another case; -1 when there is none.
qsizetype replacedMedia(const QList<Media> &medias, const QString &name)
{
    const auto exact = std::find_if(medias.cbegin(), medias.cend(), [&](const Media &m) { return m.name == name; });
    if (exact != medias.cend())
        return exact - medias.cbegin();
    for (qsizetype i = 0; i < medias.size(); ++i) {
        if (medias.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The media replaced is the same media: it keeps its identity (an editor open on it merges into
// it); a new one gets its own.
void replaceOrAppend(QList<Media> &medias, Media media)
{
    const qsizetype replaced = replacedMedia(medias, media.name);
    media.id = replaced >= 0 ? medias.at(replaced).id : newRecordId();
    if (replaced >= 0)
        medias.removeAt(replaced);
    medias.append(media);
}

} // namespace

QString apiUploadFileName(const QString &filename, bool *fallback)
{
    const QString name = uploadLastPathPart(filename.trimmed());
    const bool unusable = name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..");
    if (fallback)
        *fallback = unusable;
    return unusable ? QStringLiteral("upload.bin") : name;
}

int apiStageUpload(ApiRequest &request)
{
    const QByteArray &bytes = request.rawBody;
    if (bytes.isEmpty())
        return 400;
    // The media's texts come from the query ("%00" decodes to a NUL), its name from "filename"
    // when "name" is empty.
    for (const char *item : {"name", "filename", "desc", "tags", "author"}) {
        if (unstorableCharacter(request.query.queryItemValue(QLatin1String(item))) >= 0)
            return 400;
    }
    const QString dir = stagingDir(request);
    const QString staged = QDir(dir).filePath(apiUploadFileName(request.item("filename")));
    QDir().mkpath(dir);
    // A project folder from elsewhere may hold ".staging", or a file of that name in it, as a
    // link: the bytes would be written wherever it leads. Only a folder of the project's own
    // takes them, and a link of the file's name goes first, as any file of that name would.
    if (QFileInfo(dir).isSymLink() || !QFileInfo(dir).isDir())
        return 500;
    if (QFileInfo(staged).isSymLink())
        QFile::remove(staged);
    QSaveFile file(staged);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        QDir().rmdir(dir); // only when empty: a failed staging leaves nothing
        return 500;
    }
    return 0;
}

ApiReply apiAddUploadedMedia(ApiRequest &request)
{
    int status = 0;
    Node *node = request.requestedNode(&status);
    if (!node)
        return ApiReply::failure(status);
    const QString id = node->id;

    bool fallback = false;
    const QString fileName = apiUploadFileName(request.item("filename"), &fallback);
    QString name = request.item("name");
    if (name.isEmpty() && !fallback)
        name = QFileInfo(fileName).completeBaseName();
    if (name.isEmpty()) {
        // A name of the upload's time is the server's, not the client's: two uploads within
        // one second keep a media each.
        name = QStringLiteral("media_%1").arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd_HHmmss")));
        name = freeMediaName(node->medias, name, -1, Qt::CaseInsensitive);
    }

    Media media;
    media.name = name;
    media.file = QDir(stagingDir(request)).filePath(fileName);
    media.description = request.query.queryItemValue(QStringLiteral("desc"));
    media.tags = request.query.queryItemValue(QStringLiteral("tags"));
    media.date = QDateTime::currentDateTimeUtc();
    media.author = request.query.queryItemValue(QStringLiteral("author"));
    // A node keeps one media per name, whatever its case: the upload replaces it (its file stays).
    replaceOrAppend(node->medias, media);

    ApiReply reply = ApiReply::success(200, {{QStringLiteral("node_id"), id}, {QStringLiteral("name"), name}});
    reply.afterSave = [id, media](ApiRequest &req, ApiReply &out) {
        // Where the write put the file (a free name when another file had this one).
        Media stored = media;
        stored.file = QStringLiteral("nodes/%1/medias/%2").arg(nodeFolderName(id), QFileInfo(media.file).fileName());
        std::optional<Node> written;
        if (req.records->readNode(id, written) && written) {
            for (const Media &m : written->medias) {
                if (m.name == media.name) {
                    stored.file = m.file;
                    stored.sha256 = m.sha256;
                }
            }
        }
        out.members.insert(QStringLiteral("stored"), projectRelativePath(stored.file, req.projectDir));
        stored.file = resolveProjectPath(stored.file, req.projectDir);
        out.edit = [id, stored](Graph &graph) {
            const auto it = graph.nodes.find(id);
            if (it == graph.nodes.end())
                return false;
            replaceOrAppend(it->medias, stored);
            return true;
        };
    };
    return reply;
}
