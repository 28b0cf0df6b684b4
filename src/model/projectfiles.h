#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// The files one write of the project store puts into the project folder, kept safe from a
// crash or a failure: a file already in the folder is never changed or removed before the new
// state is committed. A copy whose name is taken by a different file goes under a free name
// ("photo (2).png"); a file with the same content is used as it is. Once the new state is
// committed, removeUnnamed() deletes the store's files that only the old state named; a write
// rolled back deletes the copies it made (rollBack()).
//
// Only files below "nodes" and "maps" of the project folder are ever deleted: stored paths that
// lead elsewhere are the analyst's own files.
class ProjectFiles
{
    Q_DECLARE_TR_FUNCTIONS(ProjectFiles)

public:
    explicit ProjectFiles(const QString &projectDir);

    const QString &projectDir() const { return projectDir_; }

    // The file rule of every path the project keeps: an empty, resource, built-in icon or link
    // path, or one whose file is missing, is stored as it is (made relative when absolute); an
    // existing file is copied into `targetDir` (inside the project folder, made when missing)
    // unless it already is there, under `targetName` (default: its own file name,
    // `fallbackName` when that is empty), and the copy's path relative to the project folder is
    // stored. False with a French text when the copy fails or would land outside the project.
    // A file stored once is not looked at again: the same source, folder and name give the
    // same answer.
    bool store(const QString &path, const QString &targetDir, QString *stored, QString *error,
               const QString &targetName = QString(), const QString &fallbackName = QString());

    // A stored path that the write may stop naming: deleted by removeUnnamed() when, once
    // committed, no row names it any more.
    void mayDrop(const QString &stored);
    void mayDrop(const QStringList &stored);
    // A whole folder of the store ("nodes/<id>") that the write may leave unused: deleted with
    // its content by removeUnnamed() when no row names a file inside it.
    void mayDropFolder(const QString &relativeFolder);

    // After the commit: deletes the candidates that no row of the database names now (node
    // images, medias and background images), then the store's folders left empty.
    void removeUnnamed(const QSqlDatabase &db);
    // Inside the write's transaction, once its rows are written: deletes every regular file
    // below "nodes" and "maps" that neither the rows now nor the candidates (what the
    // committed state named) name, then the folders left empty below them. Links are left
    // alone, and so is anything outside those folders.
    void removeStrays(const QSqlDatabase &db);
    // Whether store() met `path` (as given) without a file behind it: its row keeps the path.
    bool isMissing(const QString &path) const { return missing_.contains(path); }
    // After a rollback: deletes the copies this write made.
    void rollBack();

    // The copies made so far (absolute paths).
    const QStringList &created() const { return created_; }

    // Every path the rows of the database name (node images, medias, background images), as
    // stored.
    static QStringList storedPaths(const QSqlDatabase &db);
    // The same, each resolved against the project folder and cleaned.
    static QSet<QString> namedPaths(const QSqlDatabase &db, const QString &projectDir);

private:
    QString absolute(const QString &stored) const;
    // True for a path below "nodes" or "maps" of the project folder (symbolic links resolved).
    bool isStoreFile(const QString &absolutePath) const;
    // The file of `dir` to copy `source` into under `name`: the existing one when it holds the
    // same bytes, else the first free "name (n).ext". Sets `reuse` when nothing is to be copied.
    QString targetFor(const QString &source, const QString &dir, const QString &name, bool *reuse);
    void removeEmptyFolders(QString dir);

    QString projectDir_;
    // Per folder: its entries, lower-cased, to the name they have on disk.
    QHash<QString, QHash<QString, QString>> listed_;
    // What store() gave, by source, folder and name: a save stores each file twice (to compare
    // its rows, then to write them), and comparing a large file again costs as much as copying it.
    QHash<QString, QString> stored_;
    QStringList created_;
    QSet<QString> candidates_;
    QSet<QString> folderCandidates_;
    QSet<QString> missing_;
};
