#pragma once

#include <QString>

// Whether a file write that failed, with `errorNumber` the errno it left, failed for want of
// room: the disk is full, or the room a file may take on it is used up (quota, size limit).
// Where errno tells nothing (Windows), the free space of `dir` is set against `needed` bytes.
bool isDiskFull(int errorNumber, const QString &dir, qint64 needed);
// The technical detail a failed file write carries when isDiskFull: SQLite's own words for a
// database that found the disk full.
QString diskFullDetail();

// Writes `text` into `error` when one is passed (the stores' optional error out-parameter).
void setError(QString *error, const QString &text);
