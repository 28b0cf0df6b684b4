#include "filedigest.h"

#include "regularfile.h"

#include <QCache>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

QString fileSha256(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0)
            return QString();
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer, n));
    }
    if (file.error() != QFileDevice::NoError)
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

namespace {

struct RememberedDigest
{
    qint64 size = -1;
    qint64 modified = 0;
    qint64 changed = 0;
    QString sha256;
};

} // namespace

QString rememberedFileSha256(const QString &path)
{
    static QMutex guard;
    // A save of changes asks for every media of the project in turn: the cache holds them all
    // (an entry is a couple of hundred bytes), or a project past its size would read each file
    // again at every save.
    static QCache<QString, RememberedDigest> remembered(1 << 20);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return QString();
    const QString key = info.absoluteFilePath();
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    const qint64 changed = info.metadataChangeTime().toMSecsSinceEpoch();
    {
        QMutexLocker locker(&guard);
        const RememberedDigest *known = remembered.object(key);
        if (known && known->size == size && known->modified == modified && known->changed == changed)
            return known->sha256;
    }
    const QString sha256 = fileSha256(path);
    if (sha256.isEmpty())
        return sha256;
    // What was measured before the read: a change during it makes the next call read again.
    QMutexLocker locker(&guard);
    remembered.insert(key, new RememberedDigest{size, modified, changed, sha256});
    return sha256;
}
