/*
 * Tests the small platform helpers one by one: the auto-reset event, the LoopThread and
 * MediaThread lifecycles, the repeat limiter, clocks, program folder, host addresses, debug output
 * sink, date and day-count text, Base64, random bytes and the open-file check. The thread tests
 * drive LoopThread through small subclasses that count passes or run a test's action, and check
 * that Stop, Wake, pauses and self-deletion end promptly and join once. Tests that change the
 * environment (ZELMORA_HOME, TZ) or the debug sink set them back before they end.
 */
#include "platform/AutoResetEvent.h"
#include "platform/Base64.h"
#include "platform/DateTimeText.h"
#include "platform/DebugTrace.h"
#include "platform/HostAddresses.h"
#include "platform/LoopThread.h"
#include "platform/MediaThread.h"
#include "platform/OpenInThisProcess.h"
#include "platform/ProgramFolder.h"
#include "platform/RandomBytes.h"
#include "platform/RepeatLimiter.h"
#include "platform/TickCount.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace zelmora;
using namespace std::chrono;

TEST(AutoResetEvent, ReleasesOneWaitThenResets)
{
    AutoResetEvent event;
    // Wait(0) only polls: false before any Set, true once after it, then false because that wait
    // used up the Set.
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

namespace {

// Counts passes and caught exceptions; with throwFirst the first pass throws, and the other passes
// run without throwing.
class CountingThread : public LoopThread {
public:
    explicit CountingThread(int tickMs, bool throwFirst = false) : LoopThread(tickMs), m_throwFirst(throwFirst) {}
    ~CountingThread() override { Stop(); }
    std::atomic<int> passes{0};
    std::atomic<int> failures{0};

protected:
    void RunPass() override
    {
        // Post-increment counts the failing pass before the throw, and later passes count here
        // too, so the next line adds only when throwFirst is off.
        if (m_throwFirst && passes++ == 0)
            throw std::runtime_error("boom");
        if (!m_throwFirst)
            ++passes;
    }
    // The hook LoopThread calls when RunPass throws; one failure is expected, so the loop must go
    // on after it.
    void OnPassException(const std::exception&) override { ++failures; }

private:
    bool m_throwFirst;
};

} // namespace

TEST(LoopThread, StopWakesALongTickAtOnce)
{
    // A 60 s tick keeps the thread in its wait; Stop must cut that wait short, well within one
    // second.
    CountingThread thread(60'000);
    thread.Start();
    const auto begin = steady_clock::now();
    thread.Stop();
    EXPECT_LT(steady_clock::now() - begin, seconds(1));
    EXPECT_FALSE(thread.IsRunning());
    // The thread is already joined, so this Stop has nothing to join.
    thread.Stop(); // a second stop is harmless
}

TEST(LoopThread, WakeRunsAPassAndAnExceptionDoesNotEndTheLoop)
{
    CountingThread thread(60'000, true);
    thread.Start();
    // Wakes every 5 ms, up to about one second, until two passes have run: the first throws, the
    // second shows the loop survived it.
    for (int i = 0; i < 200 && thread.passes < 2; ++i) {
        thread.Wake();
        std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_GE(thread.passes, 2);
    EXPECT_EQ(thread.failures, 1);
}

namespace {

// A 1 ms tick that the thread turns off: it waits until woken.
class UntilWokenThread : public CountingThread {
public:
    UntilWokenThread() : CountingThread(1) {}

protected:
    // A negative wait replaces the 1 ms tick with a wait that only Wake or Stop ends.
    int NextWaitMs() const override { return -1; }
};

} // namespace

TEST(LoopThread, ANegativeWaitRunsPassesOnlyWhenWoken)
{
    UntilWokenThread thread;
    thread.Start();
    std::this_thread::sleep_for(milliseconds(100));
    // A 1 ms tick would have run many passes in 100 ms; zero also shows Start runs no pass by
    // itself.
    EXPECT_EQ(thread.passes, 0);
    thread.Wake();
    for (int i = 0; i < 200 && thread.passes == 0; ++i)
        std::this_thread::sleep_for(milliseconds(5));
    // The extra 50 ms shows one Wake gives one pass, not a return to ticking.
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(thread.passes, 1);
    const auto begin = steady_clock::now();
    thread.Stop();
    EXPECT_LT(steady_clock::now() - begin, seconds(1));
}

namespace {

// Runs a test's action on every pass.
class ActionThread : public LoopThread {
public:
    explicit ActionThread(std::function<void(ActionThread&)> action) : LoopThread(1), m_action(std::move(action)) {}
    ~ActionThread() override { Stop(); }
    using LoopThread::PauseUnlessStopped;

protected:
    void RunPass() override { m_action(*this); }

private:
    std::function<void(ActionThread&)> m_action;
};

} // namespace

TEST(LoopThread, StopAndDeleteFromItsOwnPass)
{
    // Stopped inside a pass: the owner's later delete joins it.
    std::promise<void> stopped;
    auto selfStopping = std::make_unique<ActionThread>([&](ActionThread& thread) {
        // The check keeps Stop and set_value to one call; a second set_value on the same promise
        // would throw.
        if (!thread.StopRequested()) {
            thread.Stop();
            stopped.set_value();
        }
    });
    selfStopping->Start();
    ASSERT_EQ(stopped.get_future().wait_for(seconds(10)), std::future_status::ready) << "the pass never ran";
    selfStopping.reset();

    // Deleted inside a pass: the loop ends without the object.
    std::promise<void> deleted;
    std::promise<void> started;
    std::shared_future<void> hasStarted = started.get_future().share();
    auto* selfDeleting = new ActionThread([&](ActionThread& thread) {
        hasStarted.wait(); // Start must have returned before the object may go
        std::promise<void>* done = &deleted; // this closure goes with the thread object
        // After this only the local pointer done is used, since the closure is gone with the
        // object.
        delete &thread;
        done->set_value();
    });
    selfDeleting->Start();
    started.set_value();
    // Nothing here joins or deletes selfDeleting; the pass has ended it.
    ASSERT_EQ(deleted.get_future().wait_for(seconds(10)), std::future_status::ready) << "the pass never ran";
}

TEST(LoopThread, StopEndsAPauseInsideAPass)
{
    std::promise<void> pausing;
    std::atomic<int> pauseResult{-1};
    ActionThread thread([&](ActionThread& self) {
        // Later passes, if any, return at once, so the promise is set only once.
        if (pauseResult != -1)
            return;
        pausing.set_value();
        // PauseUnlessStopped returns false when Stop ends the pause, which stores 0.
        pauseResult = self.PauseUnlessStopped(60'000) ? 1 : 0;
    });
    thread.Start();
    ASSERT_EQ(pausing.get_future().wait_for(seconds(10)), std::future_status::ready) << "the pass never ran";
    const auto begin = steady_clock::now();
    thread.Stop();
    // Far below the 60 s pause, so only Stop can have ended it.
    EXPECT_LT(steady_clock::now() - begin, seconds(5));
    EXPECT_EQ(pauseResult, 0);
}

TEST(LoopThread, ConcurrentStopsJoinOnce)
{
    // Fifty rounds give two Stops from different threads many chances to overlap; each must return
    // and leave the thread stopped.
    for (int round = 0; round < 50; ++round) {
        ActionThread thread([](ActionThread&) {});
        thread.Start();
        std::thread other([&] { thread.Stop(); });
        thread.Stop();
        other.join();
        EXPECT_FALSE(thread.IsRunning());
    }
}

TEST(MediaThread, JoinFromAnyThreadOnce)
{
    for (int round = 0; round < 50; ++round) {
        MediaThread thread;
        ASSERT_TRUE(thread.Start([] {}));
        // The second Join from another thread must return rather than join twice.
        std::thread other([&] { thread.Join(); });
        thread.Join();
        other.join();
    }
    // Joined from its own body: released, and the owner's join returns.
    std::promise<void> joined;
    MediaThread self;
    // Join from inside the thread's own body must return instead of waiting on itself, and the
    // owner's later Join still returns.
    ASSERT_TRUE(self.Start([&] {
        self.Join();
        joined.set_value();
    }));
    ASSERT_EQ(joined.get_future().wait_for(seconds(10)), std::future_status::ready);
    self.Join();
}

TEST(RepeatLimiter, WritesTheFirstThenOneAMinuteWithTheCount)
{
    int64_t now = 0;
    // The window is 60 000 in the units of the clock lambda, which reads now.
    RepeatLimiter limiter(60'000, [&] { return now; });
    EXPECT_EQ(limiter.Admit("dropped"), "dropped");
    // Calls at 1, 1001 up to 59001: 60 calls inside the window after the write at 0, each held
    // back and counted.
    for (now = 1; now < 60'000; now += 1000)
        EXPECT_EQ(limiter.Admit("dropped"), std::nullopt) << now;
    now = 60'000;
    // Exactly one window after the last write the text goes out with the 60 held back, and the
    // count starts again.
    EXPECT_EQ(limiter.Admit("dropped"), "dropped (60 more of this kind were not written.)");
    now = 60'001;
    // One unit later a new window has begun, so this call is held back and counted as 1.
    EXPECT_EQ(limiter.Admit("dropped"), std::nullopt);
    now = 500'000; // a quiet spell: the next one goes at once, with the one held back
    EXPECT_EQ(limiter.Admit("dropped"), "dropped (1 more of this kind were not written.)");
}

TEST(TickCount, IsMonotonic)
{
    const int64_t first = MonotonicMicroseconds();
    EXPECT_LE(first, MonotonicMicroseconds());
    // GetTickCount must be the same monotonic clock in milliseconds, cut to 32 bits, within one
    // second.
    EXPECT_NEAR(static_cast<double>(GetTickCount()), static_cast<double>(static_cast<uint32_t>(first / 1000)), 1000.0);
}

TEST(ProgramFolder, HonoursZelmoraHomeAndEndsInSlash)
{
    ::setenv("ZELMORA_HOME", "/tmp/zelmora-home", 1);
    // When set, ZELMORA_HOME is the folder, with a trailing slash added.
    EXPECT_EQ(GetProgramFolder(), "/tmp/zelmora-home/");
    ::unsetenv("ZELMORA_HOME");
    // Unset, the folder comes from elsewhere but still ends in a slash.
    const std::string folder = GetProgramFolder();
    EXPECT_EQ(folder.back(), '/');
    EXPECT_NE(folder, "/tmp/zelmora-home/");
}

// Loopback is one of the host's addresses (a stored 127.0.0.1 must stay
// valid), listed after every other so it is never the first choice.
TEST(HostAddresses, KeepsLoopbackAfterEveryOtherAddress)
{
    const auto addresses = GetHostIPv4Addresses();
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), "127.0.0.1"), addresses.end());
    bool loopbackSeen = false;
    for (const auto& address : addresses) {
        // rfind at position 0 only tests the 127. prefix, so any loopback address counts, not just
        // 127.0.0.1.
        const bool loopback = address.rfind("127.", 0) == 0;
        EXPECT_FALSE(loopbackSeen && !loopback) << address << " comes after a loopback address";
        loopbackSeen = loopbackSeen || loopback;
    }
}

TEST(DebugTrace, SinkCapturesTexts)
{
    std::string captured;
    // SetDebugOutputSink returns the sink it replaces; putting it back leaves later tests
    // unchanged.
    auto previous = SetDebugOutputSink([&](const std::string& text) { captured += text; });
    WriteDebugOutput("hello");
    SetDebugOutputSink(previous);
    EXPECT_EQ(captured, "hello");
}

TEST(DebugTrace, SilentWithoutSinkUnlessAskedForAtStart)
{
    // With ZELMORA_DEBUG_TRACE set, output is on from the start and the first expectation cannot
    // hold.
    if (std::getenv("ZELMORA_DEBUG_TRACE") != nullptr)
        GTEST_SKIP() << "ZELMORA_DEBUG_TRACE is set for this run";
    EXPECT_FALSE(IsDebugOutputEnabled());
    auto previous = SetDebugOutputSink([](const std::string&) {});
    // Installing a sink turns output on; restoring the previous sink, none here, turns it off
    // again.
    EXPECT_TRUE(IsDebugOutputEnabled());
    SetDebugOutputSink(previous);
    EXPECT_FALSE(IsDebugOutputEnabled());
}

TEST(DateTimeText, TokensTable)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 2026-03-05 07:08:09.045 UTC
    const auto when = system_clock::time_point(seconds(1772694489)) + milliseconds(45);
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"yyyy/m/d hh:nn:ss", "2026/3/5 07:08:09"},
        {"yyyy/mm/dd", "2026/03/05"},
        {"hh:nn:ss.zzz", "07:08:09.045"},
        {"yyyymm", "202603"},
        {"yyyymmdd", "20260305"},
        {"h:n:s", "7:8:9"},
        {"\"at\" hh", "at 07"},
    };
    // m and mm give the month, n and nn the minutes, zzz milliseconds; doubled letters pad to two
    // digits, single ones do not, and quoted text is copied unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, when), c.text) << c.format;
    // Same layout as the table's first row.
    EXPECT_EQ(ReportTimeText(when), "2026/3/5 07:08:09");
}

// A stored local day count is shown as it stands, whatever the time zone.
TEST(DateTimeText, DayCountsAreLocalValues)
{
    ::setenv("TZ", "Asia/Taipei", 1);
    ::tzset();
    // Count 0 is 1899/12/30 and the fraction is the time of day, so .5 is noon; under Taipei's
    // zone no offset is applied.
    EXPECT_EQ(FormatDayCount("yyyy/m/d hh:nn:ss", 46004.5), "2025/12/13 12:00:00");
    // 3.25 seconds as a fraction of a day comes back as 12:00:03.250.
    EXPECT_EQ(FormatDayCount("yyyy/mm/dd hh:nn:ss.zzz", 46004.5 + 3.25 / 86400.0), "2025/12/13 12:00:03.250");
    EXPECT_EQ(FormatDayCount("yyyy/m/d", 0.0), "1899/12/30");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

TEST(Base64, RoundTripsAndRefusesJunk)
{
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.plain), c.encoded);
        EXPECT_EQ(Base64Decode(c.encoded).value_or("?"), c.plain);
    }
    // A zero byte and a high byte must survive encode and decode unchanged.
    const std::string binary("\x00\xff\x10", 3);
    EXPECT_EQ(Base64Decode(Base64Encode(binary)).value_or(""), binary);
    // A character outside the alphabet, or data after padding, gives no value rather than a
    // partial result.
    EXPECT_FALSE(Base64Decode("Zm9v!").has_value());
    EXPECT_FALSE(Base64Decode("Zg==Zg").has_value());
}

