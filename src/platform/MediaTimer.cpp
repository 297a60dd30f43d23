/*
 * Runs a callback on a thread that sleeps to absolute monotonic deadlines. Run keeps a grid
 * deadline, advanced by NextDue, and a wake time, picked by NextWake, so a slow callback neither
 * shifts the grid nor causes catch-up bursts.
 */
#include "platform/MediaTimer.h"

#include "platform/DebugTrace.h"
#include "platform/RealTimePriority.h"
#include "platform/TickCount.h"

#include <cerrno>
#include <exception>
#include <string>
#include <time.h>

namespace zelmora {

namespace {

// Sleeps until an absolute time of the same clock as MonotonicMicroseconds().
void SleepUntil(int64_t dueMicroseconds)
{
    timespec due{};
    due.tv_sec = static_cast<time_t>(dueMicroseconds / 1'000'000);
    due.tv_nsec = static_cast<long>(dueMicroseconds % 1'000'000) * 1000;
    // An interrupting signal only restarts the same absolute sleep, so the deadline does not move.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
}

} // namespace

MediaTimer::MediaTimer(int64_t periodMicroseconds, TickHandler onTick)
    : m_period(periodMicroseconds > 0 ? periodMicroseconds : 1), m_onTick(std::move(onTick))
{
}

MediaTimer::~MediaTimer()
{
    Stop();
}

void MediaTimer::Start()
{
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
}

void MediaTimer::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool MediaTimer::IsRunning() const
{
    return m_thread.joinable() && !m_stop;
}

int64_t MediaTimer::NextDue(int64_t previousDue, int64_t now, int64_t period)
{
    const int64_t next = previousDue + period;
    if (next > now)
        return next;
    // Example: previousDue 1000, period 2000, now 6500 gives (5500/2000+1)*2000 = 6000, so the
    // next deadline is 7000, the first grid point after now.
    return previousDue + ((now - previousDue) / period + 1) * period;
}

int64_t MediaTimer::NextWake(int64_t gridDue, int64_t now, int64_t wanted)
{
    // A wish at or past the grid deadline, NoEarlierTick included, keeps the grid deadline; a
    // negative wish means now.
    if (wanted >= gridDue - now)
        return gridDue;
    return now + (wanted > 0 ? wanted : 0);
}

void MediaTimer::Run()
{
    RequestRealTimePriority(RealTimeRank::Timer);
    int64_t gridDue = MonotonicMicroseconds() + m_period;
    int64_t wake = gridDue;
    while (!m_stop) {
        SleepUntil(wake);
        if (m_stop)
            break;
        // When there is no callback, or it throws, only the grid's tick is wanted.
        int64_t wanted = NoEarlierTick;
        try {
            if (m_onTick)
                wanted = m_onTick();
        } catch (const std::exception& error) {
            WriteDebugOutput(std::string("MediaTimer tick failed: ") + error.what());
        }
        const int64_t now = MonotonicMicroseconds();
        if (now >= gridDue)
            gridDue = NextDue(gridDue, now, m_period);
        wake = NextWake(gridDue, now, wanted);
    }
}

} // namespace zelmora
