#include "osmtiles.h"

#include "net/boundedrequest.h"
#include "components/serviceurls.h"
#include "model/pacing.h"

#include <QCoreApplication>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// (1 + s) / (1 - s) at s = ±0.9999: where latitudes beyond ±89.19° are held.
constexpr double kRatioAtNorthLimit = 19999.0000000022;
constexpr double kRatioAtSouthLimit = 5.0002500125000746e-5;

} // namespace

QPointF latLonToWorldPixel(double lon, double lat, int zoom, int tileSize)
{
    const double s = std::sin(lat * kPi / 180.0);
    double ratio = 0.0;
    if (s > 0.9999)
        ratio = kRatioAtNorthLimit;
    else if (s <= -0.9999)
        ratio = kRatioAtSouthLimit;
    else
        ratio = (1.0 + s) / (1.0 - s);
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
    return QPoint(int(std::trunc(x)), int(std::trunc(y)));
}

QRect tileBlockAround(double lon, double lat, int zoom, int wide, int high)
{
    const QPoint centre = latLonToTile(lon, lat, zoom);
    const int x0 = centre.x() - wide / 2;
    const int y0 = centre.y() - high / 2;
    return QRect(QPoint(x0, y0), QPoint(x0 + wide - 1, y0 + high - 1));
}

QImage fetchTile(int zoom, int x, int y, const QString &userAgent, int timeoutMs)
{
    BoundedRequest request;
    request.url = QUrl(serviceUrl(Service::MapTiles, QStringLiteral("/%1/%2/%3.png").arg(zoom).arg(x).arg(y)));
    request.headers = {{QByteArrayLiteral("User-Agent"), userAgent.toUtf8()}};
    request.timeoutMs = timeoutMs;
    const BoundedReply reply = sendBoundedRequest(request);
    if (!reply.ok())
        return QImage();
    return QImage::fromData(reply.body, "PNG");
}

QImage buildTileMosaic(int zoom, const QRect &block, int tileSize, QPointF *originOut,
                       const QString &userAgent, const TileProgress &progress, MosaicControl *control)
{
    if (originOut)
        *originOut = QPointF(double(block.left()) * tileSize, double(block.top()) * tileSize);
    QImage mosaic(block.width() * tileSize, block.height() * tileSize, QImage::Format_ARGB32_Premultiplied);
    if (mosaic.isNull())
        return mosaic;
    mosaic.fill(Qt::transparent);
    QPainter painter(&mosaic);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);

    const int timeoutMs = control ? control->timeoutMs : kTileTimeoutMs;
    const int total = block.width() * block.height();
    int done = 0;
    for (int y = block.top(); y <= block.bottom(); ++y) {
        for (int x = block.left(); x <= block.right(); ++x) {
            if (control && control->cancelled && control->cancelled())
                return QImage(); // stopped: no half map
            ++done;
            // Shown while the tile is awaited: "3/36" is the third tile on its way.
            if (progress)
                progress(done, total, x, y);
            const QImage tile = fetchTile(zoom, x, y, userAgent, timeoutMs);
            if (tile.isNull()) {
                if (control)
                    ++control->failedTiles;
            } else {
                const QRect cell((x - block.left()) * tileSize, (y - block.top()) * tileSize, tileSize, tileSize);
                painter.drawImage(cell, tile, tile.rect());
            }
            Pacing::waitWithEvents(kTilePauseMs);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
                line[col] = qRgba(gray, gray, gray, qAlpha(p));
            }
        }
    }
    if (tinted) {
        QPainter painter(&out);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QColor colour = tint;
        colour.setAlphaF(float(qMin(opacity, 1.0)));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillRect(out.rect(), colour);
    }
    return out;
}
