#include "storedpathcheck.h"

#include "projectpaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isBelow(const QString &path, const QString &dir)
{
    return !dir.isEmpty() && (path == dir || path.startsWith(dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/')));
}

QString nodeName(const Node &node)
{
    return node.label.isEmpty() ? node.id : node.label;
}

} // namespace

StoredPathCheck::StoredPathCheck(const QString &projectDir)
    : dir_(QDir::cleanPath(QFileInfo(projectDir).absoluteFilePath())),
      canonicalDir_(QFileInfo(projectDir).canonicalFilePath())
{
}

bool StoredPathCheck::allows(const QString &resolvedPath) const
{
    const QString path = fileUrlPath(resolvedPath);
    if (path.isEmpty() || isResourcePath(path) || isBuiltInIconPath(path) || isLinkPath(path))
        return true;
    // The canvas reads a node's image with every backslash as a slash: the path must stay
    // inside read either way.
    if (path.contains(QLatin1Char('\\')) && !allowsFile(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))))
        return false;
    return allowsFile(path);
}

bool StoredPathCheck::allowsFile(const QString &path) const
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // A file that is there is judged where it really lies, and only a regular file is ever
    // read: a FIFO, a device, a socket or a folder would hang or act when opened.
    if (info.exists())
        return info.isFile() && isBelow(info.canonicalFilePath(), canonicalDir_.isEmpty() ? dir_ : canonicalDir_);
    // A link to nothing yet might lead anywhere once its target exists.
    if (info.isSymLink())
        return false;
    return isBelow(info.filePath(), dir_);
}

void StoredPathCheck::leaveOutRefused(Node &node, QStringList *notes) const
{
    if (!allows(node.mediaPath)) {
        if (notes)
            notes->append(imageLine(node, node.mediaPath));
        node.mediaPath.clear();
    }
    for (Media &media : node.medias)
        leaveOutRefused(node, media, notes);
}

bool StoredPathCheck::leaveOutRefused(const Node &owner, Media &media, QStringList *notes) const
{
    if (allows(media.file))
        return true;
    if (notes)
        notes->append(mediaLine(owner, media, media.file));
    media.file.clear();
    return false;
}

QString StoredPathCheck::imageLine(const Node &node, const QString &path)
{
    return tr("Nœud « %1 » : image %2").arg(nodeName(node), QDir::toNativeSeparators(path));
}

QString StoredPathCheck::mediaLine(const Node &node, const Media &media, const QString &path)
{
    return tr("Nœud « %1 », média « %2 » : %3").arg(nodeName(node), media.name, QDir::toNativeSeparators(path));
}
