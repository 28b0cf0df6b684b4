#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

struct BoundedReply;

// The disk cache of map tiles that the tile service's usage policy asks for: a tile is kept as
// long as its answer's expiry headers say ("Cache-Control: max-age", else "Expires" against
// "Date"), 7 days when it carries none, and not at all under "no-store". A stale tile is asked
// again with its validators ("If-None-Match", "If-Modified-Since"), so that a "304 Not
// Modified" renews it without a download. One folder per tile server (its URL template), one
// PNG and one small JSON record per tile.
class TileCache
{
public:
    // A tile as the cache holds it.
    struct Entry
    {
        QByteArray png;
        QDateTime expires;
        QByteArray etag;
        QByteArray lastModified;

        bool isNull() const { return png.isEmpty(); }
    };

    // The tiles of the server of `urlTemplate` under `folder` (empty: "osm_tiles" in the
    // per-application cache folder). `now` is the clock (the system's when empty).
    TileCache(const QString &urlTemplate, const QString &folder = QString(),
              std::function<QDateTime()> now = {});

    // The cached tile, fresh or stale; null when there is none.
    Entry find(int zoom, int x, int y) const;
    bool isFresh(const Entry &entry) const;
    // Keeps the tile of a 200 answer as its headers allow (nothing under "no-store").
    void store(int zoom, int x, int y, const QByteArray &png, const BoundedReply &reply);
    // A 304 answer: the cached tile lives on as the new headers say.
    void renew(int zoom, int x, int y, const BoundedReply &reply);

    // When a tile answered now with these headers expires; invalid for "no-store".
    QDateTime expiryOf(const BoundedReply &reply) const;

    // The folder of this server's tiles.
    QString folder() const { return folder_; }

private:
    QString pathOf(int zoom, int x, int y, const char *suffix) const;
    void writeRecord(int zoom, int x, int y, const Entry &entry) const;
    QDateTime now() const;

    QString folder_;
    std::function<QDateTime()> now_;
};
