/*
 * Holds the process-wide configuration as one static JSON object and moves it to and from
 * kalvio_config.json. Getters and setters work on the object in memory only. saveConfig goes
 * through writeConfigFile, which merges in the file's keys that the Section tree leaves unmanaged,
 * replaces the file atomically with owner-only permissions, and then puts the merged result back
 * into the object. loadConfig replaces the object according to readObject's four outcomes.
 */
#include "configfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <vector>

namespace ConfigFile {

namespace {

const QString kApiKeys = QStringLiteral("api_keys");
const QString kKalvio = QStringLiteral("kalvio");

// A function-local static, built on first use, so the object exists before any caller reads it.
QJsonObject &configObject()
{
    static QJsonObject object;
    return object;
}

enum class ReadResult { Missing, Unreadable, Invalid, Ok };

// Tells a missing file from one that exists but cannot be opened or parsed, so loadConfig can
// treat them differently; out is written only on Ok.
ReadResult readObject(const QString &path, QJsonObject *out)
{
    if (!QFileInfo::exists(path))
        return ReadResult::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::Unreadable;
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return ReadResult::Invalid;
    *out = doc.object();
    return ReadResult::Ok;
}

// Where the system writes a section of the file itself: its `managed` keys follow the object
// being written (a cleared field removes its key); every other key already in the file is kept.
struct Section
{
    QString name;
    QStringList managed;
    std::vector<Section> children;

    const Section *child(const QString &key) const
    {
        for (const Section &c : children) {
            if (c.name == key)
                return &c;
        }
        return nullptr;
    }
};

// Lists the keys this program writes itself. Keys of a listed section that are not in its managed
// list, such as kalvio's map_tile_url and map_contact, are kept from the file when the written
// object lacks them.
const Section &rootSection()
{
    static const Section root{
        QString(),
        {},
        {{kApiKeys,
          {QStringLiteral("Epieos"), QStringLiteral("Etherscan"), QStringLiteral("HaveIBeenPwned"),
           QStringLiteral("Shodan"), QStringLiteral("Solscan"), QStringLiteral("Urlscan"),
           QStringLiteral("VirusTotal")},
          {}},
         {QStringLiteral("ai"),
          {QStringLiteral("provider")},
          {{QStringLiteral("openai_compatible"),
            {QStringLiteral("base_url"), QStringLiteral("api_key"), QStringLiteral("model_id"),
             QStringLiteral("headers"), QStringLiteral("send_mode")},
            {}}}},
         {kKalvio,
          {QStringLiteral("python_interpreter"), QStringLiteral("powershell_interpreter"),
           QStringLiteral("python_components_dir")},
          {}}}};
    return root;
}

// Starts from written and walks the file's keys. A child section is merged recursively when the
// file holds an object there and written holds an object or nothing; otherwise written's value
// stands. An unmanaged key missing from written is copied from the file. Example: file
// {"kalvio":{"map_contact":"x","python_interpreter":"p"}} and written {"kalvio":{}} give
// {"kalvio":{"map_contact":"x"}}, because python_interpreter is managed and was cleared.
QJsonObject keepUnknownKeys(const QJsonObject &written, const QJsonObject &onDisk, const Section &section)
{
    QJsonObject result = written;
    for (auto it = onDisk.begin(); it != onDisk.end(); ++it) {
        if (const Section *child = section.child(it.key())) {
            const QJsonValue mine = written.value(it.key());
            if (!it.value().isObject() || (!mine.isUndefined() && !mine.isObject()))
                continue;
            const QJsonObject merged = keepUnknownKeys(mine.toObject(), it.value().toObject(), *child);
            // An empty merge is kept only when the caller's object named the section, so a section
            // holding only managed keys that the caller dropped does not come back as {}.
            if (!merged.isEmpty() || written.contains(it.key()))
                result.insert(it.key(), merged);
        } else if (!section.managed.contains(it.key()) && !written.contains(it.key())) {
            result.insert(it.key(), it.value());
        }
    }
    return result;
}

QString kalvioPath(const QString &key)
{
    return configObject().value(kKalvio).toObject().value(key).toString().trimmed();
}

// Sets or, for an empty value, removes one member of a section, keeping the section's other keys.
void setSectionMember(const QString &section, const QString &key, const QString &value)
{
    // Edits a copy and assigns it back; a missing or non-object section starts empty, so a section
    // that was not an object is replaced.
    QJsonObject cfg = configObject();
    QJsonObject members = cfg.value(section).toObject();
    if (value.isEmpty())
        members.remove(key);
    else
        members.insert(key, value);
    cfg.insert(section, members);
    configObject() = cfg;
}

void setKalvioPath(const QString &key, const QString &path)
{
    setSectionMember(kKalvio, key, path.trimmed());
}

QString appConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

} // namespace

const QJsonObject &config()
{
    return configObject();
}

void setConfig(const QJsonObject &cfg)
{
    configObject() = cfg;
}

QString configFilePath()
{
    const QString folder = appConfigFolder();
    // Creates the folder as a side effect, so readers may create it too.
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("kalvio_config.json"));
}

