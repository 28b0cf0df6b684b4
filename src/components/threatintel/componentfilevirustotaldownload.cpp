/*
 * Downloads VirusTotal samples as password-protected ZIP archives and attaches them to graph
 * nodes. run asks for options, then derives a lower-cased hash for each node with
 * sampleHashFromNode and calls downloadZip. downloadZip creates an archive job, polls it, streams
 * the archive into a private temporary folder and renames the file after the hash. The resulting
 * path is attached as a Media record, either to the node itself when it is FICHIER or MALWARE, or
 * to a new MALWARE node linked to it. The run object, when given, carries the logs, the pauses,
 * the paced requests and Cancel.
 */
#include "componentfilevirustotaldownload.h"

#include "componentfilevirustotal.h"
#include "componentfilevirustotaldownloaddialog.h"
#include "components/nodeattributes.h"
#include "relatedto.h"
#include "components/componentutils.h"
#include "net/boundedrequest.h"
#include "net/requestfailure.h"
#include "components/componentrun.h"
#include "components/graphindex.h"
#include "components/serviceurls.h"
#include "model/filedigest.h"
#include "model/graph.h"
#include "model/projectpaths.h"
#include "model/recordids.h"
#include "ui/dialogseam.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

QString componentFileVirusTotalDownloadTr(const char *text)
{
    return QCoreApplication::translate("ComponentFileVirusTotalDownload", text);
}

// Relative icon path; findDiskIcon resolves it against the executable and working folders when a
// MALWARE node is created.
const QString kIconPath = QStringLiteral("icons/Cyber/malware rouge.png");
// The password of the archives the service builds: the same for every sample, and written in
// each archive's media description.
const QString kZipPassword = QStringLiteral("zoblatin");
// Pauses are 1 s for the first four attempts and 2 s after that. The job therefore gets about 4×1
// + 36×2 = 76 s, plus request time, before downloadZip gives up.
constexpr int kPollAttempts = 40;
// Samples are far larger than a JSON answer; the archive goes to disk as it arrives.
constexpr qint64 kMaxArchiveBytes = qint64(4) * 1024 * 1024 * 1024;

// downloadZip accepts a null run; its log lines are then dropped.
void logLine(ComponentRun *run, const QString &line)
{
    if (run)
        run->log(line);
}

// rest is appended to the fixed endpoint: empty to create a job, "/<id>" to poll it and
// "/<id>/download" to fetch the archive.
QString zipFilesUrl(const QString &rest)
{
    return serviceUrl(Service::VirusTotal, QStringLiteral("/api/v3/intelligence/zip_files") + rest);
}

// The key header is added only when a key was entered; an empty key gives a request without
// authentication.
BoundedRequest vtRequest(const QUrl &url, const QString &apiKey, int timeoutMs)
{
    BoundedRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    if (!apiKey.isEmpty())
        request.keyHeaders.append({QByteArrayLiteral("x-apikey"), apiKey.toUtf8()});
    return request;
}

// What the service says of a job that will never finish: "timeout", "error-starting",
// "error-creating" (any "error…").
bool jobFailed(const QString &status)
{
    // Any status other than these and "finished" keeps the polling loop going until its attempts
    // run out.
    return status == QLatin1String("timeout") || status == QLatin1String("failed")
           || status.startsWith(QLatin1String("error"));
}

// A pause between two polls: with events processed, ended by Cancel. False when cancelled.
bool pollPause(ComponentRun *run, int ms)
{
    // With a run, the pause honours Cancel and returns false on it. Without one,
    // Pacing::waitWithEvents keeps events flowing and cannot be cancelled.
    if (run)
        return run->pause(ms);
    Pacing::waitWithEvents(ms);
    return true;
}

