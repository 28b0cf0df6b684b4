#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QDialog;
class QGraphicsScene;
struct Graph;

// The map component: asks for a centre, a zoom, a block of tiles, image filters, the tile server
// and the analyst's contact, downloads the tiles one at a time (the disk cache first; Cancel
// stops before the next tile and ends a wait), filters the mosaic and opens the preview of the
// graph's geolocated nodes on it; a tile that cannot be had leaves its cell transparent, without
// a word. Without a usable tile server it says why and asks nothing. Reads the graph, never
// writes it.
class ComponentOpenStreetMap : public QObject
{
    Q_OBJECT

public:
    // `scene` only gives the windows a parent (the window of its first view); may be null.
    ComponentOpenStreetMap(QGraphicsScene *scene, Graph *graph, QObject *parent = nullptr);

    // Options, download, preview. True when a preview window opened (not for a null graph,
    // cancelled options, an unusable tile server, a cancelled download or a mosaic that could
    // not be made).
    bool run();

    // The preview window of the last run while it is open.
    QDialog *preview() const { return preview_; }

private:
    QGraphicsScene *scene_;
    Graph *graph_;
    QPointer<QDialog> preview_;
};
