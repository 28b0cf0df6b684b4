#include "regularfile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QList>
#include <QXmlStreamReader>

#include <algorithm>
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

namespace {

// How many drawings deep a drawing's "data:" pictures may hold drawings.
constexpr int kNestedDrawings = 3;

// Qt's SVG reader gives up on a drawing whose elements nest deeper than this; the look through
// stops there too, rather than read the rest of a drawing Qt will not draw.
constexpr int kDeepestElements = 2048;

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
// fault (gigabytes of zeros after a drawing's start are not read).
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
            --open;
            break;
        default:
            break;
        }
    }
    return !xml.hasError();
}

// The drawing on `device` (random access), when it names no file: looked through as a stream,
// then read by Qt from the same device.
QImage drawingOf(QIODevice &device, const QSize &fitIn, Qt::AspectRatioMode mode)
{
    if (!device.seek(0) || !drawingNamesNoFile(device, kNestedDrawings) || !device.seek(0))
        return QImage();
    QImageReader reader(&device, "svg");
    reader.setAutoDetectImageFormat(false);
    if (fitIn.isValid()) {
        const QSize own = reader.size();
        if (mode == Qt::IgnoreAspectRatio)
            reader.setScaledSize(fitIn);
        else if (!own.isEmpty())
            reader.setScaledSize(own.scaled(fitIn, mode));
    }
    return reader.read();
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