// "data"."attributes" of a job answer: its status and progress.
void readJob(const QJsonObject &root, QString *status, int *progress)
{
    // Missing parts give empty objects, so status ends empty and progress 0. Going through
    // QVariant lets a status or progress sent as text or as a number both convert.
    const QJsonObject attributes =
        root.value(QLatin1String("data")).toObject().value(QLatin1String("attributes")).toObject();
    *status = attributes.value(QLatin1String("status")).toVariant().toString();
    *progress = attributes.value(QLatin1String("progress")).toVariant().toInt();
}

// Removes what stands at `path` (a file or a symbolic link, never what a link points at), so
// that nothing is written through a link planted in the folder.
bool clearEntry(const QString &path)
{
    const QFileInfo info(path);
    // isSymLink is tested on its own because exists follows links: a dangling link reports that it
    // does not exist, yet it must still be removed.
    if (!info.exists() && !info.isSymLink())
        return true;
    // QFile::remove deletes the link itself, not its target.
    return QFile::remove(path);
}

bool startsAsZip(const QString &path)
{
    QFile file(path);
    // Compares the first four bytes with the ZIP local-file-header signature; a file that cannot
    // be opened or is shorter fails.
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("PK\x03\x04", 4);
}

} // namespace

bool isHexDigest(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]+$"));
    const qsizetype n = text.size();
    // Length is checked with the pattern, so a 50-digit string fails even though every character
    // is a hex digit.
    return (n == 32 || n == 40 || n == 64) && hex.match(text).hasMatch();
}

QString sampleHashFromNode(const Node &node)
{
    // Unlike hashFromNode, a value that is not a 32-, 40- or 64-digit digest is passed over and
    // the next key is tried.
    for (const char *key : {"sha256", "sha1", "md5"}) {
        const QString value = attributeValue(node, QLatin1String(key));
        if (isHexDigest(value))
            return value.toLower();
    }
    // The label fallback is looser on length than isHexDigest (any length from 32 to 64 passes),
    // but it still admits only hex digits.
    static const QRegularExpression label(QStringLiteral("^[0-9a-fA-F]{32,64}$"));
    const QString trimmed = node.label.trimmed();
    return label.match(trimmed).hasMatch() ? trimmed.toLower() : QString();
}

bool isValidJobId(const QString &id)
{
    // Anchored at both ends, so a dot, slash or space anywhere rejects the id, and it cannot leave
    // the folder when used as a file name.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(id).hasMatch();
}

QString sampleArchiveFolder(QString *error)
{
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // Qt gives an empty path for a temporary folder that does not exist: never fall back on
    // the working folder.
    if (temp.isEmpty() || QDir::isRelativePath(temp)) {
        *error = componentFileVirusTotalDownloadTr("Dossier temporaire introuvable");
        return QString();
    }
    // The subfolder name is fixed, so every run and sample share one folder and archives are told
    // apart by file name.
    const QString folder = QDir(temp).filePath(QStringLiteral("kalvio_vt"));
    // A link standing in place of the folder is refused before anything is created or written
    // through it.
    if (QFileInfo(folder).isSymLink()) {
        *error = componentFileVirusTotalDownloadTr("Le dossier %1 est un lien symbolique").arg(folder);
        return QString();
    }
    if (!QDir().mkpath(folder)) {
        *error = componentFileVirusTotalDownloadTr("Impossible de créer le dossier %1").arg(folder);
        return QString();
    }
    // The canonical path resolves links in the temporary location itself; downloadZip later checks
    // the archive against this path with isInsideDir.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // An empty canonical path is still returned as empty, now with the error filled in.
    if (canonical.isEmpty())
        *error = componentFileVirusTotalDownloadTr("Impossible de créer le dossier %1").arg(folder);
    return canonical;
}

