#pragma once

#include <QByteArray>
#include <QString>

// Whole-file helpers for fixtures.
bool writeTestFile(const QString &path, const QByteArray &bytes);
// Empty when the file cannot be read.
QByteArray readTestFile(const QString &path);
