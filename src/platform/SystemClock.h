#pragma once

#include <chrono>

namespace zelmora {

// Moves the system's wall clock by `offset`: 0, or the errno of the failing
// clock_settime (EPERM without the right to set the time). Only the clock
// synchronisation calls it; tests hand that thread a stand-in instead.
int StepSystemClock(std::chrono::nanoseconds offset);

} // namespace zelmora
