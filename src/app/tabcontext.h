#pragma once

#include "app/outsidechange.h"
#include "model/graph.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class GraphScene;
class GraphView;

// The record of one tab, owned by the main window. The scene points at `graph`, so a record
// never moves while its scene lives.
struct TabContext
{
    // The tab's graph, the single source of truth for what the tab shows.
    Graph graph;
    // The tab's page in the tab widget.
    GraphView *view = nullptr;
    // The scene shown by `view`; its parent object is the main window.
    GraphScene *scene = nullptr;
    // The project database the tab was loaded from or saved to; empty until then.
    QString dbPath;
    // Non-modal windows that work on this tab (lists, type filters, component runs): they
    // hold pointers into `graph` and `scene`, so closing the tab closes them first.
    QList<QPointer<QWidget>> dialogs;
    // Whether closing the tab would lose work: `changes` counts the changes of `graph`
    // (MainWindow::markTabChanged), `savedChanges` is its value at the last load or save, and
    // `savedSceneDigest` sums up the scene's images and shapes then
    // (SceneProjectStore::sceneDigest). Counted, not compared: graphs reach 100,000 nodes.
    quint64 changes = 0;
    quint64 savedChanges = 0;
    QByteArray savedSceneDigest;
    // What came from outside (REST changes, a script's reload, the assistant's changes), in
    // arrival order, waiting for the tab to be free (MainWindow::isTabFree); it dies with the tab.
    QList<OutsideChange> outside;
    // The project file a load under way reads (projectFileKey): changes made to it meanwhile
    // are queued for the tab too.
    QString loadingFile;
    // Set while the queue is being taken, which may ask the analyst or load the project.
    bool takingOutside = false;
    // Changes landed while the tab was not free: its items are rebuilt once it is.
    bool outsideShowPending = false;
};
