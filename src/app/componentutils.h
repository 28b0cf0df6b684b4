#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class QGraphicsScene;
class QRandomGenerator;

// The configuration file "kalvio_config.json" and the process-wide configuration object.
// Everything runs on the GUI thread.
namespace ComponentUtils {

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

QString pythonInterpreter();
QString powershellInterpreter();
QString pythonComponentsDir();
void setPythonInterpreter(const QString &path);
void setPowershellInterpreter(const QString &path);
void setPythonComponentsDir(const QString &path);

// Ids of the selected node items (relation items) of `scene`, in the scene's selection order,
// as the item copies hold them; other selected items are skipped. Empty for a null scene.
QStringList selectedNodeIds(QGraphicsScene *scene);
QStringList selectedEdgeIds(QGraphicsScene *scene);

// Blocks the calling (GUI) thread for `baseMs` plus a uniform offset within ±`jitterMs`
// (see jitteredPauseMs), times the pause scale; no events are processed meanwhile. Paces
// requests to outside services. Every pause of a component run goes through here (a fixed
// pause is a jitter of 0), so tests run without waiting and can check what was asked.
void sleepJitter(int baseMs, int jitterMs);

// Process-wide factor applied to every pause of sleepJitter: 1 by default, 0 in tests (no
// pause at all). Negative factors count as 0.
void setPauseScale(double factor);
double pauseScale();
// Receives every call of sleepJitter with its arguments as asked, before scaling; an empty
// function removes the recorder.
using PauseRecorder = std::function<void(int baseMs, int jitterMs)>;
void setPauseRecorder(PauseRecorder recorder);
// The pause of sleepJitter: 0 when `baseMs` < 1; `baseMs` when `jitterMs` <= 0; otherwise
// `baseMs` plus an offset drawn from `generator` (the process-wide one when null) uniformly in
// [-jitterMs, +jitterMs], never below 0.
int jitteredPauseMs(int baseMs, int jitterMs, QRandomGenerator *generator = nullptr);

} // namespace ComponentUtils
