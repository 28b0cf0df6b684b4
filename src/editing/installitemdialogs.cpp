/*
 * Fills an ItemDialogs set with one callback per item action and hands it to setItemDialogs. Each
 * callback opens the matching dialog modally through DialogSeam::exec, with no parent. An editing
 * callback returns the dialog's edited copy when the dialog is accepted, and std::nullopt (or an
 * empty group id) otherwise.
 */
#include "installitemdialogs.h"

#include "canvas/graphscene.h"
#include "canvas/itemdialogs.h"
#include "edgeeditdialog.h"
#include "mediaeditdialog.h"
#include "mediaopener.h"
#include "mediaviewdialog.h"
#include "nodeeditdialog.h"
#include "selectgroupdialog.h"
#include "ui/dialogseam.h"

#include <QUrl>

void installItemDialogs()
{
    ItemDialogs dialogs;
    dialogs.editNode = [](const Node &node, Graph *graph) -> std::optional<ItemDialogs::NodeSheet> {
        NodeEditDialog dialog(node, nullptr);
        // The graph may be null; the node sheet then opens without one.
        if (graph)
            dialog.setGraph(graph);
        if (DialogSeam::exec(&dialog) != QDialog::Accepted)
            return std::nullopt;
        // The sheet carries the dialog's unchanged flag along with the edited node, so the caller
        // can tell whether anything was changed.
        return ItemDialogs::NodeSheet{dialog.node, dialog.unchanged};
    };
    dialogs.editEdge = [](const Edge &edge, GraphScene *scene) -> std::optional<ItemDialogs::EdgeSheet> {
        // Without a scene the relation editor gets an empty node list and no graph.
        EdgeEditDialog dialog(edge, sceneNodeChoices(scene, scene ? scene->nodeIds() : QStringList()), nullptr);
        if (scene)
            dialog.setGraph(scene->graph());
        if (DialogSeam::exec(&dialog) != QDialog::Accepted)
            return std::nullopt;
        return ItemDialogs::EdgeSheet{dialog.edge, dialog.unchanged};
    };
    dialogs.editMedia = [](const Media &media) -> std::optional<Media> {
        MediaEditDialog dialog(media, nullptr);
        if (DialogSeam::exec(&dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog.media;
    };
    dialogs.viewMedia = [](const Media &media) {
        MediaViewDialog dialog(media, nullptr);
        DialogSeam::exec(&dialog);
    };
    dialogs.chooseGroup = [](const Graph *graph) {
        SelectGroupDialog dialog(graph, nullptr);
        if (DialogSeam::exec(&dialog) != QDialog::Accepted)
            return QString();
        // A rejected choice and an accepted one without a group both come back as a string to be
        // checked for emptiness.
        return dialog.selectedGroupId();
    };
    // Programs and scripts are asked about first; the outcome is not reported further.
    dialogs.openUrl = [](const QUrl &url) { openUrlWithConfirmation(url, nullptr); };
    setItemDialogs(std::move(dialogs));
}
