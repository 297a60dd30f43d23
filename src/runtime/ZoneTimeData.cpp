/*
 * Turns the microsecond monotonic counter into whole elapsed milliseconds. The constructor fixes
 * the start count, and Refresh rounds the counter's advance into ElapsedMs.
 */
#include "runtime/ZoneTimeData.h"

#include "platform/TickCount.h"

namespace zelmora {
namespace {

// The counter ticks in microseconds.
constexpr double CounterFrequency = 1000000.0;

} // namespace

ZoneTimeData::ZoneTimeData() : TicksPerMs(CounterFrequency * 0.001), StartCount(MonotonicMicroseconds()) {}

void ZoneTimeData::Refresh()
{
    const double elapsed = static_cast<double>(MonotonicMicroseconds() - StartCount) / TicksPerMs;
    // With 1000 ticks per millisecond, an advance of 1234567 µs gives 1234.567, which rounds to
    // 1235.
    ElapsedMs = Round(elapsed);
}

int64_t ZoneTimeData::Round(double x)
{
    return static_cast<int64_t>(x >= 0 ? x + 0.5 : x - 0.5);
}

} // namespace zelmora
