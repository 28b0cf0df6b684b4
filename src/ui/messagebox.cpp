#include "messagebox.h"

#include "dialogseam.h"

void showMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                    const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    DialogSeam::exec(&box);
}
