#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QWidget;

// The one road to the modal colour chooser, so a test can answer it instead of a user.
class ColorPicker
{
public:
    // Gets the initial colour, the parent and the title; returns the chosen colour, or an
    // invalid one for a cancelled chooser.
    using Answerer = std::function<QColor(const QColor &initial, QWidget *parent, const QString &title)>;

    // An empty answerer restores the real QColorDialog.
    static void setAnswerer(Answerer answerer);
    static QColor getColor(const QColor &initial, QWidget *parent, const QString &title);
};
