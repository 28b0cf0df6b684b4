#include "pacing.h"

#include <QElapsedTimer>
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

// What the scale took off the pauses so far.
qint64 &skippedMs()
{
    static qint64 skipped = 0;
    return skipped;
}

// Real time in milliseconds, less the spells it stood still.
struct RealClock
{
    QElapsedTimer timer;
    qint64 lostMs = 0;
    qint64 stillAtMs = -1; // at or above 0: standing still at this time

    RealClock() { timer.start(); }
    qint64 ms() const { return stillAtMs >= 0 ? stillAtMs : timer.elapsed() - lostMs; }
};

RealClock &realClock()
{
    static RealClock clock;
    return clock;
}

} // namespace

qint64 clockMs()
{
    return realClock().ms() + skippedMs();
}

void setClockStill(bool still)
{
    RealClock &clock = realClock();
    if (still && clock.stillAtMs < 0) {
        clock.stillAtMs = clock.ms();
    } else if (!still && clock.stillAtMs >= 0) {
        clock.lostMs = clock.timer.elapsed() - clock.stillAtMs;
        clock.stillAtMs = -1;
    }
}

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
    const int asked = jitteredPauseMs(baseMs, jitterMs);
    const int scaled = int(qMin(asked * pauseFactor(), double(std::numeric_limits<int>::max())));
    if (scaled < asked)
        skippedMs() += asked - scaled;
    return scaled;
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
    // Qt lets a coarse timer end up to 5 % early, and rounds one of 20 s or more to whole
    // seconds: a service's wait must never end before its time.
    QTimer::singleShot(pause, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    if (arm)
        arm(loop);
    loop.exec(QEventLoop::AllEvents);
}

} // namespace Pacing
