#pragma once

#include <QString>

// The SHA-256 of a whole file as lower-case hexadecimal; empty when the file cannot be opened
// or a read fails part-way, so that a digest never stands for part of a file.
QString fileSha256(const QString &path);
