#include "pacing.h"

#include <QRandomGenerator>
#include <QThread>

#include <limits>
#include <utility>

namespace Pacing {

int jitteredPauseMs(int baseMs, int jitterMs, QRandomGenerator *generator)
{
    if (baseMs < 1)
        return 0;
    if (jitterMs <= 0)
        return baseMs;
    QRandomGenerator *rng = generator ? generator : QRandomGenerator::global();
    // 2 * jitter + 1 values; fits in 32 unsigned bits for any positive int.
    const quint32 span = 2u * quint32(jitterMs) + 1u;
    const qint64 offset = qint64(rng->bounded(span)) - jitterMs;
    const qint64 pause = qint64(baseMs) + offset; // 64 bits: no overflow near INT_MAX
    return int(qBound(qint64(0), pause, qint64(std::numeric_limits<int>::max())));
}

namespace {

double &pauseFactor()
{
    static double factor = 1.0;
    return factor;
}

PauseRecorder &pauseRecorder()
{
    static PauseRecorder recorder;
    return recorder;
}

} // namespace

void setPauseScale(double factor)
{
    pauseFactor() = factor > 0.0 ? factor : 0.0;
}

double pauseScale()
{
    return pauseFactor();
}

void setPauseRecorder(PauseRecorder recorder)
{
    pauseRecorder() = std::move(recorder);
}

void sleepJitter(int baseMs, int jitterMs)
{
    if (pauseRecorder())
        pauseRecorder()(baseMs, jitterMs);
    const double scaled = jitteredPauseMs(baseMs, jitterMs) * pauseFactor();
    const auto pause = static_cast<unsigned long>(qMin(scaled, double(std::numeric_limits<int>::max())));
    if (pause > 0)
        QThread::msleep(pause);
}

} // namespace Pacing
