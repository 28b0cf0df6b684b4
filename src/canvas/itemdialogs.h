#pragma once

#include "model/graph.h"

#include <QString>

#include <functional>
#include <optional>

class GraphScene;
class QUrl;

// The dialogs of the editing layer that canvas items open: the node sheet, the relation editor,
// the media sheets, the group choice and the guarded opening of a media. The canvas does not
// know those dialogs: the editing layer installs these runners (installItemDialogs) and the
// items call them. An entry whose runner is missing does nothing.
struct ItemDialogs
{
    // What the node sheet gave back: the node as edited, and as the sheet gives it back when
    // nothing is changed (its defaults), which tells the analyst's changes apart.
    struct NodeSheet
    {
        Node edited;
        Node unchanged;
    };
    // The same for the relation editor.
    struct EdgeSheet
    {
        Edge edited;
        Edge unchanged;
    };
    // Nothing when cancelled. `graph` (the tab's, may be null) lets the dialog offer what the
    // graph already holds.
    std::function<std::optional<NodeSheet>(const Node &node, Graph *graph)> editNode;
    // Nothing when cancelled; the ends offered are the nodes of `scene` (may be null).
    std::function<std::optional<EdgeSheet>(const Edge &edge, GraphScene *scene)> editEdge;
    std::function<std::optional<Media>(const Media &media)> editMedia;
    std::function<void(const Media &media)> viewMedia;
    // The chosen group's id; empty when cancelled.
    std::function<QString(const Graph *graph)> chooseGroup;
    // Hands a file or link to the desktop, asking first for programs and scripts.
    std::function<void(const QUrl &url)> openUrl;
};

const ItemDialogs &itemDialogs();
void setItemDialogs(ItemDialogs dialogs);
