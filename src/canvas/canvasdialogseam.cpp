/*
 * Each function calls its answerer when one is set and otherwise runs the real Qt colour picker,
 * file picker, menu or dialog, so the caller gets the same kind of result either way.
 */
#include "canvasdialogseam.h"

#include <QDialog>
#include <QFileDialog>
#include <QMenu>

namespace CanvasDialogSeam {

// The four answerers start empty, so the real dialogs run until a test assigns one.
ColorAnswerer colorAnswerer;
FileAnswerer fileAnswerer;
MenuAnswerer menuAnswerer;
DialogAnswerer dialogAnswerer;

QColor getColor(const QColor &initial, QWidget *parent, const QString &title,
                QColorDialog::ColorDialogOptions options)
{
    // The answerer gets no parent widget, only what the picker would show.
    if (colorAnswerer)
        return colorAnswerer(initial, title, options);
    return QColorDialog::getColor(initial, parent, title, options);
}

QString getOpenFileName(QWidget *parent, const QString &title, const QString &dir,
                        const QString &filter)
{
    if (fileAnswerer)
        return fileAnswerer(title, dir, filter);
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
}

QAction *execMenu(QMenu &menu, const QPoint &screenPos)
{
    if (menuAnswerer)
        return menuAnswerer(menu, screenPos);
    return menu.exec(screenPos);
}

int execDialog(QDialog &dialog)
{
    // The answerer's return is what callers read as the result of exec(), such as
    // QDialog::Accepted.
    if (dialogAnswerer)
        return dialogAnswerer(dialog);
    return dialog.exec();
}

} // namespace CanvasDialogSeam
