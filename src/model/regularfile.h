#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QFile;

// Reading files named by a project, a media or an image without ever waiting on something that
// is not a file: opening a FIFO for reading waits for a writer for ever, and opening a device
// may act on it. Only regular files (links followed) are opened, and never in a way that waits.

// Whether `path` names a regular file, found without opening it.
bool isRegularFile(const QString &path);

// Opens `file` for reading on `path` when it is a regular file; false otherwise (nothing is
// opened then: a FIFO, a device, a socket or a folder is only looked at).
bool openRegularFile(QFile &file, const QString &path);

// Copies the regular file `source` to `target`, a name that must be free: an existing target is
// never replaced. False when `source` is no regular file or the copy fails; `errorNumber` then
// holds the errno the failing write left (0 when none), and no partial copy stays.
bool copyRegularFile(const QString &source, const QString &target, int *errorNumber = nullptr);

// The picture of an image file, its format found from its content (the suffix is only tried
// last); a null image when it is no regular file or cannot be read.
// Qt resources (":/…") are read as Qt reads them.
QImage readImageFile(const QString &path);
