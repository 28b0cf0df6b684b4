#pragma once

#include <QList>
#include <QString>

#include <algorithm>

// One attribute of a node or relation; `id` is its row id in the project database, and the row's
// identity in a tab: distinct within its record, kept by every writer through renames, moves and
// value changes, given to every new row (newRecordId).
struct Attribute
{
    QString id;
    QString key;
    QString value;
};

// The same keys and values in the same order, row ids aside (the store renews repeated ones
// when it saves).
inline bool sameAttributeTexts(const QList<Attribute> &a, const QList<Attribute> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Attribute &x, const Attribute &y) { return x.key == y.key && x.value == y.value; });
}
