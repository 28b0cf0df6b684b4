#include "regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool isRegularFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool openRegularFile(QFile &file, const QString &path)
{
    // Looked at first: what is no file is never opened at all.
    if (!isRegularFile(path))
        return false;
#ifdef Q_OS_UNIX
    // Should it have been replaced since, opening without waiting still tells.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
#endif
}

bool copyRegularFile(const QString &source, const QString &target, int *errorNumber)
{
    if (errorNumber)
        *errorNumber = 0;
    QFile in;
    if (!openRegularFile(in, source))
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return false;
    constexpr qint64 kChunk = 1 << 20;
    bool copied = true;
    while (copied) {
        const QByteArray bytes = in.read(kChunk);
        if (bytes.isEmpty()) {
            copied = in.error() == QFileDevice::NoError && in.atEnd();
            break;
        }
        errno = 0;
        copied = out.write(bytes) == bytes.size();
        if (!copied && errorNumber)
            *errorNumber = errno;
    }
    if (copied) {
        out.setPermissions(QFileInfo(source).permissions());
        out.close();
        copied = out.error() == QFileDevice::NoError;
    }
    if (!copied)
        out.remove();
    return copied;
}

QImage readImageFile(const QString &path)
{
    if (path.startsWith(QLatin1Char(':')))
        return QImage(path);
    QFile file;
    if (!openRegularFile(file, path))
        return QImage();
    // The format is found from the content, as Qt does for a file by name: a PNG named ".jpg"
    // is a PNG. The suffix decides only for content that tells nothing.
    QImageReader reader(&file);
    QImage image = reader.read();
    if (image.isNull() && file.seek(0)) {
        QImageReader bySuffix(&file, QFileInfo(path).suffix().toLatin1());
        image = bySuffix.read();
    }
    return image;
}
