#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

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

// The picture of an image file, its format found from its content; its suffix decides only when
// no reader claims the content. A null image when it is no regular file or cannot be read. When
// `fitIn` is valid, a drawing (SVG) is drawn to fit in it, its proportions kept; pixels are read
// as they are. Qt resources (":/…") are read as Qt reads them.
// Qt's SVG reader opens by itself whatever a drawing names (a FIFO, a device, the drawing
// again), so a drawing is read only when it names no file: every link in it (an attribute
// "href", whatever its prefix) is a "data:" URL or, outside a picture element, a reference
// inside the drawing ("#…"), but for a hyperlink's (element "a"), which no reader follows; it
// holds no style sheet instruction; the pictures of its "data:" URLs follow the same rule, a few
// drawings deep; and it is well-formed XML up to the first end of an element named "svg", where
// Qt's reader stops, not compressed (what cannot be looked through is not vouched for), no deeper
// than Qt's reader draws (2048 elements). Any other drawing cannot be read. The drawing is looked
// through as a stream that stops at its first fault; Qt then reads from the same opened file only
// the bytes the look read, each chunk once found as the look read it: a drawing that changed
// meanwhile is not drawn.
QImage readImageFile(const QString &path, const QSize &fitIn = QSize());

// The drawing (SVG) of a file by the same rule, drawn over the whole of `size` as a renderer
// draws it; a null image when the file holds anything else (pixels included) or cannot be read.
// Content no reader claims is tried as a drawing.
QImage readDrawingFile(const QString &path, const QSize &size);

// The picture that `bytes` hold (a service's answer, a "data:" URL), by the same rule.
QImage readImageData(const QByteArray &bytes, const QSize &fitIn = QSize());

// Test seam, tests only: called once a drawing has been looked through and before Qt reads it,
// where a test changes the file under the reader. An empty function (the default) removes it.
void setDrawingLookedThroughHook(std::function<void()> hook);
