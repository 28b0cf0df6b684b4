#include "benchregistry.h"

#include "components/network/osmtiles.h"

#include <QColor>
#include <QImage>
#include <QRandomGenerator>

#include <cstdio>
#include <vector>

// The map filters on the largest mosaic (16 × 16 tiles, 4096 × 4096) against one bare pass over
// the scan lines that reads and writes every pixel.

namespace {

QImage makeMosaic(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator rng(19);
    for (int row = 0; row < side; ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int col = 0; col < side; ++col)
            line[col] = rng.generate() | 0xff000000u; // opaque, like tiles that arrived
    }
    return image;
}

// Reads and writes every pixel once: the floor any pixel filter stands on.
void barePass(QImage &image)
{
    for (int row = 0; row < image.height(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int col = 0; col < image.width(); ++col)
            line[col] = line[col] ^ 0x00010101u;
    }
}

} // namespace

static void benchMapFilters(const QStringList &args)
{
    const int side = args.value(0, QStringLiteral("4096")).toInt();
    const int rounds = qMax(1, args.value(1, QStringLiteral("5")).toInt());
    const QImage base = makeMosaic(side);
    std::vector<double> bare;
    std::vector<double> filtered;
    qint64 keep = 0; // results used, so no pass is optimised away
    for (int i = 0; i < rounds; ++i) {
        // Both sides start from an image shared with `base`: the first write detaches it.
        QImage copy = base;
        bare.push_back(kalviobench::timeMs([&] { barePass(copy); }));
        keep += copy.pixel(side / 2, side / 2);
        QImage out;
        filtered.push_back(kalviobench::timeMs(
            [&] { out = applyImageFilters(base, true, 0.35, QColor(QStringLiteral("#55aaff"))); }));
        keep += out.pixel(side / 2, side / 2);
    }
    const double bareMs = kalviobench::median(bare);
    const double filterMs = kalviobench::median(filtered);
    std::printf("map filters on %d x %d, median of %d rounds (check %lld)\n", side, side, rounds, keep);
    std::printf("bare pass %9.1f ms   desaturate + tint %9.1f ms   ratio %5.2f   (goal at most 3)\n", bareMs,
                filterMs, filterMs / bareMs);
    std::fflush(stdout);
}

KALVIO_BENCH_CASE(mapfilters, "[side=4096] [rounds=5]", benchMapFilters)
