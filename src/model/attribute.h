#pragma once

#include <QString>

// One attribute of a node or relation; `id` is its row id in the project database.
struct Attribute
{
    QString id;
    QString key;
    QString value;
};

inline bool operator==(const Attribute &a, const Attribute &b)
{
    return a.id == b.id && a.key == b.key && a.value == b.value;
}
inline bool operator!=(const Attribute &a, const Attribute &b) { return !(a == b); }
