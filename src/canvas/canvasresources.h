#pragma once

#include <QColor>

// The built-in pictures (res/*.qrc: the rotation cursor, Kalvio's own picture that stands for
// the icons of an anonymised copy) are compiled into the canvas library. A static library
// registers them only when asked: every user calls this first; it does the work once.
void initCanvasResources();

// The palette's text colour: labels and relations without a colour of their own.
QColor windowTextColor();
