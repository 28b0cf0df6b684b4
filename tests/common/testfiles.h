#pragma once

#include <QByteArray>
#include <QString>

// Whole-file helpers for fixtures. Writing creates the missing parent folders.
bool writeTestFile(const QString &path, const QByteArray &bytes);
// Empty when the file cannot be read.
QByteArray readTestFile(const QString &path);
// SHA-256 of the bytes as lower-case hexadecimal, as the project stores media checksums.
QString sha256Hex(const QByteArray &bytes);
// Copies the folder `from` with everything below it to `to` (made when missing).
bool copyTestTree(const QString &from, const QString &to);
