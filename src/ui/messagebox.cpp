#include "messagebox.h"

#include "dialogseam.h"

void showMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                    const QString &text, Qt::TextFormat format)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(format);
    DialogSeam::exec(&box);
}
