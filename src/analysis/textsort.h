#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The texts sorted ignoring case, then case-sensitively, so that "IP" and "ip" keep one order
// between runs.
QStringList sortedIgnoringCase(const QSet<QString> &set);