QString findDiskIcon(const QString &relativePath)
{
    // Two searches run in order: upward from the executable's folder, then upward from the working
    // folder. The first candidate that exists wins.
    const struct {
        QString start;
        const char *trace;
    } walks[] = {{QCoreApplication::applicationDirPath(), "[ICON] found from appDir chain:"},
                 {QDir::currentPath(), "[ICON] found from currentPath chain:"}};
    for (const auto &walk : walks) {
        QDir dir(walk.start);
        // do/while tests the start folder itself before climbing, and stops when cdUp fails at the
        // root.
        do {
            const QString candidate = dir.filePath(relativePath);
            if (QFileInfo::exists(candidate)) {
                const QString found = QFileInfo(candidate).absoluteFilePath();
                qDebug().noquote() << walk.trace << found;
                return found;
            }
        } while (dir.cdUp());
    }
    // Reached only when neither walk found the file; this covers an absolute path passed as
    // relativePath.
    if (QFileInfo::exists(relativePath)) {
        const QString found = QFileInfo(relativePath).absoluteFilePath();
        qDebug().noquote() << "[ICON] relPathFromRoot is absolute and exists:" << found;
        return found;
    }
    qDebug().noquote() << "[ICON] NOT FOUND for" << relativePath << " — returning relative path";
    // The unresolved path is returned as it is; createMalwareNode tests its existence again and
    // falls back on kIconPath.
    return relativePath;
}

ComponentFileVirusTotalDownload::ComponentFileVirusTotalDownload(QWidget *parentWidget, Graph *graph,
                                                                 const QStringList &nodeIds, QObject *parent)
    : EnrichmentComponent(parentWidget, graph, nodeIds, parent)
{
}

ComponentFileVirusTotalDownload::~ComponentFileVirusTotalDownload() = default;

bool ComponentFileVirusTotalDownload::askOptions(FileVirusTotalDownloadOptions &options)
{
    // Any result other than Accepted leaves options untouched and ends the run before any node is
    // processed.
    ComponentFileVirusTotalDownloadDialog dialog(parentWidget);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return false;
    options.apiKey = dialog.apiKey();
    options.timeoutMs = dialog.timeoutMs();
    return true;
}

void ComponentFileVirusTotalDownload::run()
{
    // Without a graph, no dialog is shown.
    if (!graph)
        return;
    FileVirusTotalDownloadOptions options;
    // Options are asked before the empty-selection check, so an empty selection still shows the
    // dialog.
    if (!askOptions(options) || nodeIds.isEmpty())
        return;
    ComponentRun run(parentWidget, graph, componentFileVirusTotalDownloadTr("VirusTotal — Download ZIP"));
    run.forEachNode(nodeIds, [&](const Node &node, int position, int total) {
        // A node without a usable digest is logged and skipped, and the run goes on with the next
        // node.
        const QString hash = sampleHashFromNode(node);
        if (hash.isEmpty()) {
            run.log(componentFileVirusTotalDownloadTr("[SKIP] %1 — aucun hash détecté").arg(node.id));
            return;
        }
        run.progress(position, total, componentFileVirusTotalDownloadTr("Téléchargement ZIP VT"), hash);
        QString error;
        const QString path = downloadZip(hash, options.apiKey, options.timeoutMs, &error, &run);
        if (path.isEmpty() && run.cancelled())
            return; // Cancel stopped a wait or the transfer: the node is not processed
        if (path.isEmpty()) {
            run.log(componentFileVirusTotalDownloadTr("[KO] %1 — %2").arg(hash, error));
            return;
        }
        // The node may have gone, or changed type, during the download's waits.
        Node *current = nodeOf(graph, node.id);
        if (!current) {
            run.log(componentFileVirusTotalDownloadTr("[KO] %1 — nœud supprimé pendant le téléchargement").arg(hash));
            return;
        }
        // The type is read from the current node, not from the snapshot passed in, since it may
        // have changed during the waits.
        if (isFileNode(current->type)) {
            attachZipMedia(*current, path, hash);
            // The signal carries the id of the node that received the media: the source node here,
            // the new MALWARE node in the other branch.
            emit fileDownloadedForNode(node.id, path);
            run.log(componentFileVirusTotalDownloadTr("[OK] %1 — archive ZIP attachée au nœud").arg(hash));
        } else {
            // createMalwareNode inserts the new node into the graph and links it to the source by
            // id.
            const QString newId = createMalwareNode(node.id, hash, path, &run);
            emit fileDownloadedForNode(newId, path);
            run.log(componentFileVirusTotalDownloadTr("[OK] %1 — nœud MALWARE créé + ZIP + lien").arg(hash));
        }
        run.pauseAfterNode(200, 3);
    });
}

