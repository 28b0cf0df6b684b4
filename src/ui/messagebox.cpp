/*
 * Runs a plain OK message box through DialogSeam so tests can answer it, and turns a box's labels
 * into plain text.
 */
#include "messagebox.h"

#include "dialogseam.h"

#include <QLabel>

void showMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                    const QString &text, Qt::TextFormat format)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(format);
    DialogSeam::exec(&box);
}

void showTextsAsWritten(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    // Looks the label up by Qt's internal object name. If it is not found, nothing changes.
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}
