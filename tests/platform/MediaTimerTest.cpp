#include "platform/MediaTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace zelmora;

TEST(MediaTimer, NextDueKeepsTheGridAndDropsMissedTicks)
{
    const struct {
        int64_t previousDue, now, expected;
    } cases[] = {
        {1000, 1500, 3000},  // on time: one period on
        {1000, 2999, 3000},  // late within the period: still the next tick
        {1000, 3000, 5000},  // exactly one tick missed: it is dropped
        {1000, 10'500, 11'000}, // several missed: back on the same grid
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaTimer::NextDue(c.previousDue, c.now, 2000), c.expected) << c.now;
}

TEST(MediaTimer, NextWakeIsTheGridOrTheEarlierTickAsked)
{
    const struct {
        int64_t gridDue, now, wanted, expected;
    } cases[] = {
        {3000, 1500, MediaTimer::NoEarlierTick, 3000}, // only the grid
        {3000, 1500, 1500, 3000},                      // asked for the grid's own tick
        {3000, 1500, 2000, 3000},                      // asked for later than the grid
        {3000, 1500, 700, 2200},                       // a packet due before the grid tick
        {3000, 1500, 0, 1500},                         // due now
        {3000, 1500, -40, 1500},                       // overdue: at once, never in the past
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaTimer::NextWake(c.gridDue, c.now, c.wanted), c.expected) << c.wanted;
}

// The one real-time check: ticks come on the 2 ms grid, never more often
// (however late a tick is, the missed ones are not fired in a burst), about
// as often on an unloaded machine, and Stop() returns promptly.
TEST(MediaTimer, TicksOnTimeAndStops)
{
    std::atomic<int> ticks{0};
    MediaTimer timer(2000, [&] {
        ++ticks;
        return MediaTimer::NoEarlierTick;
    });
    const auto started = std::chrono::steady_clock::now();
    timer.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto stopping = std::chrono::steady_clock::now();
    timer.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(500));
    EXPECT_FALSE(timer.IsRunning());
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(stopping - started).count();
    EXPECT_GE(ticks.load(), 20);
    EXPECT_LE(ticks.load(), elapsed / 2000 + 2);
}
