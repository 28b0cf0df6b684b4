#pragma once

// Two folders side by side in a temporary folder, for the tests of paths that must stay inside
// a folder: "{in}" holds a picture at img/a.png, a link at img/link.png to the file
// secret.png of "{out}", and a link "linked" to "{out}" itself.

#include "common/testfiles.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

struct FoldersBeside
{
    QTemporaryDir root;
    QString in = root.filePath(QStringLiteral("in"));
    QString out = root.filePath(QStringLiteral("out"));

    // False when the files could not be made.
    bool make() const
    {
        return QDir().mkpath(in + QStringLiteral("/img")) && QDir().mkpath(out)
               && writeTestFile(out + QStringLiteral("/secret.png"), "secret")
               && writeTestFile(in + QStringLiteral("/img/a.png"), "picture")
               && QFile::link(out + QStringLiteral("/secret.png"), in + QStringLiteral("/img/link.png"))
               && QFile::link(out, in + QStringLiteral("/linked"));
    }

    // `text` with "{in}" and "{out}" replaced by the folders' paths.
    QString expand(QString text) const
    {
        return text.replace(QStringLiteral("{in}"), in).replace(QStringLiteral("{out}"), out);
    }
};
