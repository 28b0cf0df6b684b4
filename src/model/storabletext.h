#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

// The one rule for texts that come from elsewhere (a REST body, a STIX file, the clipboard, the
// assistant, an editor): two kinds of character cannot be kept, and a text holding one is
// refused with the name of its field, never stored. A NUL (U+0000) would put a NUL byte into a
// CSV export, which no reader takes for text; half of a UTF-16 surrogate pair has no UTF-8
// form (what reaches the store by another way, a service's text, is written with U+FFFD in its
// place: utf16BoundText). Every other character, control characters included, is kept as it
// came.

// The first such code unit of `text` (0 for a NUL, the surrogate otherwise); -1 when every
// character of it can be kept.
int unstorableCharacter(QStringView text);

// The text as a message can show it: each character that cannot be kept as U+FFFD.
QString displayableText(const QString &text);

// "« field » refusé : le texte contient …", in French; `character` as unstorableCharacter
// gives it.
QString unstorableTextRefusal(const QString &field, int character);

// The refusal of the first text of `value` that cannot be kept (a string, or the strings and the
// member names of an array or an object at any depth), naming it by its path below `path`
// ("attrs.port", "groupMembers[2]"; a member name that cannot be kept shows U+FFFD in its
// place); empty when every text can be kept.
QString jsonTextRefusal(const QJsonValue &value, const QString &path = QString());
