#include "apiuploadroute.h"

#include "model/projectpaths.h"
#include "model/projectrecords.h"
#include "model/storabletext.h"
#include "model/storeerrors.h"

#include <QDir>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

namespace {

QString stagingDir(const ApiRequest &request)
{
    return QDir(request.projectDir).filePath(QStringLiteral(".staging"));
}

bool isDeviceName(const QString &fileName)
{
    static const QStringList devices = [] {
        QStringList names{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i)
            names << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        return names;
    }();
    const QString stem = fileName.section(QLatin1Char('.'), 0, 0).trimmed();
    return devices.contains(stem, Qt::CaseInsensitive);
}

// File systems take names of 255 bytes at most; a free name may add " (n)" to it.
constexpr int kMaxFileNameBytes = 200;

// `name` cut to kMaxFileNameBytes of UTF-8, its extension kept when it is short.
QString shortenedFileName(const QString &name)
{
    if (name.toUtf8().size() <= kMaxFileNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - suffix.size());
    while (!stem.isEmpty() && (stem + suffix).toUtf8().size() > kMaxFileNameBytes) {
        stem.chop(stem.size() >= 2 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    return stem + suffix;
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

void replaceOrAppend(QList<Media> &medias, const Media &media)
{
    const qsizetype replaced = replacedMedia(medias, media.name);
    if (replaced >= 0)
        medias.removeAt(replaced);
    medias.append(media);
}

} // namespace

QString apiUploadFileName(const QString &filename, bool *fallback)
{
    QString name = filename.trimmed();
    name = uploadLastPathPart(name);
    static const QString forbidden = QStringLiteral("<>:\"|?*");
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : std::as_const(name)) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f && !forbidden.contains(c))
            clean.append(c);
    }
    while (clean.endsWith(QLatin1Char('.')) || clean.endsWith(QLatin1Char(' ')))
        clean.chop(1);
    const bool unusable = clean.isEmpty() || isDeviceName(clean);
    if (fallback)
        *fallback = unusable;
    return unusable ? QStringLiteral("upload.bin") : shortenedFileName(clean);
}

int apiStageUpload(ApiRequest &request)
{
    const QByteArray &bytes = request.rawBody;
    if (bytes.isEmpty())
        return 400;
    // The media's texts come from the query ("%00" decodes to a NUL), its name from "filename"
    // when "name" is empty.
    for (const char *item : {"name", "filename", "desc", "tags", "author"}) {
        const int bad = unstorableCharacter(request.query.queryItemValue(QLatin1String(item)));
        if (bad >= 0) {
            request.refusal = unstorableTextRefusal(QLatin1String(item), bad);
            return 400;
        }
    }
    const QString dir = stagingDir(request);
    const QString staged = QDir(dir).filePath(apiUploadFileName(request.item("filename")));
    QDir().mkpath(dir);
    request.cleanup = [dir, staged] {
        QFile::remove(staged);
        QDir().rmdir(dir); // only when empty
    };
    // Unbuffered, so that errno still tells why a write failed when it returns.
    QSaveFile file(staged);
    errno = 0;
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size();
    const int writeErrno = errno;
    if (!written || !file.commit()) {
        if (isDiskFull(writeErrno, dir, bytes.size()))
            request.refusal = explainStoreError(diskFullDetail());
        return 500;
    }
    return 0;
}

void apiRemoveStaging(const QString &projectDir)
{
    // Only the folder the uploads make: a link of that name leads elsewhere, and is left.
    const QFileInfo staging(QDir(projectDir).filePath(QStringLiteral(".staging")));
    if (staging.isDir() && !staging.isSymLink())
        QDir(staging.filePath()).removeRecursively();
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
    if (name.isEmpty() && !fallback) {
        // Named after the file as it was given, not as it is stored once shortened.
        name = QFileInfo(uploadLastPathPart(request.item("filename"))).completeBaseName().trimmed();
        if (name.isEmpty())
            name = QFileInfo(fileName).completeBaseName();
    }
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
