#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// The files one write of the project store puts into the project folder, kept safe from a
// crash or a failure: a file already in the folder is never changed or removed. A copy whose
// name is taken by a different file goes under a free name ("photo (2).png"); a file with the
// same content is used as it is. A file that no row names any more stays where it is, and so
// do the copies and folders of a write that was rolled back (the next save finds them).
//
// The one removal: the folder of a node that a write deleted, when asked (mayDropFolder(),
// the REST API's node deletion), and only when no row names a file inside it.
class ProjectFiles
{
    Q_DECLARE_TR_FUNCTIONS(ProjectFiles)

public:
    explicit ProjectFiles(const QString &projectDir);

    const QString &projectDir() const { return projectDir_; }

    // The file rule of every path the project keeps: an empty, resource, built-in icon or link
    // path, or one that names no regular file (missing, or a FIFO, a device...), is stored as it
    // is (made relative when absolute; a file URL as its path); an existing file is copied into
    // `targetDir` (inside the project folder, made when missing) unless it already is there,
    // under `targetName` (default: its own file name, `fallbackName` when that is empty), and
    // the copy's path relative to the project folder is stored. False with a French text when
    // the copy fails or would land outside the project. A file stored once is not looked at
    // again: the same source, folder and name give the same answer.
    bool store(const QString &path, const QString &targetDir, QString *stored, QString *error,
               const QString &targetName = QString(), const QString &fallbackName = QString());

    // Copies `source` to `target`, which must not exist (a file is never replaced): false with
    // "Fichier source introuvable: %1" when the source is gone or no regular file, else with
    // "Copie échouée de %1 vers %2" (and "disk is full" when it is).
    static bool copyIntoProject(const QString &source, const QString &target, QString *error);

    // A whole folder of the store ("nodes/<id>") whose node the write deletes: removed with its
    // content by removeDroppedFolders() once the write is committed, unless a row still names a
    // file inside it.
    void mayDropFolder(const QString &relativeFolder);
    // After the commit: removes the folders of mayDropFolder() that no row names a file in.
    void removeDroppedFolders(const QSqlDatabase &db);
    // Whether store() met `path` (as given) without a regular file behind it: its row keeps the
    // path.
    bool isMissing(const QString &path) const { return missing_.contains(path); }
    // Makes the node's folder in "nodes" and its "medias" folder when missing; false with
    // "Impossible de créer: %1" (the folder) when one cannot be made, or with "Destination hors
    // du dossier du projet: %1" when it would lie outside the project (a link on the way).
    bool makeNodeFolders(const QString &nodeId, QString *error);
    // Makes `dir` with its missing parents inside the project folder: false with "Impossible de
    // créer: %1" (the folder) when it cannot be made, or with "Destination hors du dossier du
    // projet: %1" when it would lie outside (a link on the way).
    bool makeFolder(const QString &dir, QString *error);

    // The copies made so far (absolute paths).
    const QStringList &created() const { return created_; }

private:
    // True for a path below "nodes" or "maps" of the project folder (symbolic links resolved).
    bool isStoreFile(const QString &absolutePath) const;
    // The file of `dir` to copy `source` into under `name`: the existing one when it holds the
    // same bytes, else the first free "name (n).ext". Sets `reuse` when nothing is to be copied.
    QString targetFor(const QString &source, const QString &dir, const QString &name, bool *reuse);
    QString projectDir_;
    // Per folder: its entries, lower-cased, to the name they have on disk.
    QHash<QString, QHash<QString, QString>> listed_;
    // What store() gave, by source, folder and name: a save stores each file twice (to compare
    // its rows, then to write them), and comparing a large file again costs as much as copying it.
    QHash<QString, QString> stored_;
    QStringList created_;
    // Folders known to lie inside the project folder.
    QSet<QString> insideFolders_;
    QSet<QString> folderCandidates_;
    QSet<QString> missing_;
};
