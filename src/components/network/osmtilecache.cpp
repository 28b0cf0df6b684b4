/*
 * Keeps downloaded map tiles on disk, one PNG and one JSON record per tile under zoom/x/y, in a
 * folder derived from the tile URL template. find reads both files back, and isFresh compares the
 * stored expiry with the clock. store writes a newly downloaded tile; renew rewrites the record of
 * an already stored tile from a new reply and keeps its PNG. expiryOf turns a reply's
 * Cache-Control, Expires and Date headers into an expiry, measured on the injectable clock so
 * tests control every freshness decision.
 */
#include "osmtilecache.h"

#include "net/boundedrequest.h"
#include "net/requestpacer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace {

// Without expiry headers, the usage policy asks for at least this long.
constexpr qint64 kDefaultLifeSeconds = 7 * 24 * 3600;
// 2^31 seconds; a larger max-age is clamped to it.
constexpr qint64 kLongestLifeSeconds = qint64(1) << 31;

} // namespace

TileCache::TileCache(const QString &urlTemplate, const QString &folder, std::function<QDateTime()> now)
    : now_(std::move(now))
{
    // An empty folder means the platform's cache location plus osm_tiles.
    const QString root = folder.isEmpty()
                             ? QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                   .filePath(QStringLiteral("osm_tiles"))
                             : folder;
    // One folder per server: tiles of another server (or of a test's) never mix.
    const QByteArray server = QCryptographicHash::hash(urlTemplate.toUtf8(), QCryptographicHash::Sha1).toHex();
    // The first 16 hex digits (64 bits) of the template's SHA-1 name the folder, so a given
    // template maps to the same folder on every run.
    folder_ = QDir(root).filePath(QString::fromLatin1(server.left(16)));
}

QDateTime TileCache::now() const
{
    return now_ ? now_() : QDateTime::currentDateTimeUtc();
}

QString TileCache::pathOf(int zoom, int x, int y, const char *suffix) const
{
    return QDir(folder_).filePath(QStringLiteral("%1/%2/%3.%4").arg(zoom).arg(x).arg(y).arg(QLatin1String(suffix)));
}

TileCache::Entry TileCache::find(int zoom, int x, int y) const
{
    Entry entry;
    QFile png(pathOf(zoom, x, y, "png"));
    QFile record(pathOf(zoom, x, y, "json"));
    // A tile missing either file comes back as a default entry. A record that is not valid JSON
    // leaves the expiry invalid, which isFresh treats as stale.
    if (!png.open(QIODevice::ReadOnly) || !record.open(QIODevice::ReadOnly))
        return entry;
    const QJsonObject fields = QJsonDocument::fromJson(record.readAll()).object();
    entry.expires = QDateTime::fromString(fields.value(QLatin1String("expires")).toString(), Qt::ISODate);
    entry.etag = fields.value(QLatin1String("etag")).toString().toLatin1();
    entry.lastModified = fields.value(QLatin1String("last_modified")).toString().toLatin1();
    entry.png = png.readAll();
    return entry;
}

bool TileCache::isFresh(const Entry &entry) const
{
    return !entry.isNull() && entry.expires.isValid() && now() < entry.expires;
}

QDateTime TileCache::expiryOf(const BoundedReply &reply) const
{
    const QDateTime at = now();
    // Directives are compared lowercased and in order; the first no-store or parsable max-age
    // decides.
    const QList<QByteArray> directives = reply.header("Cache-Control").toLower().split(',');
    bool noCache = false;
    for (const QByteArray &raw : directives) {
        const QByteArray directive = raw.trimmed();
        if (directive == "no-store")
            return QDateTime();
        if (directive == "no-cache")
            noCache = true;
        if (directive.startsWith("max-age=")) {
            bool ok = false;
            // For example, max-age=86400 gives now + 1 day, and a negative value gives now,
            // already stale.
            const qint64 seconds = directive.mid(8).trimmed().toLongLong(&ok);
            // HTTP caching reads a lifetime beyond what a clock holds as 2^31 seconds.
            if (ok)
                return at.addSecs(std::clamp<qint64>(seconds, 0, kLongestLifeSeconds));
        }
    }
    if (noCache)
        return at; // kept, but asked again before each use
    const QByteArray expires = reply.header("Expires");
    if (!expires.isEmpty()) {
        const QDateTime until = httpDate(expires);
        if (!until.isValid())
            return at; // "0", "-1": already expired
        // Measured against the server's own clock when it gives it.
        const QDateTime date = httpDate(reply.header("Date"));
        // With Expires one hour after Date, the tile lives one hour from the local now, whatever
        // the skew between the two clocks.
        return date.isValid() ? at.addSecs(date.secsTo(until)) : until;
    }
    // Without any expiry information the tile is kept for the default week.
    return at.addSecs(kDefaultLifeSeconds);
}

void TileCache::writeRecord(int zoom, int x, int y, const Entry &entry) const
{
    QJsonObject fields{{QStringLiteral("expires"), entry.expires.toUTC().toString(Qt::ISODate)}};
    if (!entry.etag.isEmpty())
        fields.insert(QStringLiteral("etag"), QString::fromLatin1(entry.etag));
    if (!entry.lastModified.isEmpty())
        fields.insert(QStringLiteral("last_modified"), QString::fromLatin1(entry.lastModified));
    QSaveFile record(pathOf(zoom, x, y, "json"));
    if (record.open(QIODevice::WriteOnly)) {
        record.write(QJsonDocument(fields).toJson(QJsonDocument::Compact));
        record.commit();
    }
}

void TileCache::store(int zoom, int x, int y, const QByteArray &png, const BoundedReply &reply)
{
    Entry entry;
    entry.expires = expiryOf(reply);
    // A null expiry (no-store) or an empty body stores nothing.
    if (!entry.expires.isValid() || png.isEmpty())
        return;
    entry.png = png;
    entry.etag = reply.header("ETag");
    entry.lastModified = reply.header("Last-Modified");
    const QString path = pathOf(zoom, x, y, "png");
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return; // a cache that cannot be written only costs downloads
    QSaveFile file(path);
    // The PNG is committed first and the record after; if the record write fails, find sees a PNG
    // without a record and reports a miss.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        return;
    writeRecord(zoom, x, y, entry);
}

void TileCache::renew(int zoom, int x, int y, const BoundedReply &reply)
{
    // Only a stored tile can be renewed; its PNG stays as it is.
    Entry entry = find(zoom, x, y);
    if (entry.isNull())
        return;
    entry.expires = expiryOf(reply);
    // A reply that now forbids storing removes both files.
    if (!entry.expires.isValid()) {
        QFile::remove(pathOf(zoom, x, y, "png"));
        QFile::remove(pathOf(zoom, x, y, "json"));
        return;
    }
    // Validators absent from the new reply keep their stored values.
    if (!reply.header("ETag").isEmpty())
        entry.etag = reply.header("ETag");
    if (!reply.header("Last-Modified").isEmpty())
        entry.lastModified = reply.header("Last-Modified");
    writeRecord(zoom, x, y, entry);
}
