#pragma once

#include <QString>

class QColor;

// Style sheet of a colour-choice button of a component dialog: the chosen colour as its
// background ("background-color: #rrggbb") and a text colour that stays readable on it, whatever
// the theme's own text colour.
QString colorButtonStyle(const QColor &color);
