#pragma once

#include "outsidepaths.h"

#include <QJsonObject>
#include <QPointF>
#include <QString>
#include <QStringList>

struct Graph;
struct Node;

// One node travels through the system clipboard as compact JSON under this mime type,
// with its label as the plain-text alternative.
inline constexpr char kNodeMimeType[] = "application/x-kalvio-node";

bool clipboardHasNode();
QJsonObject nodeToJson(const Node &node);
void copyNodeToClipboardData(const Node &node);
// Never fails: what is missing or of another JSON type takes the Node default.
Node nodeFromJson(const QJsonObject &obj);
// False, and *out untouched, when the clipboard holds no node or its data is not a JSON object;
// also when a text of the node cannot be kept (storabletext.h), with the French refusal naming
// it in `refusal` (when given).
bool readNodeFromClipboard(Node *out, QString *refusal = nullptr);
// Reads the node for a paste into a tab whose project folder is `projectDir` (empty for a tab
// without project), as readNodeFromClipboard does. The node this process copied last keeps its
// paths: a copy between tabs keeps its picture and medias. A node another program (another
// Kalvio among them) put there is data from elsewhere: the files it names outside `projectDir`
// (relative paths resolved against it; every file without a project) are held back in `outside`
// until the analyst allows them (holdOutsidePaths), and those never read go to `neverRead`.
bool readNodeForPaste(Node *out, const QString &projectDir, OutsidePaths *outside, QStringList *neverRead,
                      QString *refusal = nullptr);

// Readies a node read from the clipboard for insertion into `graph`: a new node id that the
// graph does not hold, new attribute row ids (the copied ones belong to the original node's
// rows in the project database), not anchored, placed at `pos`.
void prepareNodeForPaste(Node *node, const Graph &graph, const QPointF &pos);
