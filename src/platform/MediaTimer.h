#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace zelmora {

// A periodic thread that runs a callback on absolute deadlines of the
// monotonic clock (clock_nanosleep with TIMER_ABSTIME), so that the ticks do
// not drift however long each callback takes. The console's 2 ms media timer
// signals the wave players' pacing events with it.
//
// The callback returns how many microseconds from now it wants its next
// tick; the timer then also ticks at that moment, besides its grid of one
// period. So a player is woken when its packet is due instead of at the next
// grid tick, which would make it half a period late on average.
class MediaTimer {
public:
    using TickHandler = std::function<int64_t()>;
    // The callback's answer when only the grid's next tick is wanted.
    static constexpr int64_t NoEarlierTick = INT64_MAX;

    MediaTimer(int64_t periodMicroseconds, TickHandler onTick);
    ~MediaTimer();
    MediaTimer(const MediaTimer&) = delete;
    MediaTimer& operator=(const MediaTimer&) = delete;

    // The thread runs at real-time priority when the system grants it, above
    // the players it wakes, so that it wakes them on time while others send.
    void Start();
    // Returns within one period: the thread notices the request at its next
    // deadline and is joined. Safe to call more than once.
    void Stop();
    bool IsRunning() const;

    // The deadline that follows `previousDue`: one period later, or, when the
    // thread has already passed that one, the first deadline of the same grid
    // after `now`. Missed ticks are dropped rather than fired in a burst.
    static int64_t NextDue(int64_t previousDue, int64_t now, int64_t period);
    // When to tick next: at the grid's deadline, or earlier when the
    // callback asked for a tick `wanted` microseconds after `now`.
    static int64_t NextWake(int64_t gridDue, int64_t now, int64_t wanted);

private:
    void Run();

    const int64_t m_period;
    const TickHandler m_onTick;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace zelmora