TEST(RandomBytes, SizesAndGuidShape)
{
    EXPECT_EQ(RandomBytes(16).size(), 16u);
    // Two draws of 16 bytes are expected to differ.
    EXPECT_NE(RandomBytes(16), RandomBytes(16));
    const std::string guid = RandomGuidText();
    // 38 characters: braces around a hyphenated form whose first hyphen follows eight characters,
    // at index 9.
    ASSERT_EQ(guid.size(), 38u);
    EXPECT_EQ(guid[0], '{');
    EXPECT_EQ(guid[9], '-');
    EXPECT_EQ(guid[37], '}');
}

// Known by the file itself: another name for it (a link) counts, a closed or
// missing file does not.
TEST(OpenInThisProcess, FindsAFileHeldOpenUnderAnyOfItsNames)
{
    // The process id in the name keeps parallel test runs apart.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("zelmora-open-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "held.txt").string();
    const std::string link = (folder / "link.txt").string();
    std::ofstream(file) << "x";
    // The symlink gives the file a second name, which must be resolved to the same open file.
    std::filesystem::create_symlink(file, link);
    EXPECT_FALSE(IsOpenInThisProcess(file));
    {
        // Held open only inside this block; once it closes the file is no longer reported.
        std::ifstream held(file);
        EXPECT_TRUE(IsOpenInThisProcess(file));
        EXPECT_TRUE(IsOpenInThisProcess(link));
    }
    EXPECT_FALSE(IsOpenInThisProcess(file));
    EXPECT_FALSE(IsOpenInThisProcess((folder / "missing.txt").string()));
    std::filesystem::remove_all(folder);
}
