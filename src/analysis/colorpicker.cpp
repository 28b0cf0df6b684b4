/*
 * Sends each colour request to a settable function kept in a function-local static, and falls back
 * to QColorDialog::getColor when none is set.
 */
#include "colorpicker.h"

#include <QColorDialog>

namespace {
ColorPicker::Answerer &answerer()
{
    static ColorPicker::Answerer current;
    return current;
}
} // namespace

void ColorPicker::setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

QColor ColorPicker::getColor(const QColor &initial, QWidget *parent, const QString &title)
{
    if (answerer())
        return answerer()(initial, parent, title);
    return QColorDialog::getColor(initial, parent, title);
}
