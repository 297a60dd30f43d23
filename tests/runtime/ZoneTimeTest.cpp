#include "ReportCapture.h"
#include "runtime/HZoneTimer.h"
#include "runtime/ZoneTimeData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace zelmora;

TEST(ZoneTimeData, RoundsHalfAwayFromZero)
{
    const std::pair<double, int64_t> cases[] = {
        {1234.5, 1235}, {1234.49, 1234}, {0.0, 0}, {0.49, 0}, {-1.5, -2}, {-1.49, -1}, {1e12 + 0.5, 1000000000001},
    };
    for (const auto& [x, rounded] : cases)
        EXPECT_EQ(ZoneTimeData::Round(x), rounded) << x;
}

TEST(ZoneTimeData, SecondsAreTruncatedMilliseconds)
{
    ZoneTimeData clock;
    EXPECT_EQ(clock.GetMilliseconds(), 0);
    EXPECT_EQ(clock.GetSeconds(), 0);
    const std::pair<int64_t, int64_t> cases[] = {{999, 0}, {1999, 1}, {2000, 2}, {3600000, 3600}};
    for (const auto& [ms, seconds] : cases) {
        clock.SetElapsedMs(ms);
        EXPECT_EQ(clock.GetMilliseconds(), ms);
        EXPECT_EQ(clock.GetSeconds(), seconds);
    }
}

// The one real-time test of the clock thread: it advances, never goes back,
// and stops at once.
TEST(HZoneTimer, AdvancesTheClockUntilStopped)
{
    ReportCapture capture;
    ZoneTimeData clock;
    HZoneTimer timer(clock, nullptr);
    const auto started = std::chrono::steady_clock::now();
    timer.Start();
    int64_t last = 0;
    while (clock.GetMilliseconds() < 50 && std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
        const int64_t now = clock.GetMilliseconds();
        EXPECT_GE(now, last);
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    timer.Stop();
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(clock.GetMilliseconds(), 50);
    EXPECT_LE(clock.GetMilliseconds(), elapsedMs + 1);

    const int64_t stopped = clock.GetMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(clock.GetMilliseconds(), stopped);
    ASSERT_FALSE(capture.Debug().empty());
    EXPECT_THAT(capture.Debug()[0], testing::MatchesRegex("HZoneTimer Thread ID:[0-9A-F]+"));
}
