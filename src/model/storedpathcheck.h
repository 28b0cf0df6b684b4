#pragma once

#include "graph.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The paths a project's rows name, as they are read back. A project folder may come from
// elsewhere: its rows are data, and a file they name is only ever read inside the folder. A
// path that leads out of it (absolute, climbing out, or through a link inside the folder,
// written as a path or as a file URL) is refused, so that no project makes Kalvio show, copy,
// hash or serve another file of the analyst's; so is one naming anything but a regular file (a
// FIFO, a device, a socket, a folder), which would hang or act when opened.
class StoredPathCheck
{
    Q_DECLARE_TR_FUNCTIONS(StoredPathCheck)

public:
    // `projectDir` empty: no folder, so no file at all may be read.
    explicit StoredPathCheck(const QString &projectDir);

    // Whether a stored path, resolved against the project folder, may be read: a path that
    // names no file (empty, built-in, link) or a regular file inside the folder (links
    // resolved; a file that does not exist yet by its path alone).
    bool allows(const QString &resolvedPath) const;
    // The folder, absolute and cleaned (links not resolved).
    const QString &folder() const { return dir_; }
    // Clears the node's image path and its medias' file paths that are refused, with one line
    // for each into `notes` (when given).
    void leaveOutRefused(Node &node, QStringList *notes) const;
    // The same for one media of `owner`; false when its path was left out.
    bool leaveOutRefused(const Node &owner, Media &media, QStringList *notes) const;

    // The French line naming a node's image, or one of its medias, and its path.
    static QString imageLine(const Node &node, const QString &path);
    static QString mediaLine(const Node &node, const Media &media, const QString &path);

private:
    bool allowsFile(const QString &path) const;

    QString dir_;
    QString canonicalDir_;
};
