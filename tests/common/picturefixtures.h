#pragma once

// Pictures for the tests of how pictures are read: a red picture, a red drawing (SVG), a red
// drawing that names a file as one of its pictures, red drawings with hyperlinks as everyday
// exports carry them, and a drawing's start followed by gigabytes of zeros.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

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

// Red drawings with hyperlinks as exports carry them: a draw.io text fallback, a Graphviz node,
// an empty link.
inline QByteArray drawioHyperlinkDrawing()
{
    return redDrawing("<switch><foreignObject width=\"16\" height=\"4\" requiredFeatures=\"http://www.w3.org/TR/"
                      "SVG11/feature#Extensibility\"/><a transform=\"translate(0,-5)\" xlink:href=\"https://www.drawio."
                      "com/doc/faq/svg-export-text-problems\" target=\"_blank\"><text text-anchor=\"middle\" "
                      "font-size=\"2px\" x=\"50%\" y=\"100%\">Text is not SVG - cannot display</text></a></switch>");
}

inline QByteArray graphvizHyperlinkDrawing()
{
    return redDrawing("<g id=\"node1\" class=\"node\"><title>A</title><g id=\"a_node1\"><a xlink:href=\"https://"
                      "example.org/a\" xlink:title=\"A\"><ellipse fill=\"#ff0000\" stroke=\"#ff0000\" cx=\"8\" "
                      "cy=\"6\" rx=\"4\" ry=\"3\"/></a></g></g>");
}

inline QByteArray emptyHyperlinkDrawing()
{
    return redDrawing("<a href=\"\"><rect width=\"4\" height=\"4\" fill=\"#ff0000\"/></a>");
}

// Where a drawing's start ends and zeros follow up to several gigabytes: a sparse file, a hole
// on disk, that no reader takes for a picture.
constexpr qint64 kSparseDrawingLength = qint64(6) << 30;

inline QByteArray drawingStart()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"12\">"
           "<rect width=\"16\" height=\"12\" fill=\"#ff0000\"/>";
}

// Lengthens the file at `path` with zeros up to kSparseDrawingLength, taking no room on disk.
inline bool addZeros(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.resize(kSparseDrawingLength);
}

// What this process has read so far through read calls, files and sockets alike (Linux's
// "rchar"); -1 when unknown.
inline qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = io.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}
