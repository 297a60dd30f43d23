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
class MediaTimer {
public:
    using TickHandler = std::function<void()>;

    MediaTimer(int64_t periodMicroseconds, TickHandler onTick);
    ~MediaTimer();
    MediaTimer(const MediaTimer&) = delete;
    MediaTimer& operator=(const MediaTimer&) = delete;

    void Start();
    // Returns within one period: the thread notices the request at its next
    // deadline and is joined. Safe to call more than once.
    void Stop();
    bool IsRunning() const;

    // The deadline that follows `previousDue`: one period later, or, when the
    // thread has already passed that one, the first deadline of the same grid
    // after `now`. Missed ticks are dropped rather than fired in a burst.
    static int64_t NextDue(int64_t previousDue, int64_t now, int64_t period);

private:
    void Run();

    const int64_t m_period;
    const TickHandler m_onTick;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace zelmora