bool loadConfig()
{
    QJsonObject loaded;
    switch (readObject(configFilePath(), &loaded)) {
    case ReadResult::Missing:
        // A first start without a file is not an error: empty configuration, success.
        configObject() = QJsonObject();
        return true;
    case ReadResult::Unreadable:
        return false;
    case ReadResult::Invalid:
        configObject() = QJsonObject();
        return false;
    case ReadResult::Ok:
        configObject() = loaded;
        return true;
    }
    return false;
}

bool saveConfig()
{
    QJsonObject written;
    if (writeConfigFile(configFilePath(), configObject(), &written) != ConfigWrite::Written)
        return false;
    configObject() = written; // the object now matches the file, kept keys included
    return true;
}

QJsonObject readConfigFile(const QString &path)
{
    QJsonObject object;
    // The read result is ignored: object stays empty unless readObject reached Ok.
    readObject(path.isEmpty() ? configFilePath() : path, &object);
    return object;
}

ConfigWrite writeConfigFile(const QString &path, const QJsonObject &cfg, QJsonObject *written)
{
    const QString target = path.isEmpty() ? configFilePath() : path;
    QDir().mkpath(QFileInfo(target).absolutePath());
    // The file is read again at write time, so unmanaged keys added to it since loading are kept.
    const QJsonObject merged = keepUnknownKeys(cfg, readConfigFile(target), rootSection());
    const QByteArray bytes = QJsonDocument(merged).toJson(QJsonDocument::Indented);

    // The new content replaces the file only once it is complete on disk.
    QSaveFile file(target);
    // Until commit, QSaveFile writes to a temporary file, so failing here leaves the old file
    // untouched.
    if (!file.open(QIODevice::WriteOnly))
        return ConfigWrite::CannotOpen;
    // The file holds API keys in the clear: readable by its owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                        | QFileDevice::WriteUser);
    // A failed flush (full disk) does not always make commit() fail: check it first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return ConfigWrite::Failed;
    }
    if (!file.commit())
        return ConfigWrite::Failed;
    if (written)
        *written = merged;
    return ConfigWrite::Written;
}

QString apiKey(const QString &service)
{
    // A missing or non-object api_keys section gives an empty key, and so does a missing or
    // non-string service entry.
    const QJsonValue keys = configObject().value(kApiKeys);
    if (!keys.isObject())
        return QString();
    return keys.toObject().value(service).toString();
}

void setApiKey(const QString &service, const QString &key)
{
    setSectionMember(kApiKeys, service, key); // stored as given, blanks included
}

QString pythonInterpreter()
{
    const QString path = kalvioPath(QStringLiteral("python_interpreter"));
    if (!path.isEmpty())
        return path;
#ifdef Q_OS_WIN
    return QStringLiteral("python.exe");
#else
    // "python.exe" never starts outside Windows.
    return QStringLiteral("python3");
#endif
}

QString powershellInterpreter()
{
    return kalvioPath(QStringLiteral("powershell_interpreter"));
}

QString pythonComponentsDir()
{
    const QString path = kalvioPath(QStringLiteral("python_components_dir"));
    // An empty or blank setting gives the Components folder inside the configuration folder.
    return path.isEmpty() ? QDir(appConfigFolder()).filePath(QStringLiteral("Components")) : path;
}

QString mapTileUrl()
{
    return kalvioPath(QStringLiteral("map_tile_url"));
}

QString mapContact()
{
    return kalvioPath(QStringLiteral("map_contact"));
}

void setPythonInterpreter(const QString &path)
{
    // The path is trimmed and a blank one removes the key, so pythonInterpreter falls back to its
    // default; nothing reaches the file until saveConfig.
    setKalvioPath(QStringLiteral("python_interpreter"), path);
}

void setPowershellInterpreter(const QString &path)
{
    setKalvioPath(QStringLiteral("powershell_interpreter"), path);
}

void setPythonComponentsDir(const QString &path)
{
    setKalvioPath(QStringLiteral("python_components_dir"), path);
}

} // namespace ConfigFile
