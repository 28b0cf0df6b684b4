#pragma once

#include "model/graph.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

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
};
