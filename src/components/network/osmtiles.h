#pragma once

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

#include <functional>

class QEventLoop;
class QUrl;

// Web Mercator tile arithmetic, the tile download and the image filters of the map component.
// Tiles come from a tile server's URL template ("{z}", "{x}", "{y}"; by default the
// configuration's "map_tile_url", else the server of the table of base URLs, Service::MapTiles),
// one at a time, each through the bounded GET, and are kept in the disk cache (TileCache).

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
// The block of `wide` × `high` tiles around the tile of the centre (corners inclusive), neither
// clamped to the world (0 … 2^zoom − 1) nor wrapped around the antimeridian: a tile outside is
// asked for as it is, and a refusal leaves its cell transparent.
QRect tileBlockAround(double lon, double lat, int zoom, int wide, int high);

// The default URL template of the tiles: the configuration's "map_tile_url" when set, else the
// tile server of the table of base URLs with "/{z}/{x}/{y}.png".
QString defaultTileUrlTemplate();
// Empty when `urlTemplate` is an http(s) URL holding "{z}", "{x}" and "{y}"; else why not.
QString tileUrlTemplateProblem(const QString &urlTemplate);
// The template filled for one tile.
QUrl tileUrl(const QString &urlTemplate, int zoom, int x, int y);

// The default User-Agent of the tile requests, "KalvioOSM/1.0 (contact: <contact>)": the
// application, and the analyst's contact that the tile service's usage policy recommends
// (empty when none is given).
QByteArray tileUserAgent(const QString &contact);

// Called before each tile is requested: its position from 1, the number of tiles and its
// indices.
using TileProgress = std::function<void(int done, int total, int x, int y)>;

// What the caller of buildTileMosaic may ask beyond the tiles, and learns after.
struct MosaicControl
{
    // Read before each tile and after each wait: true stops the download and the mosaic comes
    // back null.
    std::function<bool()> cancelled;
    // Gets the loop of each wait before it runs, to end it early (a Cancel).
    std::function<void(QEventLoop &loop)> armWait;
    int timeoutMs = kTileTimeoutMs;
    // Empty: defaultTileUrlTemplate().
    QString urlTemplate;
    // Of the disk cache; empty: the per-application cache folder.
    QString cacheFolder;
    // The clock of the cache; the system's when empty.
    std::function<QDateTime()> now;

    // Out: tiles drawn from the cache without a request, and requests sent.
    int cachedTiles = 0;
    int requests = 0;
};

// Draws `block` rows first into a transparent ARGB32-premultiplied image, each tile into its
// cell (scaled when of another size); a tile that cannot be had leaves its cell transparent,
// without a word. A tile comes from the disk cache while fresh; otherwise it is asked (with the
// cached tile's validators when a stale one is kept, a "304" renewing it), once, at the server's
// pace: the paced pause after each request, and the wait a 429 names before the next one. When
// a request fails (a 403 or a 429 as any other), a stale cached tile still serves; otherwise the
// cell stays transparent and the next tile follows.
// `originOut` gets the world pixel of the image's top left corner.
QImage buildTileMosaic(int zoom, const QRect &block, int tileSize, QPointF *originOut,
                       const QString &userAgent, const TileProgress &progress,
                       MosaicControl *control = nullptr);

// Desaturation (gray = (30 R + 59 G + 11 B) / 100 of the stored channels, alpha kept), then a
// tint at `opacity` over the whole image, transparent cells included. Unchanged when neither
// applies (no desaturation and no valid tint or an opacity ≤ 0).
QImage applyImageFilters(const QImage &image, bool desaturate, double opacity, const QColor &tint);
