#pragma once

#include "model/pacing.h"

// While alive, the clock of paced requests (Pacing::clockMs) moves only by the pauses asked of
// it, at the tests' pause scale of 0 by the whole of each, and not with the time a busy machine
// takes to deliver a request: the fake server's stamps (FakeHttpRequest::clockMs) then show
// exactly the spacing the code kept. Never with the real pause scale: nothing would move it.
class StillPaceClock
{
public:
    StillPaceClock() { Pacing::setClockStill(true); }
    ~StillPaceClock() { Pacing::setClockStill(false); }
    StillPaceClock(const StillPaceClock &) = delete;
    StillPaceClock &operator=(const StillPaceClock &) = delete;
};
