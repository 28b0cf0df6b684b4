#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

// A home folder of its own while alive. In test mode the per-application configuration folder
// follows the home folder, so each test gets a fresh, empty configuration folder.
class ScopedHome
{
public:
    ScopedHome()
        : previous_(qgetenv("HOME"))
    {
        qputenv("HOME", QFile::encodeName(dir_.path()));
    }
    ~ScopedHome() { qputenv("HOME", previous_); }
    ScopedHome(const ScopedHome &) = delete;
    ScopedHome &operator=(const ScopedHome &) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }

    static QString configFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    }
    static QString configFile()
    {
        return QDir(configFolder()).filePath(QStringLiteral("kalvio_config.json"));
    }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};
