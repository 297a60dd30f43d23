#include "ReportCapture.h"
#include "runtime/CommonTimerA.h"
#include "runtime/HCallDetector.h"
#include "runtime/HZoneTimer.h"
#include "runtime/SipTimer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace zelmora;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using Delivery = std::pair<int32_t, std::string>;

// Collects deliveries; callable from the timer's thread.
class Recorder {
public:
    TOnTimeEvent Callback()
    {
        return [this](int32_t index, const std::string& key) {
            if (key == "throws")
                throw std::runtime_error("callback failed");
            std::lock_guard guard(m_lock);
            m_deliveries.emplace_back(index, key);
            m_changed.notify_all();
        };
    }
    // The deliveries since the last call.
    std::vector<Delivery> Take()
    {
        std::lock_guard guard(m_lock);
        return std::exchange(m_deliveries, {});
    }
    bool WaitFor(size_t count, std::chrono::seconds limit)
    {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, limit, [&] { return m_deliveries.size() >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Delivery> m_deliveries;
};

class TimerTest : public testing::Test {
protected:
    TimerTest()
    {
        errorInfo.SetSendToDebugOutput(true);
        reporter.SetInfo(&errorInfo);
    }

    // Sets the clock and runs one scan pass.
    std::vector<Delivery> ScanAt(KeyedTimer& timer, int64_t ms)
    {
        clock.SetElapsedMs(ms);
        timer.ScanOnce();
        return recorder.Take();
    }

    ReportCapture capture;
    ZoneTimeData clock;
    ReportErrorInfo errorInfo;
    ReportErrorThread reporter;
    Recorder recorder;
    SipTimer sip{100, clock, &reporter, recorder.Callback()};
    CommonTimerA common{100, clock, &reporter, recorder.Callback()};
};

} // namespace

TEST_F(TimerTest, AddingTheSameEntryAgainReArmsIt)
{
    const auto check = [this](auto& timer) {
        clock.SetElapsedMs(0);
        timer.AddTimer(1, "k", 100);
        clock.SetElapsedMs(50);
        timer.AddTimer(1, "k", 450);
        timer.AddTimer(2, "k", 450); // another owner's entry
        EXPECT_THAT(ScanAt(timer, 499), IsEmpty());
        EXPECT_THAT(ScanAt(timer, 500), ElementsAre(Delivery{1, "k"}, Delivery{2, "k"}));
        EXPECT_THAT(ScanAt(timer, 10000), IsEmpty());
    };
    check(sip);
    check(common);
}

TEST_F(TimerTest, EmptyKeyRulesDifferBetweenTheClasses)
{
    // SipTimer: an empty key always adds and never deletes.
    sip.AddTimer(1, "", 10);
    sip.AddTimer(1, "", 20);
    sip.DelTimer(1, "");
    EXPECT_THAT(ScanAt(sip, 20), ElementsAre(Delivery{1, ""}, Delivery{1, ""}));

    // CommonTimerA: an empty key is a key like any other.
    clock.SetElapsedMs(0);
    common.AddTimer(1, "", 10);
    common.AddTimer(1, "", 20);
    EXPECT_THAT(ScanAt(common, 20), ElementsAre(Delivery{1, ""}));
    clock.SetElapsedMs(0);
    common.AddTimer(2, "", 10);
    common.AddTimer(1, "", 10);
    common.DelTimer(1, "");
    EXPECT_THAT(ScanAt(common, 10), ElementsAre(Delivery{2, ""}));
}

TEST_F(TimerTest, DeletingRemovesOnlyTheMatchingEntry)
{
    sip.AddTimer(1, "a", 0);
    sip.AddTimer(1, "b", 0);
    sip.AddTimer(2, "a", 0);
    sip.DelTimer(9, "x"); // takes every entry and appends it again: the order stays
    sip.DelTimer(1, "b"); // (1, "a") was passed over and moved behind (2, "a")
    EXPECT_THAT(ScanAt(sip, 0), ElementsAre(Delivery{2, "a"}, Delivery{1, "a"}));
}

TEST_F(TimerTest, ScanFollowsTheListOrder)
{
    // Re-arming moves the entry to the tail.
    sip.AddTimer(1, "a", 10);
    sip.AddTimer(1, "b", 10);
    sip.AddTimer(1, "c", 10);
    sip.AddTimer(1, "a", 10);
    EXPECT_THAT(ScanAt(sip, 10), ElementsAre(Delivery{1, "b"}, Delivery{1, "c"}, Delivery{1, "a"}));

    // Entries not yet due keep their order behind the ones taken.
    clock.SetElapsedMs(0);
    sip.AddTimer(1, "A", 0);
    sip.AddTimer(1, "B", 50);
    sip.AddTimer(1, "C", 60);
    EXPECT_THAT(ScanAt(sip, 0), ElementsAre(Delivery{1, "A"}));
    EXPECT_THAT(ScanAt(sip, 100), ElementsAre(Delivery{1, "B"}, Delivery{1, "C"}));
}

// A broadcast arms one entry per station leg at once: all of them fall due
// in the same pass, not one interval later for every few.
TEST_F(TimerTest, EveryDueEntryGoesInOnePass)
{
    constexpr int kLegs = 200;
    for (int leg = 0; leg < kLegs; ++leg) {
        sip.AddTimer(leg, "leg", 20);
        sip.AddTimer(leg, "later", 40);
    }
    EXPECT_EQ(ScanAt(sip, 20).size(), static_cast<size_t>(kLegs));
    EXPECT_EQ(ScanAt(sip, 40).size(), static_cast<size_t>(kLegs));
    EXPECT_THAT(ScanAt(sip, 1000), IsEmpty());
}

TEST_F(TimerTest, ThrowingCallbackIsReportedAndTheScanGoesOn)
{
    sip.AddTimer(3, "throws", 0);
    sip.AddTimer(4, "next", 0);
    sip.AddTimer(5, "later", 500);
    EXPECT_THAT(ScanAt(sip, 0), ElementsAre(Delivery{4, "next"}));
    EXPECT_THAT(capture.Debug(), ElementsAre(testing::EndsWith(" fn:SipTimer::Execute LN:72 callback failed")));
    // The failed entry is gone, not re-queued.
    EXPECT_THAT(ScanAt(sip, 1000), ElementsAre(Delivery{5, "later"}));
    EXPECT_EQ(capture.Debug().size(), 1u);

    common.AddTimer(3, "throws", 0);
    ScanAt(common, 1000);
    EXPECT_THAT(capture.Debug().back(), testing::EndsWith(" fn:CommonTimerA::Execute LN:72 callback failed"));
}

// Calling the empty callback would throw and be reported.
TEST_F(TimerTest, UnassignedCallbackIsNeverCalled)
{
    SipTimer silent(100, clock, &reporter, {});
    silent.AddTimer(1, "k", 0);
    silent.ScanOnce();
    EXPECT_TRUE(capture.Debug().empty());
}

// The one real-time test of the keyed timers: the thread delivers on its own,
// a callback may re-enter the timer (it runs outside the list lock), owners
// add and delete concurrently, and Stop wakes a long wait at once.
TEST_F(TimerTest, ThreadDeliversAndStopsAtOnce)
{
    HZoneTimer clockThread(clock, &reporter);
    clockThread.Start();
    Recorder delivered;
    SipTimer* self = nullptr;
    SipTimer timer(20, clock, &reporter, [&](int32_t index, const std::string& key) {
        if (key == "first")
            self->AddTimer(index, "second", 30);
        delivered.Callback()(index, key);
    });
    self = &timer;
    timer.Start();
    timer.AddTimer(3, "first", 30);
    std::thread owner([&] {
        for (int i = 0; i < 500; ++i) {
            timer.AddTimer(4, std::to_string(i), 100000);
            timer.DelTimer(4, std::to_string(i));
        }
    });
    owner.join();
    ASSERT_TRUE(delivered.WaitFor(2, std::chrono::seconds(10)));
    EXPECT_THAT(delivered.Take(), ElementsAre(Delivery{3, "first"}, Delivery{3, "second"}));
    timer.Stop();
    clockThread.Stop();

    // Added and deleted after the stop: nothing happens.
    timer.AddTimer(5, "late", 0);
    timer.DelTimer(5, "late");
    timer.ScanOnce();
    EXPECT_THAT(delivered.Take(), IsEmpty());

    CommonTimerA slow(60000, clock, &reporter, {});
    slow.Start();
    const auto stopping = std::chrono::steady_clock::now();
    slow.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(5));
    EXPECT_THAT(capture.Debug(), testing::Contains(testing::MatchesRegex("CommonTimerA Thread ID:[0-9A-F]+")));
}

TEST(HCallDetector, CallsOnEveryPeriodAndOutlivesAThrow)
{
    ReportCapture capture;
    ReportErrorInfo errorInfo;
    errorInfo.SetSendToDebugOutput(true);
    ReportErrorThread reporter;
    reporter.SetInfo(&errorInfo);

    std::mutex lock;
    std::condition_variable changed;
    int calls = 0;
    HCallDetector detector(
        [&] {
            std::lock_guard guard(lock);
            ++calls;
            changed.notify_all();
            if (calls == 1)
                throw std::runtime_error("check failed");
        },
        &reporter, 5);
    detector.Start();
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return calls >= 3; }));
    }
    detector.Stop();
    EXPECT_THAT(capture.Debug(), testing::Contains(testing::EndsWith(" fn:HCallDetector::Execute LN:49 check failed")));
}
