#pragma once

#include "model/configfile.h"

#include <QJsonObject>

// The configuration as a test sets it (keys, settings); the previous one comes back afterwards.
struct ScopedConfig
{
    QJsonObject saved = ConfigFile::config();
    ScopedConfig() = default;
    ScopedConfig(const ScopedConfig &) = delete;
    ScopedConfig &operator=(const ScopedConfig &) = delete;
    ~ScopedConfig() { ConfigFile::setConfig(saved); }
};
