/*
 * These helpers classify stored paths as Qt resources, built-in icons, URLs of another scheme or
 * file URLs. They turn such paths into absolute or project-relative form, leaving resource, icon
 * and link paths untouched. Containment is judged on canonical paths. They also derive folder
 * names for node ids, numbered file names and database keys.
 */
#include "projectpaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

bool isResourcePath(const QString &path)
{
    return path.startsWith(QLatin1String("qrc:/")) || path.startsWith(QLatin1String(":/"));
}

namespace {

const QLatin1String kBuiltInIconPrefix("resources:");

bool hasFileScheme(const QString &path)
{
    return path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

// Paths that name no file of the project.
bool isBuiltIn(const QString &path)
{
    return isResourcePath(path) || isBuiltInIconPath(path) || isLinkPath(path);
}

} // namespace

bool isLinkPath(const QString &path)
{
    const qsizetype colon = path.indexOf(QLatin1String("://"));
    if (colon < 2 || hasFileScheme(path))
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = path.at(i);
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        const bool other = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')
                           || c == QLatin1Char('-') || c == QLatin1Char('.');
        // The first character must be a letter. The others may be letters, digits, '+', '-' or
        // '.'.
        if (!letter && (i == 0 || !other))
            return false;
    }
    return true;
}

bool isBuiltInIconPath(const QString &path)
{
    return path.startsWith(kBuiltInIconPrefix);
}

QString builtInIconFile(const QString &path)
{
    if (!isBuiltInIconPath(path))
        return path;
    // "resources:icons/a.png" becomes ":icons/a.png", a Qt resource path.
    return QLatin1Char(':') + path.mid(kBuiltInIconPrefix.size());
}

QString fileUrlPath(const QString &path)
{
    if (!hasFileScheme(path))
        return path;
    // As the canvas reads it (QUrl::fromUserInput): the URL's local file.
    const QUrl url(path);
    // A file URL that QUrl does not see as local is returned as written.
    return url.isLocalFile() ? url.toLocalFile() : path;
}

QString resolveProjectPath(const QString &stored, const QString &projectDir)
{
    const QString path = fileUrlPath(stored);
    if (path.isEmpty() || isBuiltIn(path) || QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(QDir(projectDir).filePath(path));
}

QString projectRelativePath(const QString &path, const QString &projectDir)
{
    const QString local = fileUrlPath(path);
    // A relative path stays as it is. An absolute one outside the project comes back with leading
    // "..".
    if (local.isEmpty() || isBuiltIn(local) || QDir::isRelativePath(local))
        return local;
    return QDir(projectDir).relativeFilePath(local);
}

QString relativeToProject(const QString &path, const QString &projectDir)
{
    return QDir(projectDir).relativeFilePath(QFileInfo(path).absoluteFilePath());
}

bool isInsideDir(const QString &path, const QString &dir)
{
    const QString p = QFileInfo(path).canonicalFilePath();
    QString d = QFileInfo(dir).canonicalFilePath();
    // A canonical path is empty when nothing exists there, so a missing path is never inside.
    if (p.isEmpty() || d.isEmpty())
        return false;
    if (p == d)
        return true;
    // The trailing '/' keeps "/p/ab" from counting as inside "/p/a".
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return p.startsWith(d);
}

static bool isPlainNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
}

// Whether the id can name a folder inside "nodes" as it is: it must not leave that folder (a
// separator of either kind, "." or "..") and must be a name at all (not empty, no NUL, within the
// 255 bytes file systems allow).
static bool isUsableFolderName(const QString &id)
{
    constexpr qsizetype maxBytes = 255;
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..")
        && !id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char('\\')) && !id.contains(QChar(0))
        && id.toUtf8().size() <= maxBytes;
}

QString nodeFolderName(const QString &nodeId)
{
    if (isUsableFolderName(nodeId))
        return nodeId;
    // For an unusable id such as "a/b", up to 40 characters are kept with other characters turned
    // to '_', giving "a_b". Then '~' and the first 16 hex digits of the SHA-256 of the id are
    // added, so ids that clean up alike still get different folders.
    constexpr int keptChars = 40;
    QString base;
    for (QChar c : nodeId.left(keptChars))
        base += isPlainNameChar(c) ? c : QLatin1Char('_');
    if (base.isEmpty())
        base = QStringLiteral("node");
    const QByteArray hash = QCryptographicHash::hash(nodeId.toUtf8(), QCryptographicHash::Sha256).toHex();
    return base + QLatin1Char('~') + QString::fromLatin1(hash.left(16));
}

QString numberedFileName(const QString &fileName, int n)
{
    if (n < 2)
        return fileName;
    // The number goes before the last suffix: "report (2).pdf"; ".hidden (2)".
    const QString completeBase = QFileInfo(fileName).completeBaseName();
    const QString stem = completeBase.isEmpty() ? fileName : completeBase;
    const QString suffix = fileName.mid(stem.size());
    return QStringLiteral("%1 (%2)%3").arg(stem, QString::number(n), suffix);
}

QString uniqueFileName(const QString &fileName, const QSet<QString> &taken)
{
    for (int n = 1;; ++n) {
        const QString candidate = numberedFileName(fileName, n);
        // `taken` must hold lower-cased names, so the comparison ignores case.
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

QString projectFileKey(const QString &dbPath)
{
    if (dbPath.isEmpty())
        return QString();
    const QFileInfo file(dbPath);
    const QString canonical = file.canonicalFilePath();
    // A database not yet created has no canonical path and falls back to its cleaned absolute
    // path.
    return canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
}
