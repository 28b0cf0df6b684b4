#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// A modal message box with an OK button, run through the dialog seam so that tests answer it.
// Its text is shown as written (plain text) unless `format` says otherwise: the texts carry
// names, paths and services' words, which Qt would read as HTML when they look like it.
void showMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                    const QString &text, Qt::TextFormat format = Qt::PlainText);

// Shows the text and the informative text of `box` as written. Call it once the informative
// text is set: its label is made then, and QMessageBox::setTextFormat does not reach it.
void showTextsAsWritten(QMessageBox &box);
