#pragma once

// Pictures for the tests of how pictures are read: a red picture, a red drawing (SVG), and a
// red drawing that names a file as one of its pictures.

#include <QByteArray>
#include <QColor>
#include <QImage>

inline QImage redPicture()
{
    QImage image(16, 12, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

// A red drawing of 16 × 12, `more` drawn over it.
inline QByteArray redDrawing(const QByteArray &more = {})
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"16\" height=\"12\"><rect width=\"16\" height=\"12\" fill=\"#ff0000\"/>"
           + more + "</svg>";
}

// A red drawing with a picture named `name` over it.
inline QByteArray drawingNaming(const QByteArray &name)
{
    return redDrawing("<image xlink:href=\"" + name + "\" width=\"16\" height=\"12\"/>");
}

// Whether the middle of `image` is red, as a red picture read back shows (JPEG included).
inline bool isRed(const QImage &image)
{
    if (image.isNull())
        return false;
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60 && c.alpha() > 200;
}
