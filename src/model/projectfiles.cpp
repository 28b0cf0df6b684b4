#include "projectfiles.h"

#include "projectpaths.h"
#include "regularfile.h"
#include "storeerrors.h"
#include "storerows.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>

namespace {

// Paths the store keeps as they are: nothing to copy into the project.
bool keptAsIs(const QString &path)
{
    return isBlankText(path) || isResourcePath(path) || isBuiltInIconPath(path) || isLinkPath(path);
}

// Byte for byte; false when either is no regular file or cannot be read.
bool sameBytes(const QString &a, const QString &b)
{
    QFile fa;
    QFile fb;
    if (QFileInfo(a).size() != QFileInfo(b).size() || !openRegularFile(fa, a) || !openRegularFile(fb, b))
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(kChunk);
        const QByteArray y = fb.read(kChunk);
        if (x.isEmpty() || x != y)
            return false;
    }
    return fb.atEnd();
}

// The deepest folder of `path` (itself or a parent) that exists.
QString nearestExistingFolder(QString path)
{
    while (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return QString();
        path = parent;
    }
    return path;
}

} // namespace

ProjectFiles::ProjectFiles(const QString &projectDir)
    : projectDir_(QDir::cleanPath(QFileInfo(projectDir).absoluteFilePath()))
{
}

bool ProjectFiles::isStoreFile(const QString &absolutePath) const
{
    for (const char *folder : {"nodes", "maps"}) {
        const QString root = projectDir_ + QLatin1Char('/') + QLatin1String(folder);
        if (absolutePath.startsWith(root + QLatin1Char('/')) && isInsideDir(absolutePath, root)
            && QFileInfo(absolutePath).canonicalFilePath() != QFileInfo(root).canonicalFilePath())
            return true;
    }
    return false;
}

QString ProjectFiles::targetFor(const QString &source, const QString &dir, const QString &name, bool *reuse)
{
    *reuse = false;
    auto listed = listed_.find(dir);
    if (listed == listed_.end()) {
        QHash<QString, QString> entries;
        const QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : names)
            entries.insert(entry.toLower(), entry);
        listed = listed_.insert(dir, entries);
    }
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    for (int n = 1;; ++n) {
        const QString candidate = numberedFileName(name, n);
        const auto taken = listed->constFind(candidate.toLower());
        if (taken == listed->cend())
            return dir + QLatin1Char('/') + candidate;
        // A name in use is taken over only by the very file, or by the same bytes.
        const QString existing = dir + QLatin1Char('/') + *taken;
        const QFileInfo info(existing);
        if (info.isFile() && (info.canonicalFilePath() == canonicalSource || sameBytes(source, existing))) {
            *reuse = true;
            return existing;
        }
    }
}

bool ProjectFiles::store(const QString &path, const QString &targetDir, QString *stored, QString *error,
                         const QString &targetName, const QString &fallbackName)
{
    if (keptAsIs(path)) {
        *stored = projectRelativePath(path, projectDir_);
        return true;
    }
    // A file URL is the file it names; a relative path is relative to the project folder.
    const QString source = QDir::cleanPath(resolveProjectPath(path, projectDir_));
    const QFileInfo sourceInfo(source);
    // Only a regular file is ever read: a FIFO would hang the save, a device act when opened.
    if (!sourceInfo.isFile()) {
        missing_.insert(path);
        *stored = projectRelativePath(path, projectDir_);
        return true;
    }
    QString name = targetName.isEmpty() ? sourceInfo.fileName() : targetName;
    if (name.isEmpty())
        name = fallbackName;
    const QString dir = QDir::cleanPath(QFileInfo(targetDir).absoluteFilePath());
    const QString key = source + QChar(0) + dir + QChar(0) + name;
    const auto earlier = stored_.constFind(key);
    if (earlier != stored_.cend()) {
        *stored = *earlier;
        return true;
    }
    // Whatever the ids and names, nothing is written outside the project folder, also when a
    // folder on the way is a link to elsewhere.
    const bool plainName = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
                           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
    const QString wanted = dir + QLatin1Char('/') + name;
    const QString existingFolder = nearestExistingFolder(dir);
    if (!plainName || existingFolder.isEmpty() || !isInsideDir(existingFolder, projectDir_)) {
        setError(error, tr("Destination hors du dossier du projet: %1").arg(wanted));
        return false;
    }
    bool reuse = false;
    const QString target = targetFor(source, dir, name, &reuse);
    if (!reuse) {
        if (!makeFolder(dir, error))
            return false;
        if (!isInsideDir(dir, projectDir_)) {
            setError(error, tr("Destination hors du dossier du projet: %1").arg(wanted));
            return false;
        }
        // The copy never replaces a file: the name was free when chosen.
        if (!copyIntoProject(source, target, error))
            return false;
        created_.append(target);
        listed_[dir].insert(QFileInfo(target).fileName().toLower(), QFileInfo(target).fileName());
    }
    *stored = relativeToProject(target, projectDir_);
    stored_.insert(key, *stored);
    return true;
}

