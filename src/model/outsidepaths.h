#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class StoredPathCheck;
struct Graph;
struct Node;

// A file that a node from elsewhere (a row of a nodes CSV file, a node another program put on the
// clipboard) names outside the folder it may be read in. The path is held back from the node
// until the analyst says such files may be read: nothing reads the file before.
struct OutsidePath
{
    QString nodeId;
    int media = -1; // index in the node's medias; -1: the node's image
    QString path;   // as the node names it, resolved against the folder
    QString line;   // French line naming the node and the path (StoredPathCheck)
};
using OutsidePaths = QList<OutsidePath>;

// Resolves the node's image and media paths (trimmed; relative ones against `folder`) and keeps
// those the folder's StoredPathCheck allows. Each other path is taken out of the node: into
// `outside` when the file may be read once the analyst says so, else (a special file, a link to
// nothing: never read, whatever the answer) one French line into `neverRead`. `folder` empty:
// no folder, every file path is outside.
void holdOutsidePaths(Node &node, const QString &folder, OutsidePaths *outside, QStringList *neverRead);
// The same with the check of the folder made once, for the nodes of a whole file.
void holdOutsidePaths(Node &node, const StoredPathCheck &check, OutsidePaths *outside, QStringList *neverRead);

// Gives the held paths back to their node (`node` takes the entries of its own id).
void giveBackOutsidePaths(Node &node, const OutsidePaths &held);
// The same for every node of the graph that is still there.
void giveBackOutsidePaths(Graph &graph, const OutsidePaths &held);

// The French lines of the held paths, in order.
QStringList outsidePathLines(const OutsidePaths &held);
