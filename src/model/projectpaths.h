#pragma once

#include <QSet>
#include <QString>

// Paths of a project folder: stored paths are relative to the folder that holds the database,
// built-in resources (":/", "qrc:/", and node icons written "resources:") and links
// ("https://…") are kept as they are. A file URL ("file:///…") is the path it names, as the
// canvas reads it, and is treated as that path everywhere.

// True when the path begins with "qrc:/" or ":/".
bool isResourcePath(const QString &path);
// True for a link with a scheme of two letters or more ("https://…", "ftp://…"): no file of
// the project, stored and loaded as it is. ("C://…" is a Windows drive, not a link; a file URL
// is a path.)
bool isLinkPath(const QString &path);
// The local path of a file URL ("file:///a/b.png", the scheme in any case, "%20" decoded);
// any other text unchanged.
QString fileUrlPath(const QString &path);
// True when the path begins with "resources:": a node icon built into the application.
bool isBuiltInIconPath(const QString &path);
// The resource file a "resources:" path names (":" followed by the rest); other paths unchanged.
QString builtInIconFile(const QString &path);
// Usable path of a stored one: relative paths are joined to the project folder, empty,
// resource, built-in icon, link and absolute paths are unchanged; a file URL is its path.
QString resolveProjectPath(const QString &stored, const QString &projectDir);
// Stored form of a path: an absolute path becomes relative to the project folder (it may climb
// out of it; it stays absolute on another drive); empty, resource, built-in icon, link and
// relative paths are unchanged; a file URL is its path.
QString projectRelativePath(const QString &path, const QString &projectDir);
// The absolute form of the path, made relative to the project folder.
QString relativeToProject(const QString &path, const QString &projectDir);
// Whether the path is the folder or lies below it, symbolic links resolved; false when either
// does not exist.
bool isInsideDir(const QString &path, const QString &dir);
// One key for one project database, however its path is written (the same file, the same key:
// links resolved when it exists, the cleaned absolute path otherwise); empty for no path.
QString projectFileKey(const QString &dbPath);

// Name of a node's folder inside "nodes": the node's id, whatever its characters. Node ids come
// from outside (CSV, STIX, the REST API, other databases): one that would leave "nodes" or that
// cannot be a file name ("/", "\\", ".", "..", NUL, empty, longer than 255 bytes) gets its
// sanitised form with a "~" and a hash of the id instead, which never leaves the "nodes" folder.
QString nodeFolderName(const QString &nodeId);

// `fileName`, or "name (2).ext", "name (3).ext", ... when the lower-cased name is already in
// `taken` (case is ignored so that the result is unique on every file system).
QString uniqueFileName(const QString &fileName, const QSet<QString> &taken);
// The `n`th name of that series: `fileName` itself for n below 2, else "name (n).ext".
QString numberedFileName(const QString &fileName, int n);
