/*
 * Turns longitudes and latitudes into Web Mercator world pixels and tile indices, checks and fills
 * tile URL templates, and assembles a block of tiles into one image that applyImageFilters can
 * then gray and tint. buildTileMosaic walks the block row by row and asks a TileFetcher for each
 * cell; the fetcher looks in the TileCache first and otherwise sends one paced request, storing
 * the tile of a 200 answer or renewing a stale one on a 304. A MosaicControl, when given, is
 * shared by both: its cancel test is read around each tile and after each wait, and its counters
 * collect cache hits and requests sent.
 */
#include "osmtiles.h"

#include "osmtilecache.h"
#include "components/serviceurls.h"
#include "model/configfile.h"
#include "model/mathconstants.h"
#include "model/pacing.h"
#include "net/boundedrequest.h"
#include "net/requestpacer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QUrl>

#include <cmath>
#include <optional>

namespace {

// (1 + s) / (1 - s) at s = ±0.9999: where latitudes beyond ±89.19° are held.
constexpr double kRatioAtNorthLimit = 19999.0000000022;
constexpr double kRatioAtSouthLimit = 5.0002500125000746e-5;

} // namespace

QPointF latLonToWorldPixel(double lon, double lat, int zoom, int tileSize)
{
    // The y below equals latLonToTile's Mercator y, since ln((1+s)/(1−s))/2 is ln(tan φ + sec φ),
    // but it uses the sine only. Example: at latitude 0, s = 0, the ratio is 1 and its log 0, so y
    // is half the world side.
    const double s = std::sin(lat * kPi / 180.0);
    double ratio = 0.0;
    // Without this clamp, s = 1 at a pole would make 1 − s zero and the log infinite.
    if (s > 0.9999)
        ratio = kRatioAtNorthLimit;
    else if (s <= -0.9999)
        ratio = kRatioAtSouthLimit;
    else
        ratio = (1.0 + s) / (1.0 - s);
    // world is 2^zoom × tileSize, through ldexp. At zoom 2 with 256-pixel tiles it is 1024, so
    // longitude 0 gives x = 180 / 360 × 1024 = 512.
    const double world = std::ldexp(1.0, zoom) * tileSize;
    const double x = (lon + 180.0) / 360.0 * world;
    const double y = (0.5 - std::log(ratio) / (4.0 * kPi)) * world;
    return QPointF(x, y);
}

QPoint latLonToTile(double lon, double lat, int zoom)
{
    const double n = std::ldexp(1.0, zoom);
    const double phi = lat * kPi / 180.0;
    const double x = (lon + 180.0) / 360.0 * n;
    const double y = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / kPi) / 2.0 * n;
    // Example: a computed column of −0.3, just west of longitude −180, truncates to 0, where
    // flooring would give −1.
    return QPoint(int(std::trunc(x)), int(std::trunc(y)));
}

QRect tileBlockAround(double lon, double lat, int zoom, int wide, int high)
{
    const QPoint centre = latLonToTile(lon, lat, zoom);
    // wide / 2 is integer division. A block 3 wide starts one column left of the centre tile; a
    // block 4 wide starts two left, so its centre tile is the third of four.
    const int x0 = centre.x() - wide / 2;
    const int y0 = centre.y() - high / 2;
    return QRect(QPoint(x0, y0), QPoint(x0 + wide - 1, y0 + high - 1));
}

QString defaultTileUrlTemplate()
{
    const QString configured = ConfigFile::mapTileUrl();
    if (!configured.isEmpty())
        return configured;
    return serviceUrl(Service::MapTiles, QStringLiteral("/{z}/{x}/{y}.png"));
}

QString tileUrlTemplateProblem(const QString &urlTemplate)
{
    // The template is checked by filling it for tile 0/0/0 and parsing the result, so placeholders
    // never meet QUrl's host or scheme checks. A template with no placeholder at all still passes
    // this test and is caught by the loop below.
    const QUrl url(tileUrl(urlTemplate, 0, 0, 0));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QCoreApplication::translate("OsmTiles", "l'adresse du serveur de tuiles doit commencer par https:// "
                                                       "(ou http://)");
    for (const char *part : {"{z}", "{x}", "{y}"}) {
        if (!urlTemplate.contains(QLatin1String(part)))
            return QCoreApplication::translate("OsmTiles", "l'adresse du serveur de tuiles doit contenir {z}, {x} "
                                                           "et {y}");
    }
    return QString();
}

