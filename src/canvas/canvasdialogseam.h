#pragma once

#include <QColor>
#include <QColorDialog>
#include <QPoint>
#include <QString>

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QWidget;

// Every modal step of the canvas items and dialogs (colour and file pickers, context menus,
// dialog runs) goes through here, so a headless test can answer it instead of a user.
// With no answerer set, the real Qt dialog or menu runs.
namespace CanvasDialogSeam {

using ColorAnswerer = std::function<QColor(const QColor &initial, const QString &title,
                                           QColorDialog::ColorDialogOptions options)>;
using FileAnswerer = std::function<QString(const QString &title, const QString &dir,
                                           const QString &filter)>;
using MenuAnswerer = std::function<QAction *(QMenu &menu, const QPoint &screenPos)>;
using DialogAnswerer = std::function<int(QDialog &dialog)>;

extern ColorAnswerer colorAnswerer;
extern FileAnswerer fileAnswerer;
extern MenuAnswerer menuAnswerer;
extern DialogAnswerer dialogAnswerer;

QColor getColor(const QColor &initial, QWidget *parent, const QString &title,
                QColorDialog::ColorDialogOptions options = {});
QString getOpenFileName(QWidget *parent, const QString &title, const QString &dir,
                        const QString &filter);
QAction *execMenu(QMenu &menu, const QPoint &screenPos);
int execDialog(QDialog &dialog);

} // namespace CanvasDialogSeam
