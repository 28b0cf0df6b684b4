#pragma once

// Answers the modal steps of the editing dialogs (src/ui/dialogseam.h) during a test,
// so nothing blocks; real dialogs come back when the object is destroyed.

#include "ui/dialogseam.h"

#include <QColor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <functional>

struct DialogAnswers
{
    // Answers each modal dialog; without it a dialog is rejected. Titles are recorded.
    std::function<int(QDialog *)> onExec;
    QStringList execTitles;

    QString fileAnswer;
    QStringList filesAnswer;
    QStringList fileCaptions;
    QStringList fileFilters;

    // Save-file choosers: the answer, and what each one was asked.
    QString saveFileAnswer;
    QStringList saveCaptions;
    QStringList saveProposed;
    QStringList saveFilters;

    QString directoryAnswer;
    QStringList directoryCaptions;
    QStringList directoryStarts;

    QColor colorAnswer;
    QColor colorInitial;
    QString colorTitle;
    int colorCalls = 0;

    // Files and links handed to the desktop; nothing is really opened during a test.
    QList<QUrl> openedUrls;
    bool openUrlResult = true;

    DialogAnswers()
    {
        DialogSeam::setExecHook([this](QDialog *d) {
            execTitles.append(d->windowTitle());
            return onExec ? onExec(d) : int(QDialog::Rejected);
        });
        DialogSeam::setOpenFileHook([this](QWidget *, const QString &caption, const QString &filter) {
            fileCaptions.append(caption);
            fileFilters.append(filter);
            return fileAnswer;
        });
        DialogSeam::setSaveFileHook([this](QWidget *, const QString &caption,
                                           const QString &proposed, const QString &filter) {
            saveCaptions.append(caption);
            saveProposed.append(proposed);
            saveFilters.append(filter);
            return saveFileAnswer;
        });
        DialogSeam::setOpenFilesHook([this](QWidget *, const QString &caption, const QString &filter) {
            fileCaptions.append(caption);
            fileFilters.append(filter);
            return filesAnswer;
        });
        DialogSeam::setDirectoryHook([this](QWidget *, const QString &caption, const QString &dir) {
            directoryCaptions.append(caption);
            directoryStarts.append(dir);
            return directoryAnswer;
        });
        DialogSeam::setColorHook([this](const QColor &initial, QWidget *, const QString &title) {
            ++colorCalls;
            colorInitial = initial;
            colorTitle = title;
            return colorAnswer;
        });
        DialogSeam::setOpenUrlHook([this](const QUrl &url) {
            openedUrls.append(url);
            return openUrlResult;
        });
    }
    ~DialogAnswers() { DialogSeam::resetHooks(); }
    DialogAnswers(const DialogAnswers &) = delete;
    DialogAnswers &operator=(const DialogAnswers &) = delete;
};

// An answer for DialogAnswers::onExec: every message box is answered OK and its text kept in
// `*text` (the last one's); any other dialog is rejected.
inline std::function<int(QDialog *)> keepBoxText(QString *text)
{
    return [text](QDialog *d) {
        auto *box = qobject_cast<QMessageBox *>(d);
        if (!box)
            return int(QDialog::Rejected);
        *text = box->text();
        return int(QMessageBox::Ok);
    };
}

// The named child of a dialog; a missing one is a broken test, so stop at once.
template<class T>
T *namedChild(QObject *root, const char *name)
{
    T *child = root->findChild<T *>(QString::fromLatin1(name));
    if (!child) {
        std::fprintf(stderr, "no child named %s\n", name);
        std::abort();
    }
    return child;
}

// Presses a button of the dialog's button box named "buttonBox".
inline void pressButton(QObject *dialog, QDialogButtonBox::StandardButton which)
{
    namedChild<QDialogButtonBox>(dialog, "buttonBox")->button(which)->click();
}
