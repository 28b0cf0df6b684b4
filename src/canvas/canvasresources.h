#pragma once

#include <QColor>
#include <QString>

// The built-in pictures (res/*.qrc: the rotation cursor, Kalvio's own picture that stands for
// the icons of an anonymised copy) are compiled into the canvas library. A static library
// registers them only when asked: every user calls this first; it does the work once.
void initCanvasResources();

// The file to load for a node's media path, as the canvas draws it: a built-in icon
// ("resources:…") becomes its resource file (resources registered), a file URL its local
// path; backslashes become slashes. Empty for an empty path.
QString nodeImageFile(const QString &mediaPath);

// The palette's text colour: labels and relations without a colour of their own.
QColor windowTextColor();