QUrl tileUrl(const QString &urlTemplate, int zoom, int x, int y)
{
    QString text = urlTemplate.trimmed();
    text.replace(QLatin1String("{z}"), QString::number(zoom));
    text.replace(QLatin1String("{x}"), QString::number(x));
    text.replace(QLatin1String("{y}"), QString::number(y));
    return QUrl(text, QUrl::TolerantMode);
}

QByteArray tileUserAgent(const QString &contact)
{
    // simplified() trims and collapses inner runs of whitespace, so a contact typed with line
    // breaks still gives a one-line header value.
    return QByteArrayLiteral("KalvioOSM/1.0 (contact: ") + contact.simplified().toUtf8() + ')';
}

namespace {

// One tile to draw, from the cache or the server, and what became of it.
class TileFetcher
{
public:
    // Member order matters here: template_ is set before cache_ and pacer_, which both read it.
    // The pacer is the one servicePacer returns for the template's tile-0 URL, held by reference.
    TileFetcher(int zoom, const QString &userAgent, MosaicControl *control)
        : zoom_(zoom)
        , userAgent_(userAgent.toUtf8())
        , control_(control)
        , template_(control && !control->urlTemplate.isEmpty() ? control->urlTemplate : defaultTileUrlTemplate())
        , cache_(template_, control ? control->cacheFolder : QString(), control ? control->now : nullptr)
        , pacer_(servicePacer(tileUrl(template_, 0, 0, 0)))
    {
        // The tile server's own pace is the pause after each tile; the pacer keeps the waits it
        // asks for.
        pacer_.setMinIntervalMs(0);
    }

    // The tile at column `x` and row `y`, inside the world or not; null when it could not be
    // had or the run was cancelled meanwhile.
    QImage tile(int x, int y)
    {
        // A fresh entry whose PNG does not decode falls through to a request as if it were stale.
        // cached is still passed on, so its validators are sent.
        const TileCache::Entry cached = cache_.find(zoom_, x, y);
        if (cache_.isFresh(cached)) {
            const QImage image = QImage::fromData(cached.png, "PNG");
            if (!image.isNull()) {
                if (control_)
                    ++control_->cachedTiles;
                return image;
            }
        }
        QImage image = fetchTile(x, y, cached);
        if (image.isNull() && !cached.isNull())
            image = QImage::fromData(cached.png, "PNG"); // stale, still better than a hole
        return image;
    }

    bool cancelled() const { return control_ && control_->cancelled && control_->cancelled(); }

private:
    // A wait of the download that Cancel ends; false when cancelled.
    bool wait(int ms)
    {
        // Zero or negative ms skips the pause, but the cancel test still runs, so the caller
        // learns of a Cancel even without waiting.
        if (ms > 0) {
            Pacing::waitWithEvents(ms, 0, [this](QEventLoop &loop) {
                if (control_ && control_->armWait)
                    control_->armWait(loop);
            });
        }
        return !cancelled();
    }

