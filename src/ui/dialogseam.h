#pragma once

#include <QColor>
#include <QColorDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QUrl;
class QWidget;

// Every modal step of the editing dialogs (message boxes, sub-dialogs, file and colour
// choosers) and every file handed to the desktop goes through here, so a test can answer it
// instead of a person.
// Without a hook the real dialog runs.
class DialogSeam
{
public:
    using ExecHook = std::function<int(QDialog *dialog)>;
    using OpenFileHook =
        std::function<QString(QWidget *parent, const QString &caption, const QString &filter)>;
    using SaveFileHook = std::function<QString(QWidget *parent, const QString &caption,
                                               const QString &proposed, const QString &filter)>;
    using OpenFilesHook =
        std::function<QStringList(QWidget *parent, const QString &caption, const QString &filter)>;
    using ColorHook =
        std::function<QColor(const QColor &initial, QWidget *parent, const QString &title)>;
    using DirectoryHook =
        std::function<QString(QWidget *parent, const QString &caption, const QString &dir)>;
    using OpenUrlHook = std::function<bool(const QUrl &url)>;

    // Runs `dialog` modally (message boxes included) and returns what exec() returns.
    static int exec(QDialog *dialog);
    // Single-file open dialog starting at `dir` (none by default); empty when cancelled.
    static QString openFileName(QWidget *parent, const QString &caption, const QString &filter,
                                const QString &dir = QString());
    // Save-file dialog proposing `proposed` (a file name or path); empty when cancelled.
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                                const QString &filter);
    // Multi-file open dialog, no start folder; empty when cancelled.
    static QStringList openFileNames(QWidget *parent, const QString &caption,
                                     const QString &filter);
    // Folder chooser (folders only) starting at `dir`; empty when cancelled.
    static QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir);
    // Standard colour dialog (no options by default); invalid when cancelled.
    static QColor color(const QColor &initial, QWidget *parent, const QString &title,
                        QColorDialog::ColorDialogOptions options = {});
    // Hands a file or link to the desktop's default application; false when that failed.
    static bool openUrl(const QUrl &url);

    // True while a dialog or chooser of the seam runs (a test's answer included): what arrives
    // from outside then waits, since the dialog may write back a copy of a record.
    static bool isOpen();

    static void setExecHook(ExecHook hook);
    static void setOpenFileHook(OpenFileHook hook);
    static void setSaveFileHook(SaveFileHook hook);
    static void setOpenFilesHook(OpenFilesHook hook);
    static void setColorHook(ColorHook hook);
    static void setDirectoryHook(DirectoryHook hook);
    static void setOpenUrlHook(OpenUrlHook hook);
    static void resetHooks();
};
