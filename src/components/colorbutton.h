#pragma once

#include <QString>

class QColor;

// Style sheet of a colour-choice button of a component dialog: the chosen colour as its
// background, "background-color: #rrggbb".
QString colorButtonStyle(const QColor &color);
