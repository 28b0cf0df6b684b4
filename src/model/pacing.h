#pragma once

#include <QtGlobal>

#include <functional>

class QEventLoop;
class QRandomGenerator;

// The paced pauses of the components: every pause of a run goes through waitWithEvents (or
// sleepJitter, its blocking form; a fixed pause is a jitter of 0) and their one process-wide
// scale factor, so tests run without waiting and can check what was asked. Widget-free, so every test executable can switch it off.
// ComponentUtils offers the same names.
namespace Pacing {

// Blocks the calling (GUI) thread for `baseMs` plus a uniform offset within ±`jitterMs`
// (see jitteredPauseMs), times the pause scale; no events are processed meanwhile.
void sleepJitter(int baseMs, int jitterMs);
// The same pause (scaled, recorded, jittered) spent in a local event loop quit by a
// single-shot timer instead of blocking: the windows keep painting and a Cancel click is
// delivered meanwhile. `arm`, when set, gets the loop before it runs, to connect whatever
// must end the pause early (a Cancel, a closing window) to QEventLoop::quit. The pause of
// every component run on the GUI thread.
void waitWithEvents(int baseMs, int jitterMs = 0, const std::function<void(QEventLoop &loop)> &arm = {});

// The clock that paced requests read, in milliseconds from an arbitrary start: real time, plus
// the part of every pause of sleepJitter and waitWithEvents that the scale skipped. At scale 0 a
// pause of 60 s moves it 60 s on at once, so whatever keeps a pace sees each pause it asked for
// as kept, and a test can tell when a request left by this clock.
qint64 clockMs();
// While `still`, the real time of clockMs stands still and only the pauses move it on: how a test
// at scale 0 sees the spacing its code kept, whatever time a busy machine takes meanwhile. The
// clock never goes back: real time resumes from where it stood.
void setClockStill(bool still);

// Process-wide factor applied to every pause of sleepJitter and waitWithEvents: 1 by default, 0 in tests (no
// pause at all). Negative factors count as 0.
void setPauseScale(double factor);
double pauseScale();
// Receives every pause asked of sleepJitter or waitWithEvents with its arguments as asked, before scaling; an empty
// function removes the recorder.
using PauseRecorder = std::function<void(int baseMs, int jitterMs)>;
void setPauseRecorder(PauseRecorder recorder);
// The pause of sleepJitter: 0 when `baseMs` < 1; `baseMs` when `jitterMs` <= 0; otherwise
// `baseMs` plus an offset drawn from `generator` (the process-wide one when null) uniformly in
// [-jitterMs, +jitterMs], never below 0.
int jitteredPauseMs(int baseMs, int jitterMs, QRandomGenerator *generator = nullptr);

} // namespace Pacing
