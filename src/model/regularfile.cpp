#include "regularfile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QList>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

namespace {

// How many drawings deep a drawing's "data:" pictures may hold drawings.
constexpr int kNestedDrawings = 3;

// Qt's SVG reader gives up on a drawing whose elements nest deeper than this; the look through
// stops there too, rather than read the rest of a drawing Qt will not draw.
constexpr int kDeepestElements = 2048;

std::function<void()> &drawingLookedThroughHook()
{
    static std::function<void()> hook;
    return hook;
}

// Qt reads a drawing again after the look through it, from the same opened file, which another
// program may rewrite meanwhile: it is given only the bytes the look read, in chunks of this
// size, each checked against the digest the look took of it. Memory: a chunk and the digests.
constexpr qint64 kSeenChunk = 64 * 1024;
// The file's writer may mean harm: a cryptographic digest, the fastest Qt has.
constexpr QCryptographicHash::Algorithm kSeenDigest = QCryptographicHash::Blake2b_256;

// The bytes the look read from the start of a file: the digest of each chunk (the last one
// shorter) and their length.
struct SeenChunks
{
    QList<QByteArray> digests;
    qint64 length = 0;
};

// Reads a file from its start for the look, taking the digests of what it hands out.
class LookRecorder : public QIODevice
{
public:
    explicit LookRecorder(QIODevice &file) : file_(file), hash_(kSeenDigest) {}

    bool isSequential() const override { return true; }

    // What was handed out so far; the last chunk is closed.
    SeenChunks seen() const
    {
        SeenChunks seen = seen_;
        if (inChunk_ > 0)
            seen.digests.append(hash_.result());
        return seen;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 read = file_.read(data, maxSize);
        for (qint64 done = 0; done < read;) {
            const qint64 part = std::min(read - done, kSeenChunk - inChunk_);
            hash_.addData(QByteArrayView(data + done, part));
            done += part;
            inChunk_ += part;
            if (inChunk_ == kSeenChunk) {
                seen_.digests.append(hash_.result());
                hash_.reset();
                inChunk_ = 0;
            }
        }
        seen_.length += std::max<qint64>(read, 0);
        return read;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &file_;
    QCryptographicHash hash_;
    qint64 inChunk_ = 0;
    SeenChunks seen_;
};

// The bytes of a file the look read, for Qt's reader: a chunk is handed out only once read whole
// and found as the look read it; a changed chunk ends the read with an error, and nothing past
// what the look read is handed out.
class CheckedReplay : public QIODevice
{
public:
    CheckedReplay(QIODevice &file, SeenChunks seen) : file_(file), seen_(std::move(seen)) {}

