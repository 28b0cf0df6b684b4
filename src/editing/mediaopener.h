#pragma once

#include <QString>

class QUrl;
class QWidget;

// Opening a media file with the desktop's default application. Media paths come from
// imported files and other people's projects, so anything that would run code is asked
// about first. Every opener of medias goes through here.

enum class MediaOpenResult {
    Opened,  // handed to the desktop, which accepted it
    Refused, // the analyst declined the confirmation; nothing was opened
    Failed,  // the desktop could not open it
};

// Whether handing this local file to the desktop could run code: an executable file, or a
// name (or, for a link, a target) that ends like a program, script, installer or shortcut.
// Case is ignored; the file need not exist.
bool isRunnableFile(const QString &path);

// Opens a local file; a runnable one only after the analyst confirmed (default answer: no).
MediaOpenResult openMediaWithConfirmation(const QString &path, QWidget *parent);

// The same for a link: a local-file link as above, web links (http, https) directly, and any
// other scheme, which the desktop hands to whatever program claims it, after confirmation.
MediaOpenResult openUrlWithConfirmation(const QUrl &url, QWidget *parent);
