#include "benchregistry.h"

#include "model/regularfile.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <vector>

// Pictures named by a project, read by readImageFile against Qt's own read of the same file by
// name (one decode, the format from the suffix): a PNG cut short, which no reader decodes, the
// whole PNG, a drawing (SVG) of many paths and one holding the PNG in a "data:" URL, whose links
// are looked through before Qt draws them, a large drawing that is cheap to draw (a red square and
// a long description, as embedded metadata makes them), a drawing of deeply nested groups, and a
// drawing's start followed by gigabytes of zeros (a sparse file, a few KB on disk), which no
// reader takes.

namespace {

// Random pixels do not compress: a PNG of about `megabytes` MB.
QByteArray largePng(int megabytes)
{
    const int side = int(std::sqrt(megabytes * 1024.0 * 1024.0 / 4.0));
    QImage image(side, side, QImage::Format_ARGB32);
    QRandomGenerator rng(23);
    for (int row = 0; row < side; ++row) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(row));
        for (int col = 0; col < side; ++col)
            line[col] = rng.generate();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(1);
    writer.write(image);
    return bytes;
}

QByteArray manyPaths(int paths)
{
    QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                   "width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">\n");
    QRandomGenerator rng(29);
    for (int i = 0; i < paths; ++i) {
        svg += QStringLiteral("<path id=\"p%1\" fill=\"#%2\" d=\"M%3 %4 L%5 %6 L%7 %8 Z\"/>\n")
                   .arg(i)
                   .arg(rng.bounded(0x1000000), 6, 16, QLatin1Char('0'))
                   .arg(rng.bounded(512))
                   .arg(rng.bounded(512))
                   .arg(rng.bounded(512))
                   .arg(rng.bounded(512))
                   .arg(rng.bounded(512))
                   .arg(rng.bounded(512))
                   .toUtf8();
        if (i % 100 == 0)
            svg += QStringLiteral("<use xlink:href=\"#p%1\" x=\"3\"/>\n").arg(i).toUtf8();
    }
    svg += "</svg>\n";
    return svg;
}

QByteArray longDescription(int megabytes)
{
    QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"12\">"
                   "<rect width=\"16\" height=\"12\" fill=\"#ff0000\"/><desc>");
    const QByteArray line = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.\n";
    const qint64 length = qint64(megabytes) << 20;
    svg.reserve(length + 100);
    while (svg.size() < length)
        svg += line;
    svg += "</desc></svg>";
    return svg;
}

QByteArray nestedGroups(int depth)
{
    QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"12\">");
    svg.reserve(svg.size() + depth * 7 + 100);
    for (int i = 0; i < depth; ++i)
        svg += "<g>";
    svg += "<rect width=\"16\" height=\"12\" fill=\"#ff0000\"/>";
    for (int i = 0; i < depth; ++i)
        svg += "</g>";
    svg += "</svg>";
    return svg;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void compare(const char *what, const QString &path, int rounds)
{
    std::vector<double> bare;
    std::vector<double> read;
    int shown = 0; // results used, so no read is left out
    for (int i = 0; i < rounds; ++i) {
        bare.push_back(kalviobench::timeMs([&] { shown += QImageReader(path).read().isNull() ? 0 : 1; }));
        read.push_back(kalviobench::timeMs([&] { shown += readImageFile(path).isNull() ? 0 : 1; }));
    }
    const double bareMs = kalviobench::median(bare);
    const double readMs = kalviobench::median(read);
    std::printf("%-34s Qt by name %8.1f ms   readImageFile %8.1f ms   ratio %5.2f   (%d read)\n", what, bareMs,
                readMs, readMs / bareMs, shown);
    std::fflush(stdout);
}

} // namespace

static void benchImages(const QStringList &args)
{
    const int megabytes = qMax(1, args.value(0, QStringLiteral("48")).toInt());
    const int rounds = qMax(1, args.value(1, QStringLiteral("5")).toInt());
    const int paths = qMax(1, args.value(2, QStringLiteral("2000")).toInt());
    const int depth = qMax(1, args.value(3, QStringLiteral("1000000")).toInt());
    const qint64 gigabytes = qMax(1, args.value(4, QStringLiteral("1")).toInt());
    const int textMegabytes = qMax(1, args.value(5, QStringLiteral("200")).toInt());
    QTemporaryDir dir;
    if (!dir.isValid())
        return;
    const QByteArray png = largePng(megabytes);
    const QString cut = dir.filePath(QStringLiteral("cut.png"));
    const QString whole = dir.filePath(QStringLiteral("whole.png"));
    const QString drawing = dir.filePath(QStringLiteral("drawing.svg"));
    const QString holding = dir.filePath(QStringLiteral("holding.svg"));
    const QString described = dir.filePath(QStringLiteral("described.svg"));
    const QString nested = dir.filePath(QStringLiteral("nested.svg"));
    const QString sparse = dir.filePath(QStringLiteral("sparse.svg"));
    const QByteArray held = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                            "width=\"512\" height=\"512\"><image width=\"512\" height=\"512\" "
                            "xlink:href=\"data:image/png;base64,"
                            + png.toBase64() + "\"/></svg>";
    if (!writeFile(cut, png.left(png.size() / 2)) || !writeFile(whole, png) || !writeFile(drawing, manyPaths(paths))
        || !writeFile(holding, held) || !writeFile(nested, nestedGroups(depth))
        || !writeFile(described, longDescription(textMegabytes)))
        return;
    {
        QFile file(sparse);
        const QByteArray start = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"12\">"
                                 "<rect width=\"16\" height=\"12\" fill=\"#ff0000\"/>";
        // Zeros a resize adds take no room on disk.
        if (!file.open(QIODevice::WriteOnly) || file.write(start) != start.size()
            || !file.resize(gigabytes << 30))
            return;
    }
    std::printf("pictures read, median of %d rounds: PNG of %.1f MB, SVG of %d paths (%.1f MB)\n", rounds,
                png.size() / 1048576.0, paths, QFile(drawing).size() / 1048576.0);
    compare("PNG cut short (no reader decodes)", cut, rounds);
    compare("whole PNG", whole, rounds);
    compare("SVG", drawing, rounds);
    compare("SVG holding that PNG (data: URL)", holding, rounds);
    std::printf("SVG of a square and %d MB of description\n", textMegabytes);
    compare("SVG of a long description", described, rounds);
    std::printf("SVG of %d nested groups (%.1f MB), SVG start then zeros up to %lld GB (sparse)\n", depth,
                QFile(nested).size() / 1048576.0, gigabytes);
    compare("SVG of nested groups", nested, rounds);
    compare("SVG start then zeros (sparse)", sparse, rounds);
}

KALVIO_BENCH_CASE(images,
                  "[megabytes=48] [rounds=5] [svg paths=2000] [nested groups=1000000] [sparse gigabytes=1] "
                  "[description megabytes=200]",
                  benchImages)