QString ComponentFileVirusTotalDownload::downloadZip(const QString &hash, const QString &apiKey, int timeoutMs,
                                                     QString *error, ComponentRun *run)
{
    QString ignored;
    // reason refers to the caller's error when one is given and to a local string otherwise, so
    // every path below can set it without a null check.
    QString &reason = error ? *error : ignored;
    reason.clear();

    // The archive's folder first: a job created for nowhere to store it is wasted.
    const QString folder = sampleArchiveFolder(&reason);
    if (folder.isEmpty()) {
        logLine(run, QStringLiteral("[VT] archive folder unavailable: %1").arg(reason));
        return QString();
    }

    // Intelligence keys are premium: no spacing of the public key's, but a 429 waits as it
    // says and asks again, and a wait the key's lookups were asked for holds here too.
    RequestPacer &pacer = servicePacer(QUrl(zipFilesUrl(QString())), apiKey);
    pacer.setMinIntervalMs(0);
    // Requests go through the pacer only via the run; with a null run they are sent directly, with
    // neither pacing nor Cancel.
    const auto send = [run, &pacer](const BoundedRequest &request) {
        return run ? run->sendPaced(request, pacer) : sendBoundedRequest(request);
    };

    // Create the job.
    logLine(run, QStringLiteral("[VT] create zip for %1").arg(hash));
    BoundedRequest create = vtRequest(QUrl(zipFilesUrl(QString())), apiKey, timeoutMs);
    create.method = QByteArrayLiteral("POST");
    create.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    // The job asks for this one hash and sets the archive password; the body is
    // {"data":{"hashes":[hash],"password":…}} in compact JSON.
    const QJsonObject data{{QStringLiteral("hashes"), QJsonArray{hash}},
                           {QStringLiteral("password"), kZipPassword}};
    create.body = QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
    const BoundedReply created = send(create);
    QString jobId;
    QString status;
    int progress = 0;
    // There are three outcomes: a network failure, a usable answer below 400 with a body, or an
    // HTTP error or empty body. Only the middle one can yield a job id.
    if (!created.ok()) {
        reason = networkErrorText(created);
    } else if (created.status < 400 && !created.body.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(created.body);
        if (!document.isObject()) {
            reason = componentFileVirusTotalDownloadTr("Réponse JSON invalide");
        } else {
            const QJsonObject root = document.object();
            jobId = root.value(QLatin1String("data")).toObject().value(QLatin1String("id")).toVariant().toString();
            readJob(root, &status, &progress);
            if (!jobId.isEmpty() && !isValidJobId(jobId)) {
                // It names files and URL paths below: nothing else than a plain word goes there.
                reason = componentFileVirusTotalDownloadTr("Identifiant de job invalide");
                jobId.clear();
            }
        }
    } else {
        reason = componentFileVirusTotalDownloadTr("HTTP %1").arg(created.status);
    }
    // An empty jobId here means no job to poll, whichever branch above left it so.
    if (jobId.isEmpty()) {
        logLine(run, QStringLiteral("[VT] create failed: %1").arg(reason));
        return QString();
    }
    logLine(run, QStringLiteral("[VT] zipId = %1 initial_status=%2").arg(jobId, status));

    // Poll until the archive is built.
    bool finished = false;
    // finished ends the loop after the poll that saw it, and attempts never exceed kPollAttempts.
    for (int attempt = 1; attempt <= kPollAttempts && !finished; ++attempt) {
        // The pause comes before every poll, the first one included, so the job has a second to
        // start before it is first asked about.
        if (!pollPause(run, attempt <= 4 ? 1000 : 2000)) {
            reason = componentFileVirusTotalDownloadTr("Téléchargement annulé");
            logLine(run, QStringLiteral("[VT] cancelled while waiting for zip"));
            return QString();
        }
        const BoundedRequest poll = vtRequest(QUrl(zipFilesUrl(QLatin1Char('/') + jobId)), apiKey, timeoutMs);
        const BoundedReply reply = send(poll);
        // Any network error, HTTP error or empty answer ends the download at once; a poll is not
        // retried.
        if (!reply.ok() || reply.status >= 400 || reply.body.isEmpty()) {
            reason = !reply.ok() ? networkErrorText(reply)
                                 : componentFileVirusTotalDownloadTr("HTTP %1").arg(reply.status);
            logLine(run, QStringLiteral("[VT] status check failed: %1").arg(reason));
            return QString();
        }
        // Both values are reset before parsing, so an answer that is not an object counts as an
        // unknown status and polling goes on.
        status.clear();
        progress = 0;
        const QJsonDocument document = QJsonDocument::fromJson(reply.body);
        if (document.isObject())
            readJob(document.object(), &status, &progress);
        logLine(run, QStringLiteral("[VT] status=%1 progress=%2% (attempt %3/%4)")
                         .arg(status, QString::number(progress), QString::number(attempt),
                              QString::number(kPollAttempts)));
        if (status == QLatin1String("finished")) {
            finished = true;
        } else if (jobFailed(status)) {
            reason = componentFileVirusTotalDownloadTr("ZIP status: %1").arg(status);
            logLine(run, QStringLiteral("[VT] zip failed with status %1").arg(status));
            return QString();
        }
    }
    if (!finished) {
        reason = componentFileVirusTotalDownloadTr("Timeout: zip non prêt après %1 tentatives").arg(kPollAttempts);
        logLine(run, QStringLiteral("[VT] timeout waiting for zip"));
        return QString();
    }

    // Download into "<job id>.zip", streamed: a sample may be far larger than memory allows.
    logLine(run, QStringLiteral("[VT] zip ready, downloading..."));
    // The checked job id names the temporary file and the hex-only hash names the final one, so
    // neither name can hold a path separator.
    const QString tempPath = QDir(folder).filePath(jobId + QStringLiteral(".zip"));
    const QString finalPath = QDir(folder).filePath(hash + QStringLiteral(".zip"));
    // A leftover file or link at the temporary name is removed first, so the stream is not written
    // through a link planted there.
    if (!clearEntry(tempPath)) {
        reason = componentFileVirusTotalDownloadTr("Impossible d'écrire: %1").arg(tempPath);
        logLine(run, QStringLiteral("[VT] download failed: %1").arg(reason));
        return QString();
    }
    BoundedRequest download = vtRequest(QUrl(zipFilesUrl(QLatin1Char('/') + jobId + QStringLiteral("/download"))),
                                        apiKey, timeoutMs);
    // A large sample on a slow link takes as long as it takes: the time-out counts silence
    // (no byte for that long), and the size cap bounds the whole transfer.
    download.timeoutMs = -1;
    download.idleTimeoutMs = timeoutMs;
    download.saveToFile = tempPath;
    download.maxBodyBytes = kMaxArchiveBytes;
    const BoundedReply got = send(download);
    // Causes are tried in order, so a write failure is reported before a network error. bodyBytes
    // > 0 tells a write that broke midway from one that never began.
    if (got.fileFailed)
        reason = got.bodyBytes > 0 ? componentFileVirusTotalDownloadTr("Écriture incomplète") : componentFileVirusTotalDownloadTr("Impossible d'écrire: %1").arg(tempPath);
    else if (!got.ok())
        reason = networkErrorText(got);
    else if (got.status >= 400 || got.bodyBytes == 0)
        reason = componentFileVirusTotalDownloadTr("HTTP %1 ou corps vide").arg(got.status);
    else if (!startsAsZip(tempPath))
        reason = componentFileVirusTotalDownloadTr("Contenu non ZIP"); // an error page or anything else: never stored as an archive
    // Every failure removes the partial file, so nothing that is not an archive stays under a .zip
    // name.
    if (!reason.isEmpty()) {
        QFile::remove(tempPath);
        logLine(run, QStringLiteral("[VT] download failed: %1").arg(reason));
        return QString();
    }

    // Move to "<hash>.zip", replacing an earlier archive of the same hash.
    if (!isInsideDir(tempPath, folder)) {
        reason = componentFileVirusTotalDownloadTr("Impossible d'écrire: %1").arg(tempPath);
        logLine(run, QStringLiteral("[VT] download failed: %1").arg(reason));
        return QString();
    }
    // Whatever stands at the final name, a link included, is removed first. Its result is not
    // checked, and a failure shows up in the rename or copy below.
    clearEntry(finalPath);
    // A rename can fail where a copy works, for example across file systems. The copy then becomes
    // the archive and the temporary file is removed.
    if (!QFile::rename(tempPath, finalPath)) {
        if (QFile::copy(tempPath, finalPath)) {
            QFile::remove(tempPath);
        } else {
            logLine(run, QStringLiteral("[VT] rename failed: %1")
                             .arg(componentFileVirusTotalDownloadTr("Impossible de renommer la zip (%1 -> %2)").arg(tempPath, finalPath)));
            // When both fail, the archive is still returned under its job-id name, and the caller
            // attaches that path.
            return tempPath;
        }
    }
    logLine(run, QStringLiteral("[VT] zip downloaded -> %1").arg(finalPath));
    return finalPath;
}

