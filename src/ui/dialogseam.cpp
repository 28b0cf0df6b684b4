/*
 * Sends every modal dialog, every file, folder and colour chooser, and every desktop URL open
 * through hooks held in one process-wide Hooks record. When the matching hook is empty, the real
 * Qt call runs instead. Each method that runs a dialog holds an OpenStep for the whole call, so a
 * shared counter stays above zero while a real dialog or a hook's answer is under way, and isOpen
 * reads that counter. Each setter replaces one hook, and resetHooks empties them all at once.
 * openUrl takes no OpenStep, so it never makes isOpen true.
 */
#include "dialogseam.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QUrl>

namespace {

// One std::function per seam entry; an empty function means the real Qt dialog or call runs.
struct Hooks
{
    DialogSeam::ExecHook exec;
    DialogSeam::OpenFileHook openFile;
    DialogSeam::SaveFileHook saveFile;
    DialogSeam::OpenFilesHook openFiles;
    DialogSeam::ColorHook color;
    DialogSeam::DirectoryHook directory;
    DialogSeam::OpenUrlHook openUrl;
};

Hooks &hooks()
{
    // A function-local static, built on first use and shared by every caller in the process.
    static Hooks h;
    return h;
}

// Dialogs and choosers under way, answered by a test or by a person.
int &openSteps()
{
    // Nested dialogs add up: a hook that runs another seam dialog raises this to 2, and isOpen
    // stays true until both return.
    static int open = 0;
    return open;
}

struct OpenStep
{
    // The count goes up on construction and down on destruction, so it also falls back when a hook
    // or exec throws. Copying is deleted because a copy would decrement in its destructor without
    // ever having incremented.
    OpenStep() { ++openSteps(); }
    ~OpenStep() { --openSteps(); }
    OpenStep(const OpenStep &) = delete;
    OpenStep &operator=(const OpenStep &) = delete;
};

} // namespace

int DialogSeam::exec(QDialog *dialog)
{
    // The guard comes before the hook check, so a test's answer counts as an open dialog just as a
    // real one does.
    const OpenStep open;
    if (hooks().exec)
        return hooks().exec(dialog);
    return dialog->exec();
}

QString DialogSeam::openFileName(QWidget *parent, const QString &caption, const QString &filter,
                                 const QString &dir)
{
    // The hook is not given `dir`; a test sees only the parent, the caption and the filter.
    const OpenStep open;
    if (hooks().openFile)
        return hooks().openFile(parent, caption, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString DialogSeam::saveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                                 const QString &filter)
{
    const OpenStep open;
    if (hooks().saveFile)
        return hooks().saveFile(parent, caption, proposed, filter);
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

QStringList DialogSeam::openFileNames(QWidget *parent, const QString &caption,
                                      const QString &filter)
{
    const OpenStep open;
    if (hooks().openFiles)
        return hooks().openFiles(parent, caption, filter);
    // An empty start folder is passed, so Qt picks where the chooser opens.
    return QFileDialog::getOpenFileNames(parent, caption, QString(), filter);
}

QString DialogSeam::existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    const OpenStep open;
    if (hooks().directory)
        return hooks().directory(parent, caption, dir);
    return QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
}

QColor DialogSeam::color(const QColor &initial, QWidget *parent, const QString &title,
                         QColorDialog::ColorDialogOptions options)
{
    const OpenStep open;
    // The hook is not given `options`; they reach only the real QColorDialog.
    if (hooks().color)
        return hooks().color(initial, parent, title);
    return QColorDialog::getColor(initial, parent, title, options);
}

void DialogSeam::setExecHook(ExecHook hook) { hooks().exec = std::move(hook); }
// There is no OpenStep here: handing a URL to the desktop does not make isOpen true.
bool DialogSeam::openUrl(const QUrl &url)
{
    if (hooks().openUrl)
        return hooks().openUrl(url);
    return QDesktopServices::openUrl(url);
}

void DialogSeam::setOpenFileHook(OpenFileHook hook) { hooks().openFile = std::move(hook); }
void DialogSeam::setSaveFileHook(SaveFileHook hook) { hooks().saveFile = std::move(hook); }
void DialogSeam::setOpenFilesHook(OpenFilesHook hook) { hooks().openFiles = std::move(hook); }
void DialogSeam::setColorHook(ColorHook hook) { hooks().color = std::move(hook); }
void DialogSeam::setDirectoryHook(DirectoryHook hook) { hooks().directory = std::move(hook); }
void DialogSeam::setOpenUrlHook(OpenUrlHook hook) { hooks().openUrl = std::move(hook); }

// Assigning a default Hooks empties every hook, so every later call runs the real dialog again.
void DialogSeam::resetHooks() { hooks() = Hooks(); }

// Reads the shared counter that each OpenStep raises and lowers.
bool DialogSeam::isOpen() { return openSteps() > 0; }
