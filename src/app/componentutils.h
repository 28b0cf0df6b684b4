#pragma once

#include "model/configfile.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

class QGraphicsScene;
class QRandomGenerator;

// Utilities shared by the enrichment components: the configuration accessors, selected ids and
// paced pauses. Everything runs on the GUI thread.
namespace ComponentUtils {

// The configuration accessors live in the model (configfile.h), under these names too.
using ConfigFile::config;
using ConfigFile::setConfig;
using ConfigFile::configFilePath;
using ConfigFile::loadConfig;
using ConfigFile::saveConfig;
using ConfigFile::readConfigFile;
using ConfigFile::ConfigWrite;
using ConfigFile::writeConfigFile;
using ConfigFile::apiKey;
using ConfigFile::setApiKey;
using ConfigFile::pythonInterpreter;
using ConfigFile::powershellInterpreter;
using ConfigFile::pythonComponentsDir;
using ConfigFile::setPythonInterpreter;
using ConfigFile::setPowershellInterpreter;
using ConfigFile::setPythonComponentsDir;

// Ids of the selected node items (relation items) of `scene`, in the scene's selection order,
// as the item copies hold them; other selected items are skipped. Empty for a null scene.
QStringList selectedNodeIds(QGraphicsScene *scene);
QStringList selectedEdgeIds(QGraphicsScene *scene);

// Blocks the calling (GUI) thread for `baseMs` plus a uniform offset within ±`jitterMs`
// (see jitteredPauseMs); no events are processed meanwhile. Paces requests to outside services.
void sleepJitter(int baseMs, int jitterMs);
// The pause of sleepJitter: 0 when `baseMs` < 1; `baseMs` when `jitterMs` <= 0; otherwise
// `baseMs` plus an offset drawn from `generator` (the process-wide one when null) uniformly in
// [-jitterMs, +jitterMs], never below 0.
int jitteredPauseMs(int baseMs, int jitterMs, QRandomGenerator *generator = nullptr);

} // namespace ComponentUtils
