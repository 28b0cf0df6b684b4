#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QDialog;
class QGraphicsScene;
struct Graph;

// The map component: asks for a centre, a zoom, a block of tiles and image filters, downloads
// the tiles one at a time (Cancel stops before the next tile), filters the mosaic and opens
// the preview of the graph's geolocated nodes on it. Reads the graph, never writes it.
class ComponentOpenStreetMap : public QObject
{
    Q_OBJECT

public:
    // `scene` only gives the windows a parent (the window of its first view); may be null.
    ComponentOpenStreetMap(QGraphicsScene *scene, Graph *graph, QObject *parent = nullptr);

    // Options, download, preview. True when a preview window opened (not for a null graph,
    // cancelled options, a cancelled download or a mosaic that could not be made).
    bool run();

    // Tiles of the last run whose cell stayed transparent.
    int missingTiles() const { return missingTiles_; }
    // The preview window of the last run while it is open.
    QDialog *preview() const { return preview_; }

    // The User-Agent of the tile requests when the options leave it blank.
    static QString defaultUserAgent();

private:
    QGraphicsScene *scene_;
    Graph *graph_;
    int missingTiles_ = 0;
    QPointer<QDialog> preview_;
};
