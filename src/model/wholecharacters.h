#pragma once

#include <QString>
#include <QStringView>

// Texts kept as whole characters. A character beyond U+FFFF is two UTF-16 units (a surrogate
// pair); half of one is no character, has no UTF-8 form, and SQLite joins it with the unit
// after it (losing that character).

// Whether cutting `text` before its unit `at` would part the two halves of a surrogate pair.
bool splitsSurrogatePair(QStringView text, qsizetype at);

// The first `count` units of `text`, one fewer when the last would be the first half of a pair:
// a cut never leaves half a character, and the part is never longer than asked.
QString firstCharacters(const QString &text, qsizetype count);
// The last `count` units of `text`, one fewer when the first would be the second half of a pair.
QString lastCharacters(const QString &text, qsizetype count);

// Whether `text` holds no lone surrogate (withWholeCharacters would give it back as it is).
bool isWhole(QStringView text);

// `text` with each lone surrogate as U+FFFD (what a UTF-8 decoder makes of a broken sequence),
// every other character as it is; `text` itself when it holds none.
QString withWholeCharacters(const QString &text);
