#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

#include <functional>

// Web Mercator tile arithmetic, the tile download and the image filters of the map component.
// Tiles come from the tile server of the table of base URLs (Service::MapTiles), one at a time,
// each through the bounded GET.

// Side of a tile in pixels.
constexpr int kTileSize = 256;
// Bound of one tile request: past it the request is aborted and its cell stays transparent.
constexpr int kTileTimeoutMs = 15000;
// The pause after each tile, kept by the tile service's usage rules (through the pause scale).
constexpr int kTilePauseMs = 50;

// The pixel of a point in the world image at `zoom` (2^zoom × tileSize pixels a side). The
// sine of the latitude is held inside ±0.9999, so the poles land just beyond ±89.19°.
QPointF latLonToWorldPixel(double lon, double lat, int zoom, int tileSize);
// The tile that holds a point, indices truncated toward zero (not floored).
QPoint latLonToTile(double lon, double lat, int zoom);
// The block of `wide` × `high` tiles around the tile of the centre (corners inclusive); the
// indices are neither clamped nor wrapped.
QRect tileBlockAround(double lon, double lat, int zoom, int wide, int high);

// One tile from the tile server; a null image on any failure (network, HTTP status, time-out,
// a body that is not a PNG).
QImage fetchTile(int zoom, int x, int y, const QString &userAgent, int timeoutMs = kTileTimeoutMs);

// Called before each tile is requested: its position from 1, the number of tiles and its
// indices.
using TileProgress = std::function<void(int done, int total, int x, int y)>;

// What the caller of buildTileMosaic may ask beyond the tiles, and learns after.
struct MosaicControl
{
    // Read before each tile: true stops the download and the mosaic comes back null.
    std::function<bool()> cancelled;
    int timeoutMs = kTileTimeoutMs;
    // Out: tiles whose cell stayed transparent.
    int failedTiles = 0;
};

// Downloads `block` rows first, with the paced pause after each tile, and draws every tile that
// arrived into its cell (scaled when of another size) of a transparent ARGB32-premultiplied
// image. `originOut` gets the world pixel of the image's top left corner.
QImage buildTileMosaic(int zoom, const QRect &block, int tileSize, QPointF *originOut,
                       const QString &userAgent, const TileProgress &progress,
                       MosaicControl *control = nullptr);

// Desaturation (gray = (30 R + 59 G + 11 B) / 100 of the stored channels, alpha kept), then a
// tint at `opacity` over the whole image, transparent cells included. Unchanged when neither
// applies (no desaturation and no valid tint or an opacity ≤ 0).
QImage applyImageFilters(const QImage &image, bool desaturate, double opacity, const QColor &tint);