void ComponentFileVirusTotalDownload::attachZipMedia(Node &node, const QString &filePath, const QString &hash)
{
    Media media;
    // Each media gets a fresh record id, so attaching the same hash twice gives two media records.
    media.id = newRecordId();
    // The name keeps the first 12 hex digits of the hash, for example 12 of a SHA-256's 64.
    media.name = componentFileVirusTotalDownloadTr("VirusTotal ZIP (%1)").arg(hash.left(12));
    media.file = filePath;
    media.description =
        componentFileVirusTotalDownloadTr("Archive ZIP (mot de passe: %1) téléchargée depuis VirusTotal").arg(kZipPassword);
    media.date = QDateTime::currentDateTimeUtc();
    media.author = QStringLiteral("VirusTotal");
    media.sha256 = fileSha256(filePath); // of the stored archive, as every media's digest is
    node.medias.append(media);
}

QString ComponentFileVirusTotalDownload::createMalwareNode(const QString &sourceId, const QString &hash,
                                                           const QString &filePath, ComponentRun *run)
{
    Node malware;
    malware.id = newRecordId();
    malware.type = QStringLiteral("MALWARE");
    malware.label = hash;
    const QString icon = findDiskIcon(kIconPath);
    // findDiskIcon returns its argument unchanged when it finds nothing, so existence is tested
    // again here.
    if (QFileInfo::exists(icon)) {
        malware.mediaPath = icon;
        logLine(run, QStringLiteral("[ICON] found %1").arg(icon));
    } else {
        malware.mediaPath = kIconPath;
        logLine(run, QStringLiteral("[ICON] not found, fallback to %1").arg(kIconPath));
    }
    attachZipMedia(malware, filePath, hash);
    // When the source is gone, the new node keeps its default position, yet the edge below is
    // still made to sourceId.
    if (const Node *source = nodeOf(graph, sourceId))
        malware.pos = besideSource(source->pos);
    const QString id = malware.id;
    insertNode(graph, malware);
    // The edge runs from the source node to the new MALWARE node.
    insertEdge(graph, relatedToEdge(sourceId, id));
    return id;
}
