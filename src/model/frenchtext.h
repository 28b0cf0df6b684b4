#pragma once

#include <QString>
#include <QStringList>

// Numbers and counts as a French text reads them, for what the analyst reads (labels, titles,
// status lines, messages), never for files, keys or anything read back.

// A number with `decimals` decimals and a decimal comma ("28,7"), without thousands separator.
QString decimalText(double value, int decimals);
// The lines of a message, one per item after a bullet; past twenty, "… et %1 autres" with the
// number left out.
QString listedLines(const QStringList &lines);
