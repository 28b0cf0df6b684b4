#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Whole-file helpers for fixtures. Writing creates the missing parent folders.
bool writeTestFile(const QString &path, const QByteArray &bytes);
// Empty when the file cannot be read.
QByteArray readTestFile(const QString &path);
// SHA-256 of the bytes as lower-case hexadecimal, as the project stores media checksums.
QString sha256Hex(const QByteArray &bytes);
// The bytes of `image` written in `format` ("PNG", "JPEG", ...).
QByteArray encodedImage(const QImage &image, const char *format);
// Copies the folder `from` with everything below it to `to` (made when missing).
bool copyTestTree(const QString &from, const QString &to);
