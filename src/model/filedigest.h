#pragma once

#include <QString>

// The SHA-256 of a whole file as lower-case hexadecimal; empty when the path names no regular
// file (a FIFO, a device... is never opened), when it cannot be opened or a read fails part-way,
// so that a digest never stands for part of a file.
QString fileSha256(const QString &path);

// fileSha256, remembered in the process for the file at `path` while its size and its change
// and modification times stay the same: the files of a project are hashed again at a save
// only when they changed since.
QString rememberedFileSha256(const QString &path);
