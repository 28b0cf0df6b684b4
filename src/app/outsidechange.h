#pragma once

#include "model/graph.h"

#include <QJsonArray>
#include <QString>

#include <functional>

// One thing that reaches a tab from outside the analyst's own commands, kept in the tab's queue
// (TabContext::outside) in the order it arrived until the tab is free to take it.
struct OutsideChange
{
    enum class Kind {
        // A change the REST API wrote into the project file, made again in the tab.
        Rest,
        // A script component ended: the tab is reloaded from the file it wrote into.
        ScriptReload,
        // Changes an assistant's reply proposes: the analyst is asked first.
        AiOffered,
        // Proposed changes the analyst accepted.
        AiAccepted,
        // An editor's write-back made once more after changes that were held back before it, so
        // that they do not replace what the analyst changed later.
        AnalystEdit,
    };
    Kind kind = Kind::Rest;
    // The project file it belongs to (projectFileKey): a tab that moved on to another file no
    // longer takes it.
    QString file;
    // Its rank in arrival order, the same count for every tab.
    quint64 serial = 0;
    // It arrived while the tab was loading `file`: the load may have read it already, and
    // making it again then changes nothing.
    bool duringLoad = false;
    // Rest: written into the file a save as left, after the save read the tab: the file the tab
    // shows now lacks it, and the tab differs from its file once it lands.
    bool carried = false;
    // Rest and AnalystEdit: the change; false when it found nothing to change.
    std::function<bool(Graph &graph)> write;
    // ScriptReload: the component's name.
    QString scriptName;
    // AiOffered and AiAccepted: the proposed changes.
    QJsonArray aiChanges;
};
