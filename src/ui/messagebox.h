#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// A modal message box with an OK button, run through the dialog seam so that tests answer it.
// Qt::PlainText where the text carries names or paths from outside (no markup is rendered).
void showMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                    const QString &text, Qt::TextFormat format = Qt::AutoText);
