#include "projectfiles.h"

#include "projectpaths.h"
#include "storeerrors.h"
#include "storerows.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>

namespace {

// Paths the store keeps as they are: nothing to copy into the project.
bool keptAsIs(const QString &path)
{
    return isBlankText(path) || isResourcePath(path) || isBuiltInIconPath(path) || isLinkPath(path);
}

// Byte for byte; false when either cannot be read.
bool sameBytes(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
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

QString ProjectFiles::absolute(const QString &stored) const
{
    if (keptAsIs(stored))
        return QString();
    return QDir::cleanPath(resolveProjectPath(stored, projectDir_));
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
    const QString source =
        QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir(projectDir_).filePath(path));
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists() || !sourceInfo.isFile()) {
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
        setError(error, tr("Destination hors du dossier du projet : %1").arg(wanted));
        return false;
    }
    bool reuse = false;
    const QString target = targetFor(source, dir, name, &reuse);
    if (!reuse) {
        if (!QDir().mkpath(dir)) {
            setError(error, tr("Impossible de créer : %1").arg(dir));
            return false;
        }
        if (!isInsideDir(dir, projectDir_)) {
            setError(error, tr("Destination hors du dossier du projet : %1").arg(wanted));
            return false;
        }
        // QFile::copy never replaces a file: the name was free when chosen.
        errno = 0;
        if (!QFile::copy(source, target)) {
            const bool full = isDiskFull(errno, dir, sourceInfo.size());
            setError(error, tr("Copie échouée de %1 vers %2").arg(source, target)
                                + (full ? QStringLiteral(" (%1)").arg(diskFullDetail()) : QString()));
            return false;
        }
        created_.append(target);
        listed_[dir].insert(QFileInfo(target).fileName().toLower(), QFileInfo(target).fileName());
    }
    *stored = relativeToProject(target, projectDir_);
    stored_.insert(key, *stored);
    return true;
}

void ProjectFiles::mayDrop(const QString &stored)
{
    const QString path = absolute(stored);
    if (!path.isEmpty())
        candidates_.insert(path);
}

void ProjectFiles::mayDrop(const QStringList &stored)
{
    for (const QString &path : stored)
        mayDrop(path);
}

void ProjectFiles::mayDropFolder(const QString &relativeFolder)
{
    folderCandidates_.insert(QDir::cleanPath(QDir(projectDir_).filePath(relativeFolder)));
}

QStringList ProjectFiles::storedPaths(const QSqlDatabase &db)
{
    QStringList stored;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    for (const char *sql : {"SELECT media_path FROM nodes WHERE media_path IS NOT NULL AND media_path <> ''",
                            "SELECT file FROM node_medias WHERE file IS NOT NULL AND file <> ''",
                            "SELECT file FROM maps WHERE file IS NOT NULL AND file <> ''"}) {
        // A table that is missing names nothing.
        if (!query.exec(QString::fromLatin1(sql)))
            continue;
        while (query.next())
            stored.append(query.value(0).toString());
    }
    return stored;
}

QSet<QString> ProjectFiles::namedPaths(const QSqlDatabase &db, const QString &projectDir)
{
    const QString dir = QDir::cleanPath(QFileInfo(projectDir).absoluteFilePath());
    QSet<QString> named;
    for (const QString &stored : storedPaths(db))
        named.insert(QDir::cleanPath(resolveProjectPath(stored, dir)));
    // A linked project may sit in a node's folder: the analyst put it there, it stays.
    QSqlQuery links(db);
    links.setForwardOnly(true);
    if (links.exec(QStringLiteral("SELECT path FROM node_links WHERE path IS NOT NULL AND path <> ''"))) {
        while (links.next())
            named.insert(QDir::cleanPath(resolveProjectPath(links.value(0).toString(), dir)));
    }
    return named;
}

void ProjectFiles::removeUnnamed(const QSqlDatabase &db)
{
    if (candidates_.isEmpty() && folderCandidates_.isEmpty())
        return;
    const QSet<QString> named = namedPaths(db, projectDir_);
    for (const QString &path : std::as_const(candidates_)) {
        if (named.contains(path) || !isStoreFile(path) || !QFileInfo(path).isFile())
            continue;
        QFile::remove(path);
        removeEmptyFolders(QFileInfo(path).path());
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
    candidates_.clear();
    folderCandidates_.clear();
}

void ProjectFiles::removeStrays(const QSqlDatabase &db)
{
    QSet<QString> named = namedPaths(db, projectDir_);
    named.unite(candidates_);
    // Compared without case: a file that any spelling names is kept.
    QSet<QString> kept;
    for (const QString &path : std::as_const(named))
        kept.insert(path.toLower());
    // Only where the store writes: right inside nodes/<node>/, nodes/<node>/medias/ and
    // maps/<image>/. What lies deeper (an analyst's own folder, a project kept there) stays.
    QStringList folders;
    for (const char *name : {"nodes", "maps"}) {
        const QString root = projectDir_ + QLatin1Char('/') + QLatin1String(name);
        const QFileInfo rootInfo(root);
        // A folder that is a link leads elsewhere: nothing in it is the project's.
        if (!rootInfo.isDir() || rootInfo.isSymLink() || !isInsideDir(root, projectDir_))
            continue;
        const QFileInfoList owners =
            QDir(root).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QFileInfo &owner : owners) {
            const QString medias = owner.filePath() + QStringLiteral("/medias");
            const QFileInfo mediasInfo(medias);
            if (qstrcmp(name, "nodes") == 0 && mediasInfo.isDir() && !mediasInfo.isSymLink())
                folders.append(medias);
            folders.append(owner.filePath());
        }
    }
    QStringList strays;
    for (const QString &folder : std::as_const(folders)) {
        const QFileInfoList files =
            QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QFileInfo &info : files) {
            if (!kept.contains(QDir::cleanPath(info.filePath()).toLower()))
                strays.append(info.filePath());
        }
    }
    if (!strays.isEmpty()) {
        // A row may name a file through a link inside the project: the file it leads to stays.
        QSet<QString> keptFiles;
        for (const QString &path : std::as_const(named)) {
            const QString canonical = QFileInfo(path).canonicalFilePath();
            if (!canonical.isEmpty())
                keptFiles.insert(canonical.toLower());
        }
        for (const QString &path : std::as_const(strays)) {
            if (keptFiles.contains(QFileInfo(path).canonicalFilePath().toLower()))
                continue;
            if (QFile::remove(path))
                qWarning().noquote() << "[SQL] file no row names removed:" << path;
        }
    }
    // A node's medias folder before the node's; rmdir leaves a folder that still holds anything.
    for (const QString &folder : std::as_const(folders))
        QDir().rmdir(folder);
}

void ProjectFiles::rollBack()
{
    for (const QString &path : std::as_const(created_)) {
        QFile::remove(path);
        removeEmptyFolders(QFileInfo(path).path());
    }
    created_.clear();
    listed_.clear();
    stored_.clear();
}

void ProjectFiles::removeEmptyFolders(QString dir)
{
    // Up to, not including, "nodes" or "maps"; rmdir leaves a folder that still holds anything.
    while (isStoreFile(dir) && QDir().rmdir(dir))
        dir = QFileInfo(dir).path();
}
