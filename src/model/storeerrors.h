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

// Writes `text` into `error` when one is passed (the stores' optional error out-parameter).
void setError(QString *error, const QString &text);
