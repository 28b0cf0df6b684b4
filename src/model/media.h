#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One file attached to a node.
struct Media
{
    QString name;
    QString file;
    QString description;
    QString tags;
    std::optional<QDateTime> date;
    QString author;
    QString sha256;
};

inline bool operator==(const Media &a, const Media &b)
{
    return a.name == b.name && a.file == b.file && a.description == b.description
        && a.tags == b.tags && a.date == b.date && a.author == b.author && a.sha256 == b.sha256;
}
inline bool operator!=(const Media &a, const Media &b) { return !(a == b); }