bool ProjectFiles::copyIntoProject(const QString &source, const QString &target, QString *error)
{
    if (!isRegularFile(source)) {
        setError(error, tr("Fichier source introuvable: %1").arg(source));
        return false;
    }
    int writeErrno = 0;
    if (copyRegularFile(source, target, &writeErrno))
        return true;
    // Gone since it was looked at (moved, deleted by another program).
    if (!isRegularFile(source)) {
        setError(error, tr("Fichier source introuvable: %1").arg(source));
        return false;
    }
    const bool full = isDiskFull(writeErrno, QFileInfo(target).path(), QFileInfo(source).size());
    setError(error, tr("Copie échouée de %1 vers %2").arg(source, target)
                        + (full ? QStringLiteral(" (%1)").arg(diskFullDetail()) : QString()));
    return false;
}

void ProjectFiles::mayDropFolder(const QString &relativeFolder)
{
    folderCandidates_.insert(QDir::cleanPath(QDir(projectDir_).filePath(relativeFolder)));
}

void ProjectFiles::removeDroppedFolders(const QSqlDatabase &db)
{
    if (folderCandidates_.isEmpty())
        return;
    // Every file the rows name, as paths of the project folder.
    QStringList named;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    for (const char *sql : {"SELECT media_path FROM nodes WHERE media_path IS NOT NULL AND media_path <> ''",
                            "SELECT file FROM node_medias WHERE file IS NOT NULL AND file <> ''",
                            "SELECT file FROM maps WHERE file IS NOT NULL AND file <> ''"}) {
        // A table that is missing names nothing.
        if (!query.exec(QString::fromLatin1(sql)))
            continue;
        while (query.next())
            named.append(QDir::cleanPath(resolveProjectPath(query.value(0).toString(), projectDir_)));
    }
    for (const QString &folder : std::as_const(folderCandidates_)) {
        if (!QFileInfo(folder).isDir() || !isStoreFile(folder))
            continue;
        const QString prefix = folder + QLatin1Char('/');
        const bool used = std::any_of(named.cbegin(), named.cend(),
                                      [&prefix](const QString &p) { return p.startsWith(prefix); });
        if (!used)
            QDir(folder).removeRecursively();
    }
    folderCandidates_.clear();
}

bool ProjectFiles::makeNodeFolders(const QString &nodeId, QString *error)
{
    const QString nodeDir = nodeFilesDir(projectDir_, nodeId);
    const QString mediasDir = nodeDir + QStringLiteral("/medias");
    // Saved before: one look, nothing to make.
    if (QFileInfo(mediasDir).isDir())
        return true;
    // A new node in a "nodes" folder known to lie inside: its two folders made at once (a large
    // first save makes hundreds of thousands).
    const QString nodesDir = QFileInfo(nodeDir).path();
    if (insideFolders_.contains(nodesDir) && QDir().mkdir(nodeDir)) {
        insideFolders_.insert(nodeDir);
        return QDir().mkdir(mediasDir) || makeFolder(mediasDir, error);
    }
    return makeFolder(nodeDir, error) && makeFolder(mediasDir, error);
}

bool ProjectFiles::makeFolder(const QString &dir, QString *error)
{
    if (QFileInfo(dir).isDir() && insideFolders_.contains(dir))
        return true;
    // Whatever the ids, no folder is made outside the project, also when a folder on the way is
    // a link to elsewhere.
    const QString existing = nearestExistingFolder(dir);
    if (!insideFolders_.contains(existing)) {
        if (existing.isEmpty() || !isInsideDir(existing, projectDir_)) {
            setError(error, tr("Destination hors du dossier du projet: %1").arg(dir));
            return false;
        }
        insideFolders_.insert(existing);
    }
    if (!QDir().mkpath(dir)) {
        setError(error, tr("Impossible de créer: %1").arg(dir));
        return false;
    }
    insideFolders_.insert(dir);
    return true;
}
