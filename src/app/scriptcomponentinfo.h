#pragma once

#include <QString>

#include <optional>

// One script component of the components folder, as its "config.json" describes it.
struct ScriptComponentInfo
{
    QString id;
    // Menu text and part of the run window's title.
    QString name;
    QString category;
    // Script file, relative to `folder` (an absolute path is used as it stands).
    QString entryPoint;
    // Tooltip of the menu entry; empty for none.
    QString description;
    // Absolute path of the component folder.
    QString folder;
    // Interpreter family, trimmed and lower-cased ("python", "pwsh", "powershell", ...).
    QString language;
};

// The component of `componentFolder`, found in the category folder named `category`: its
// "config.json" read as a JSON object, a missing or non-string key taking its default (the
// folder's name for id and name, `category`, "main.py", no description, "python"). Nothing
// when the file is missing, unreadable, not JSON or not an object.
std::optional<ScriptComponentInfo> readScriptComponent(const QString &componentFolder,
                                                       const QString &category);
