#pragma once

#include <QJsonObject>
#include <QString>

// The configuration file "kalvio_config.json" and the process-wide configuration object, with
// no widget: the window, the components, the REST API and the assistant all read it from here.
// ComponentUtils (app) gives the same functions under its own names. Everything runs on the
// GUI thread.
namespace ConfigFile {

const QJsonObject &config();
// Replaces the configuration object (memory only).
void setConfig(const QJsonObject &cfg);
// Absolute path of the file in the per-application configuration folder (created when missing).
QString configFilePath();
// Reads the file into the configuration object. A missing file gives an empty configuration
// and true; an unreadable file gives false and leaves the object as it was; a file that is not
// a JSON object gives an empty configuration and false.
bool loadConfig();
// Writes the configuration object to the file (see writeConfigFile).
bool saveConfig();

// The root object of a configuration file (empty path: the default file), or an empty object
// when the file is missing, unreadable, not JSON or not an object.
QJsonObject readConfigFile(const QString &path = QString());
enum class ConfigWrite { Written, CannotOpen, Failed };
// Writes `cfg` to the file (empty path: the default file) atomically: the previous file stays
// whole unless the new content is committed in full. Keys already in the file that this system
// does not write itself (other services, hand-written settings) are kept when `cfg` lacks them;
// `written`, when given, receives the object actually written.
ConfigWrite writeConfigFile(const QString &path, const QJsonObject &cfg, QJsonObject *written = nullptr);

QString apiKey(const QString &service);
void setApiKey(const QString &service, const QString &key);

// Section "kalvio", trimmed. The Python interpreter defaults to "python.exe" on Windows and
// "python3" elsewhere (the default is not written to the file); PowerShell has no default;
// the components folder defaults to "Components" in the configuration folder (not created).
QString pythonInterpreter();
QString powershellInterpreter();
QString pythonComponentsDir();
// The map component's tile server, a URL template with "{z}", "{x}" and "{y}": section
// "kalvio", key "map_tile_url", trimmed; empty when not set (the built-in server then).
QString mapTileUrl();
// The analyst's contact (e-mail or web page) that the map sends the tile server: section
// "kalvio", key "map_contact", trimmed; empty when not set.
QString mapContact();
void setPythonInterpreter(const QString &path);
void setPowershellInterpreter(const QString &path);
void setPythonComponentsDir(const QString &path);

} // namespace ConfigFile
