#pragma once

#include <QString>

// One attribute of a node or relation; `id` is its row id in the project database.
struct Attribute
{
    QString id;
    QString key;
    QString value;
};
