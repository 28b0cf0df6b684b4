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
