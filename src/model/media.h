#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One file attached to a node. `id` is its identity in memory (not stored: the project knows a media
// by its node and name): given when the media is read or made, distinct within its node, kept
// through renames and edits, and by an upload that replaces the media.
struct Media
{
    QString name;
    QString file;
    QString description;
    QString tags;
    std::optional<QDateTime> date;
    QString author;
    QString sha256;
    QString id;
};

// The fields of a media that its row stores from the record (its digest is read from its file).
inline bool sameMediaRecord(const Media &a, const Media &b)
{
    return a.name == b.name && a.file == b.file && a.description == b.description && a.tags == b.tags
           && a.date == b.date && a.author == b.author;
}
