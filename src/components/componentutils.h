#pragma once

#include "model/configfile.h"
#include "model/pacing.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

class QGraphicsScene;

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

// The paced pauses live in the model (pacing.h), under these names too.
using Pacing::setPauseScale;
using Pacing::pauseScale;
using Pacing::PauseRecorder;
using Pacing::setPauseRecorder;
using Pacing::jitteredPauseMs;

} // namespace ComponentUtils
