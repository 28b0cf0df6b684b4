/*
 * Removes from a node every image or media path that the project folder's check refuses. A refused
 * path whose real folder would still allow it is held as an OutsidePath (node id, media index,
 * path, analyst's line); any other refused path only adds its line to `neverRead`. The giveBack
 * functions later put held paths back onto a node, or onto graph nodes matched by id, and
 * outsidePathLines collects the lines.
 */
#include "outsidepaths.h"

#include "graph.h"
#include "projectpaths.h"
#include "storedpathcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// True when the file may be read once the analyst allows files outside the folder: the check of
// the folder that really holds it (links followed) still refuses what is never read.
bool readableWhenAllowed(const QString &path)
{
    const QUrl url(path);
    const QFileInfo info(url.isLocalFile() ? url.toLocalFile() : path);
    // canonicalFilePath follows links but is empty for a missing file, so a missing file falls
    // back to its cleaned absolute path.
    const QString real = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    return StoredPathCheck(QFileInfo(real).absolutePath()).allows(path);
}

void giveBack(Node &node, const OutsidePath &held)
{
    // Media -1 stands for the node's image path; an index beyond the node's current media list is
    // skipped.
    if (held.media < 0)
        node.mediaPath = held.path;
    else if (held.media < node.medias.size())
        node.medias[held.media].file = held.path;
}

} // namespace

void holdOutsidePaths(Node &node, const QString &folder, OutsidePaths *outside, QStringList *neverRead)
{
    holdOutsidePaths(node, StoredPathCheck(folder), outside, neverRead);
}

void holdOutsidePaths(Node &node, const StoredPathCheck &check, OutsidePaths *outside, QStringList *neverRead)
{
    const QString &dir = check.folder();
    // Checks one path of the node; `line` names it for the analyst.
    auto hold = [&](QString *path, int media, const auto &line) {
        *path = resolveProjectPath(path->trimmed(), dir);
        if (check.allows(*path))
            return;
        if (readableWhenAllowed(*path)) {
            if (outside)
                outside->append(OutsidePath{node.id, media, *path, line(*path)});
        } else if (neverRead) {
            neverRead->append(line(*path));
        }
        // A refused path is cleared even when `outside` or `neverRead` is null, so the node never
        // keeps it.
        path->clear();
    };
    hold(&node.mediaPath, -1, [&node](const QString &p) { return StoredPathCheck::imageLine(node, p); });
    for (int i = 0; i < node.medias.size(); ++i)
        hold(&node.medias[i].file, i,
             [&node, i](const QString &p) { return StoredPathCheck::mediaLine(node, node.medias.at(i), p); });
}

void giveBackOutsidePaths(Node &node, const OutsidePaths &held)
{
    for (const OutsidePath &p : held) {
        if (p.nodeId == node.id)
            giveBack(node, p);
    }
}

void giveBackOutsidePaths(Graph &graph, const OutsidePaths &held)
{
    for (const OutsidePath &p : held) {
        // Held paths of nodes no longer in the graph are dropped.
        const auto it = graph.nodes.find(p.nodeId);
        if (it != graph.nodes.end())
            giveBack(*it, p);
    }
}

QStringList outsidePathLines(const OutsidePaths &held)
{
    QStringList lines;
    for (const OutsidePath &p : held)
        lines.append(p.line);
    return lines;
}