    bool open() { return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    qint64 size() const override { return seen_.length; }
    // A changed chunk ends the bytes: Qt's reader would otherwise wait for more for ever.
    bool atEnd() const override { return changed_ || QIODevice::atEnd(); }
    // Whether a chunk Qt asked for was no longer as the look read it.
    bool changed() const { return changed_; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (changed_)
            return -1;
        const qint64 at = pos();
        if (at >= seen_.length)
            return 0;
        const qint64 index = at / kSeenChunk;
        if (index != chunkIndex_) {
            chunkIndex_ = -1;
            const qint64 start = index * kSeenChunk;
            chunk_.resize(std::min(kSeenChunk, seen_.length - start));
            if (!file_.seek(start) || file_.read(chunk_.data(), chunk_.size()) != chunk_.size()
                || QCryptographicHash::hash(chunk_, kSeenDigest) != seen_.digests.value(index)) {
                changed_ = true;
                chunk_.clear();
                return -1;
            }
            chunkIndex_ = index;
        }
        const qint64 offset = at - chunkIndex_ * kSeenChunk;
        const qint64 count = std::min(maxSize, qint64(chunk_.size()) - offset);
        std::memcpy(data, chunk_.constData() + offset, size_t(count));
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &file_;
    const SeenChunks seen_;
    QByteArray chunk_;
    qint64 chunkIndex_ = -1;
    bool changed_ = false;
};

bool isDrawingFormat(const QByteArray &format)
{
    return format.startsWith("svg");
}

// The format of the reader that claims the content of `device`, from its first bytes; empty
// when none does. The device is left where it was.
QByteArray claimedFormat(QIODevice &device)
{
    return QImageReader(&device).format().toLower();
}

bool drawingNamesNoFile(QIODevice &device, int depth);

// The payloads a "data:" URL may stand for: as Qt's SVG reader takes it (base64 after the last
// "base64,") and as the URL reads, when that differs.
QList<QByteArray> dataUrlPayloads(QStringView url)
{
    QList<QByteArray> payloads;
    const qsizetype mark = url.lastIndexOf(u"base64,");
    if (mark >= 0)
        payloads.append(QByteArray::fromBase64Encoding(url.mid(mark + 7).toLatin1()).decoded); // in place
    const qsizetype comma = url.indexOf(u',');
    if (comma < 0)
        return payloads;
    const QStringView body = url.mid(comma + 1);
    const bool base64 = url.left(comma).endsWith(u";base64", Qt::CaseInsensitive);
    // The usual URL: both read the same bytes.
    if (base64 && mark + 7 == comma + 1 && !body.contains(u'%'))
        return payloads;
    QByteArray payload = QByteArray::fromPercentEncoding(body.toUtf8());
    if (base64)
        payload = QByteArray::fromBase64(payload);
    if (!payloads.contains(payload))
        payloads.append(payload);
    return payloads;
}

// Qt decodes a drawing's "data:" pictures itself, a drawing among them with its own links.
bool payloadNamesNoFile(const QByteArray &payload, int depth)
{
    QBuffer buffer;
    buffer.setData(payload);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    const QByteArray format = claimedFormat(buffer);
    if (!isDrawingFormat(format))
        return true;
    return format == "svg" && depth > 0 && drawingNamesNoFile(buffer, depth - 1);
}

// A link Qt's SVG reader could follow: "href" with any prefix or none, in any case (Qt 6.4
// follows only "xlink:href" of a picture, but the rule does not hang on that).
bool isLink(QStringView name)
{
    return name.compare(u"href", Qt::CaseInsensitive) == 0 || name.endsWith(u":href", Qt::CaseInsensitive);
}

bool linkNamesNoFile(QStringView value, bool picture, int depth)
{
    if (value.startsWith(u"data:")) {
        const QList<QByteArray> payloads = dataUrlPayloads(value);
        return std::all_of(payloads.cbegin(), payloads.cend(),
                           [depth](const QByteArray &payload) { return payloadNamesNoFile(payload, depth); });
    }
    // A picture's "#…" is a file name to Qt.
    return value.startsWith(u'#') && !picture;
}

// Looks through the drawing on `device`, from where it stands, as Qt's SVG reader reads it:
// the same tokens, entities expanded the same way, read as a stream that stops at the first
// fault (gigabytes of zeros after a drawing's start are not read) and, as Qt's reader does, at
// the first end of an element named "svg".
bool drawingNamesNoFile(QIODevice &device, int depth)
{
    if (device.peek(2) == "\x1f\x8b")
        return false; // compressed
    QXmlStreamReader xml(&device);
    xml.setNamespaceProcessing(false);
    int open = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::ProcessingInstruction:
            // Qt reads the style sheet file such an instruction names.
            if (xml.processingInstructionTarget().compare(u"xml-stylesheet", Qt::CaseInsensitive) == 0)
                return false;
            break;
        case QXmlStreamReader::StartElement: {
            if (++open > kDeepestElements)
                return false;
            QStringView element = xml.qualifiedName();
            element = element.mid(element.lastIndexOf(u':') + 1);
            // A hyperlink is followed by no reader, only by whoever clicks it.
            if (element == u"a")
                break;
            const bool picture = element.compare(u"image", Qt::CaseInsensitive) == 0;
            const QXmlStreamAttributes attributes = xml.attributes();
            for (const QXmlStreamAttribute &attribute : attributes) {
                if (isLink(attribute.qualifiedName()) && !linkNamesNoFile(attribute.value(), picture, depth))
                    return false;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // Qt's reader reads no further (by the name without its prefix, as written).
            if (xml.name() == u"svg")
                return true;
            --open;
            break;
        default:
            break;
        }
    }
    return !xml.hasError();
}

// The drawing on `device` (random access), when it names no file: looked through as a stream,
// then read by Qt from the same device, only as far as the look read and only as it read it.
QImage drawingOf(QIODevice &device, const QSize &fitIn, Qt::AspectRatioMode mode)
{
    if (!device.seek(0))
        return QImage();
    LookRecorder look(device);
    if (!look.open(QIODevice::ReadOnly) || !drawingNamesNoFile(look, kNestedDrawings))
        return QImage();
    if (drawingLookedThroughHook())
        drawingLookedThroughHook()();
    CheckedReplay replay(device, look.seen());
    if (!replay.open())
        return QImage();
    QImageReader reader(&replay, "svg");
    reader.setAutoDetectImageFormat(false);
    if (fitIn.isValid()) {
        const QSize own = reader.size();
        if (mode == Qt::IgnoreAspectRatio)
            reader.setScaledSize(fitIn);
        else if (!own.isEmpty())
            reader.setScaledSize(own.scaled(fitIn, mode));
    }
    const QImage drawing = reader.read();
    return replay.changed() ? QImage() : drawing;
}

// The picture on `device` (random access, at its start): the reader that claims the content,
// else the one of `suffix`; a drawing only once looked through.
QImage readPicture(QIODevice &device, const QByteArray &suffix, const QSize &fitIn)
{
    QImageReader byContent(&device);
    QByteArray format = byContent.format().toLower();
    if (!format.isEmpty() && !isDrawingFormat(format))
        return byContent.read();
    // Only content no reader claims is tried by its suffix: a picture cut short is not decoded
    // twice.
    if (format.isEmpty())
        format = suffix.toLower();
    if (format.isEmpty())
        return QImage();
    if (isDrawingFormat(format))
        return format == "svg" ? drawingOf(device, fitIn, Qt::KeepAspectRatio) : QImage();
    if (!device.seek(0))
        return QImage();
    QImageReader bySuffix(&device, format);
    bySuffix.setAutoDetectImageFormat(false);
    return bySuffix.read();
}

} // namespace

void setDrawingLookedThroughHook(std::function<void()> hook)
{
    drawingLookedThroughHook() = std::move(hook);
}

QImage readImageFile(const QString &path, const QSize &fitIn)
{
    if (path.startsWith(QLatin1Char(':')))
        return QImage(path);
    QFile file;
    if (!openRegularFile(file, path))
        return QImage();
    return readPicture(file, QFileInfo(path).suffix().toLatin1(), fitIn);
}

QImage readDrawingFile(const QString &path, const QSize &size)
{
    QFile file;
    if (path.startsWith(QLatin1Char(':'))) {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            return QImage();
    } else if (!openRegularFile(file, path)) {
        return QImage();
    }
    const QByteArray format = claimedFormat(file);
    if (!format.isEmpty() && format != "svg")
        return QImage();
    return drawingOf(file, size, Qt::IgnoreAspectRatio);
}

QImage readImageData(const QByteArray &bytes, const QSize &fitIn)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    return readPicture(buffer, QByteArray(), fitIn);
}
