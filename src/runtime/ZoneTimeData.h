#pragma once

#include <atomic>
#include <cstdint>

namespace zelmora {

// The engine's one clock: milliseconds since construction, from the monotonic
// clock, so moving the wall clock (SNTP) never moves it. One thread
// (HZoneTimer) refreshes it; every thread reads it without a lock.
class ZoneTimeData {
public:
    ZoneTimeData();
    ZoneTimeData(const ZoneTimeData&) = delete;
    ZoneTimeData& operator=(const ZoneTimeData&) = delete;

    void Refresh();
    // Half away from zero: 1234.5 -> 1235, -1.5 -> -2.
    static int64_t Round(double x);

    int64_t GetMilliseconds() const { return ElapsedMs; }
    // Whole seconds, truncated: 1999 ms is 1 s.
    int64_t GetSeconds() const { return ElapsedMs / 1000; }

    // Sets the clock directly, so that tests of whatever reads it never wait.
    void SetElapsedMs(int64_t elapsedMs) { ElapsedMs = elapsedMs; }

private:
    std::atomic<int64_t> ElapsedMs{0};
    const double TicksPerMs;
    const int64_t StartCount;
};

} // namespace zelmora
