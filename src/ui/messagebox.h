#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// A modal message box with an OK button, run through the dialog seam so that tests answer it.
void showMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                    const QString &text);