    // One request for the tile, at the server's pace; null when it brought no tile.
    QImage fetchTile(int x, int y, const TileCache::Entry &cached)
    {
        BoundedRequest request;
        request.url = tileUrl(template_, zoom_, x, y);
        request.headers = {{QByteArrayLiteral("User-Agent"), userAgent_}};
        if (!cached.etag.isEmpty())
            request.headers.append({QByteArrayLiteral("If-None-Match"), cached.etag});
        if (!cached.lastModified.isEmpty())
            request.headers.append({QByteArrayLiteral("If-Modified-Since"), cached.lastModified});
        request.timeoutMs = control_ ? control_->timeoutMs : kTileTimeoutMs;
        // A 429 holds the server's next request as long as it says; the tile itself is not
        // asked again.
        const std::optional<BoundedReply> sent = sendAtPace(
            request, pacer_, 0, [this](int ms) { return wait(ms); },
            [this](const BoundedRequest &r) {
                BoundedReply reply = sendBoundedRequest(r);
                if (control_)
                    ++control_->requests;
                return reply;
            });
        if (!sent)
            return QImage();
        const BoundedReply &reply = *sent;
        QImage image;
        // A 304 serves the cached bytes only when a tile is held, and renew moves its expiry by
        // the new headers. A 304 with nothing cached falls to the next branch, where its body is
        // decoded as a PNG.
        if (reply.ok() && reply.status == 304 && !cached.isNull()) {
            cache_.renew(zoom_, x, y, reply);
            image = QImage::fromData(cached.png, "PNG");
        } else if (reply.ok()) {
            image = QImage::fromData(reply.body, "PNG");
            // Only a body that decodes as an image is stored, so a 200 answer carrying something
            // other than a PNG never enters the cache.
            if (!image.isNull())
                cache_.store(zoom_, x, y, reply.body, reply);
        }
        // The server's own pace, kept after every request.
        wait(kTilePauseMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return image;
    }

    int zoom_;
    QByteArray userAgent_;
    MosaicControl *control_;
    QString template_;
    TileCache cache_;
    RequestPacer &pacer_;
};

} // namespace

QImage buildTileMosaic(int zoom, const QRect &block, int tileSize, QPointF *originOut,
                       const QString &userAgent, const TileProgress &progress, MosaicControl *control)
{
    // The origin is written before the image is allocated, so the caller gets it even when the
    // mosaic comes back null. Example: a block whose top left tile is (2, 3), with 256-pixel
    // tiles, gives (512, 768).
    if (originOut)
        *originOut = QPointF(double(block.left()) * tileSize, double(block.top()) * tileSize);
    QImage mosaic(block.width() * tileSize, block.height() * tileSize, QImage::Format_ARGB32_Premultiplied);
    if (mosaic.isNull())
        return mosaic;
    mosaic.fill(Qt::transparent);
    QPainter painter(&mosaic);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);

    TileFetcher fetcher(zoom, userAgent, control);
    const int total = block.width() * block.height();
    int done = 0;
    for (int y = block.top(); y <= block.bottom(); ++y) {
        for (int x = block.left(); x <= block.right(); ++x) {
            if (fetcher.cancelled())
                return QImage(); // stopped: no half map
            ++done;
            // Shown while the tile is awaited: "3/36" is the third tile on its way.
            if (progress)
                progress(done, total, x, y);
            const QImage tile = fetcher.tile(x, y);
            // This second test catches a Cancel that came during the fetch: a tile that arrived
            // anyway is dropped along with the map.
            if (fetcher.cancelled())
                return QImage();
            if (!tile.isNull()) {
                // Example: with 256-pixel tiles, tile (5, 7) in a block whose top left tile is (4,
                // 6) lands at (256, 256).
                const QRect cell((x - block.left()) * tileSize, (y - block.top()) * tileSize, tileSize, tileSize);
                painter.drawImage(cell, tile, tile.rect());
            }
        }
    }
    painter.end();
    return mosaic;
}

QImage applyImageFilters(const QImage &image, bool desaturate, double opacity, const QColor &tint)
{
    const bool tinted = opacity > 0.0 && tint.isValid();
    if (!desaturate && !tinted)
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (desaturate) {
        const int width = out.width();
        for (int row = 0; row < out.height(); ++row) {
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(row));
            for (int col = 0; col < width; ++col) {
                const QRgb p = line[col];
                // Whole numbers: 0.3 + 0.59 + 0.11 in floating point falls just below 1 and
                // would take a level off every gray.
                const int gray = (30 * qRed(p) + 59 * qGreen(p) + 11 * qBlue(p)) / 100;
                // Pure opaque red gives 30 × 255 / 100 = 76 in each channel. The gray is a
                // weighted mean of channels that are each at most alpha in premultiplied form, so
                // it stays a valid premultiplied value.
                line[col] = qRgba(gray, gray, gray, qAlpha(p));
            }
        }
    }
    if (tinted) {
        QPainter painter(&out);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QColor colour = tint;
        colour.setAlphaF(float(qMin(opacity, 1.0)));
        // SourceOver blends the tint over every pixel, transparent ones included, so empty cells
        // take the tint colour at that opacity.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillRect(out.rect(), colour);
    }
    return out;
}
