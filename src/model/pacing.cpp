#include "pacing.h"

#include <QEventLoop>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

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

namespace {

// The recorded, scaled pause of one call, in milliseconds.
int scaledPauseMs(int baseMs, int jitterMs)
{
    if (pauseRecorder())
        pauseRecorder()(baseMs, jitterMs);
    const double scaled = jitteredPauseMs(baseMs, jitterMs) * pauseFactor();
    return int(qMin(scaled, double(std::numeric_limits<int>::max())));
}

} // namespace

void sleepJitter(int baseMs, int jitterMs)
{
    const int pause = scaledPauseMs(baseMs, jitterMs);
    if (pause > 0)
        QThread::msleep(static_cast<unsigned long>(pause));
}

void waitWithEvents(int baseMs, int jitterMs, const std::function<void(QEventLoop &loop)> &arm)
{
    const int pause = scaledPauseMs(baseMs, jitterMs);
    if (pause <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(pause, &loop, &QEventLoop::quit);
    if (arm)
        arm(loop);
    loop.exec(QEventLoop::AllEvents);
}

} // namespace Pacing
