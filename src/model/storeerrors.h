#pragma once

#include <QString>

// What a failure of the project store means for the user. The store passes on SQLite's own
// English texts ("file is not a database", "attempt to write a readonly database"...); shown
// alone they tell an analyst nothing. These give the French sentence to show first.

// A French sentence saying what happened and what to do, for the SQLite failures met in
// practice; empty when `detail` is none of them.
QString explainStoreError(const QString &detail);

// `detail` under its French sentence (a blank line between them), or `detail` alone when
// explainStoreError knows no sentence for it.
QString withStoreExplanation(const QString &detail);

// Whether a file write that failed, with `errorNumber` the errno it left, failed for want of
// room: the disk is full, or the room a file may take on it is used up (quota, size limit).
// Where errno tells nothing (Windows), the free space of `dir` is set against `needed` bytes.
bool isDiskFull(int errorNumber, const QString &dir, qint64 needed);
// The technical detail a failed file write carries when isDiskFull: explainStoreError gives
// the same sentence for it as for a database that found the disk full.
QString diskFullDetail();

// Writes `text` into `error` when one is passed (the stores' optional error out-parameter).
void setError(QString *error, const QString &text);
