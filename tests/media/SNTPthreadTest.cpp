/*
 * Tests the SNTP synchronisation thread against SntpResponder servers on loopback addresses. Each
 * thread is built by a fixture that supplies a fake console holding the settings and last sync
 * time, an error reporter, a clock that advances 10 ms per reading, and a clock-setting callback
 * that records each correction and returns a chosen result. Most tests call SyncPass on the test's
 * own thread, each call one tick of the thread's schedule; the last starts the real thread and
 * stops it. The cases cover the measured offset, fallback to the secondary server, refusal of
 * forged replies, when a pass asks at all, backoff after failures, a refused clock change, and a
 * prompt stop.
 */
#include "media/SNTPthread.h"

#include "console/FakeConsoleServices.h"
#include "media/SntpResponder.h"
#include "platform/DateTimeText.h"
#include "runtime/ReportCapture.h"
#include "runtime/ReportErrorThread.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

using namespace zelmora;
using namespace zelmora::test;
using namespace std::chrono_literals;

namespace {

// The format in which the console stores the time of the last success, to the second; tests build
// expected times with it.
const std::string kFormat = "yyyy/mm/dd hh:nn:ss";

// A responder with this shape counts each request but never replies.
const SntpResponder::Shape kSilent = [] {
    SntpResponder::Shape shape;
    shape.Silent = true;
    return shape;
}();

// The SNTP thread with the settings the test gives, asking responders on
// loopback, and a stand-in that records every clock correction instead of
// setting the clock. Its wall clock starts at the real time and moves 10 ms
// at every reading, so a reply arrives 10 ms after its request whatever the
// machine's load. Its passes run on the test's thread.
class SNTPthreadTest : public ::testing::Test {
protected:
    SNTPthreadTest()
    {
        // Errors go to the debug output, where the refused-clock test finds its report among
        // capture.Debug() lines.
        errorInfo.SetSendToDebugOutput(true);
        errorReporter.SetInfo(&errorInfo);
    }

    // A thread that asks servers on `port` and waits `timeoutMs` for a reply.
    std::unique_ptr<SNTPthread> MakeThread(int port, int timeoutMs = 1000)
    {
        SNTPthread::Wiring wiring;
        wiring.Console = &console;
        wiring.ErrorReporter = &errorReporter;
        // Guarded by m_lock because the started thread in the stop test calls back from its own
        // thread. Returning refusal (0 by default) tells the thread whether setting the clock
        // worked.
        wiring.SetClock = [this](std::chrono::nanoseconds offset) {
            std::lock_guard guard(m_lock);
            corrections.push_back(offset);
            return refusal;
        };
        // Readings step 10 ms from start, so the request is stamped at +0 and the reply at +10 ms.
        // With the responder's +2 and +8 ms stamps, ((O + 2) + (O + 8 − 10)) / 2 = O exactly.
        wiring.Clock = [this] { return start + 10ms * readings++; };
        wiring.ServerPort = port;
        wiring.TimeoutMs = timeoutMs;
        return std::make_unique<SNTPthread>(wiring);
    }

    // sync is compared in hours by the due test (23 hours ago with 24 is not due, 25 is). An empty
    // lastSyncTime means never synchronised.
    void Settings(const std::string& server1, const std::string& server2, int sync = 24, bool active = true,
                  const std::string& lastSyncTime = "")
    {
        SNTP_SETTINGS settings;
        settings.Server1 = server1;
        settings.Server2 = server2;
        settings.Sync = sync;
        settings.Active = active;
        console.SetSntpSettings(settings);
        console.SetSntpLastSyncTime(lastSyncTime);
    }

    // Returns a copy taken under the lock, so a caller never reads the vector while the callback
    // appends.
    std::vector<std::chrono::nanoseconds> Corrections()
    {
        std::lock_guard guard(m_lock);
        return corrections;
    }
    std::string LastSyncTime() { return console.GetSntpSettings().LastSyncTime; }

    const std::chrono::system_clock::time_point start = std::chrono::system_clock::now();
    std::atomic<int> readings{0};
    TempFolder folder;
    FakeConsoleServices console{folder.Path()};
    ReportCapture capture;
    ReportErrorInfo errorInfo;
    ReportErrorThread errorReporter;
    // 0 accepts the clock change; the refusal test sets EPERM.
    int refusal = 0;
    std::mutex m_lock;
    std::vector<std::chrono::nanoseconds> corrections;
};

// A silent server on 127.0.0.2 at the port of a responder on 127.0.0.1 (both
// servers share the one SNTP port); null when that port is taken there.
std::unique_ptr<SntpResponder> SilentTwin(const SntpResponder& responder)
{
    try {
        return std::make_unique<SntpResponder>("127.0.0.2", responder.Port(), kSilent);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

TEST_F(SNTPthreadTest, OffsetFromTheFourTimestampsIsWithinAMillisecond)
{
    // One offset about 3.4 hours ahead, one an hour and 250 ms behind.
    for (const std::chrono::nanoseconds offset : {std::chrono::nanoseconds(12345678901234), -3600250000000ns}) {
        SntpResponder::Shape shape;
        shape.Offset = offset;
        SntpResponder responder("127.0.0.1", 0, shape);
        Settings("127.0.0.1", "");
        corrections.clear();
        // Resets the clock to start, so this case's success is stamped at start + 20 ms like the
        // first case's.
        readings = 0;
        MakeThread(responder.Port())->SyncPass();

        ASSERT_EQ(Corrections().size(), 1U);
        const auto error = Corrections()[0] - offset;
        // The under-1-ms margin allows for truncation when nanoseconds become 2⁻³² s NTP units.
        EXPECT_LT(std::chrono::abs(error), 1ms) << "measured " << Corrections()[0].count() << " ns";
        // The time of the success, read after the request (0 ms) and the reply (10 ms).
        EXPECT_EQ(LastSyncTime(), FormatDateTime(kFormat, start + 20ms));
    }
}

TEST_F(SNTPthreadTest, SilentPrimaryServerFallsBackToTheSecondary)
{
    SntpResponder::Shape shape;
    shape.Offset = 2s;
    std::unique_ptr<SntpResponder> secondary;
    std::unique_ptr<SntpResponder> primary;
    // Up to five responder ports are tried until one is free on both loopback addresses.
    for (int attempt = 0; attempt < 5 && !primary; ++attempt) {
        secondary = std::make_unique<SntpResponder>("127.0.0.1", 0, shape);
        primary = SilentTwin(*secondary);
    }
    ASSERT_TRUE(primary) << "no port free on both loopback addresses";
    Settings("127.0.0.2", "127.0.0.1");
    // One ServerPort serves both servers, hence the shared port. The 300 ms timeout bounds the
    // wait on the silent primary.
    const auto thread = MakeThread(secondary->Port(), 300);

    thread->SyncPass();
    EXPECT_EQ(primary->Requests(), 1);
    EXPECT_EQ(secondary->Requests(), 1);
    ASSERT_EQ(Corrections().size(), 1U);
    EXPECT_LT(std::chrono::abs(Corrections()[0] - 2s), 1ms);
    EXPECT_NE(LastSyncTime(), "");

    // Synchronised: neither server is asked again before the period has passed.
    thread->SyncPass();
    EXPECT_EQ(primary->Requests(), 1);
    EXPECT_EQ(secondary->Requests(), 1);
}

TEST_F(SNTPthreadTest, ForgedRepliesAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(SntpResponder::Shape&)> forge;
    };
    const std::vector<Case> cases = {
        {"another transmit time echoed", [](auto& shape) { shape.EchoTransmitTime = false; }},
        {"from another port", [](auto& shape) { shape.FromAnotherPort = true; }},
        {"client mode", [](auto& shape) { shape.Mode = 3; }},
        {"broadcast mode", [](auto& shape) { shape.Mode = 5; }},
        {"stratum 0 (kiss of death)", [](auto& shape) { shape.Stratum = 0; }},
        {"stratum 16 (unsynchronised)", [](auto& shape) { shape.Stratum = 16; }},
        {"leap indicator 3 (clock not synchronised)", [](auto& shape) { shape.Leap = 3; }},
        {"no transmit time", [](auto& shape) { shape.ZeroTransmitTime = true; }},
        {"cut short", [](auto& shape) { shape.Length = SntpClient::kPacketSize - 1; }},
    };
    // Both responders reply from 127.0.0.1. The empty LastSyncTime left by the forged case makes
    // the genuine pass due at once on a new thread.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        SntpResponder::Shape shape;
        shape.Offset = 5000s;
        item.forge(shape);
        SntpResponder forger("127.0.0.1", 0, shape);
        Settings("127.0.0.1", "");
        MakeThread(forger.Port(), 200)->SyncPass();
        EXPECT_EQ(forger.Requests(), 1);
        EXPECT_TRUE(Corrections().empty());
        EXPECT_EQ(LastSyncTime(), "");

        // A genuine reply behind the forged one is the one used.
        shape.ThenGenuine = true;
        shape.Offset = 7s;
        SntpResponder server("127.0.0.1", 0, shape);
        MakeThread(server.Port(), 1000)->SyncPass();
        ASSERT_EQ(Corrections().size(), 1U);
        EXPECT_LT(std::chrono::abs(Corrections()[0] - 7s), 1ms);
        // Cleared so the next case's check for no correction holds.
        corrections.clear();
    }
}

TEST_F(SNTPthreadTest, ServersAreAskedOnlyWhenSynchronisationIsOnAndDue)
{
    SntpResponder responder("127.0.0.1", 0, {});
    const auto now = std::chrono::system_clock::now();
    // Times come from the real clock, away from the fixture's stepping clock, and are formatted to
    // whole seconds.
    const std::string hoursAgo23 = FormatDateTime(kFormat, now - 23h);
    const std::string hoursAgo25 = FormatDateTime(kFormat, now - 25h);
    struct Case {
        const char* name;
        std::string server1;
        std::string server2;
        int sync;
        bool active;
        std::string lastSyncTime;
        int expectedRequests;
    };
    // Neither a zero, negative or 2147483647-hour period (about 245,000 years) asks anything, even
    // 25 hours after the last success. Nor does a setup with only a secondary server.
    const std::vector<Case> cases = {
        {"never synchronised", "127.0.0.1", "", 24, true, "", 1},
        {"last success 25 hours ago", "127.0.0.1", "", 24, true, hoursAgo25, 1},
        {"last success 23 hours ago", "127.0.0.1", "", 24, true, hoursAgo23, 0},
        {"period 0", "127.0.0.1", "", 0, true, "", 0},
        {"negative period", "127.0.0.1", "", -5, true, "", 0},
        {"switched off", "127.0.0.1", "", 24, false, "", 0},
        {"only a secondary server", "", "127.0.0.1", 24, true, "", 0},
        {"a period beyond the calendar", "127.0.0.1", "", 2147483647, true, hoursAgo25, 0},
    };
    for (const Case& item : cases) {
        // One responder serves all cases, so each case counts the requests added during its own
        // pass.
        const int before = responder.Requests();
        Settings(item.server1, item.server2, item.sync, item.active, item.lastSyncTime);
        MakeThread(responder.Port())->SyncPass();
        EXPECT_EQ(responder.Requests() - before, item.expectedRequests) << item.name;
    }
}

TEST_F(SNTPthreadTest, FailedAttemptsBackOffFrom15SecondsDoublingAndANewServerIsAskedAtOnce)
{
    SntpResponder server("127.0.0.1", 0, kSilent);
    Settings("127.0.0.1", "");
    // A 20 ms timeout keeps each failed tick short against the silent server.
    const auto thread = MakeThread(server.Port(), 20);
    // Tick by tick: the first attempt, 15 ticks of waiting, the second, 30 ticks, the third.
    const auto runTicks = [&](int ticks) {
        for (int tick = 0; tick < ticks; ++tick)
            thread->SyncPass();
    };
    runTicks(1);
    EXPECT_EQ(server.Requests(), 1);
    runTicks(15);
    EXPECT_EQ(server.Requests(), 1);
    runTicks(1);
    EXPECT_EQ(server.Requests(), 2);
    runTicks(30);
    EXPECT_EQ(server.Requests(), 2);
    runTicks(1);
    EXPECT_EQ(server.Requests(), 3);

    SNTP_SETTINGS settings = console.GetSntpSettings();
    settings.Server2 = "127.0.0.1"; // the operator adds a stand-in server
    console.SetSntpSettings(settings);
    // A changed server list is asked on the next tick, skipping the backoff: 3 + 2 = 5 requests.
    runTicks(1);
    // Asked at once, as primary and as secondary (here the same silent server).
    EXPECT_EQ(server.Requests(), 5);
}

TEST_F(SNTPthreadTest, RefusedClockChangeIsReportedOnceAndNotTakenForASuccess)
{
    SntpResponder responder("127.0.0.1", 0, {});
    Settings("127.0.0.1", "");
    refusal = EPERM;
    const auto thread = MakeThread(responder.Port());
    // Tick 1 asks and the clock change is refused; 15 quiet ticks follow; tick 17 asks again. A
    // refused change thus backs off like a failure.
    for (int tick = 0; tick < 1 + 15 + 1; ++tick)
        thread->SyncPass();
    EXPECT_EQ(responder.Requests(), 2);
    EXPECT_EQ(Corrections().size(), 2U);
    // Both attempts reached the clock callback, yet neither counts as a success.
    EXPECT_EQ(LastSyncTime(), "");
    int reports = 0;
    for (const std::string& line : capture.Debug())
        reports += line.find("SNTPthread::Execute") != std::string::npos &&
                   line.find("The system clock could not be set") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST_F(SNTPthreadTest, StopsPromptlyWhileWaitingForAReply)
{
    SntpResponder server("127.0.0.1", 0, kSilent);
    Settings("127.0.0.1", "");
    // A wait far beyond the test program's time limit: only a stop that cuts it short lets the test end.
    const auto thread = MakeThread(server.Port(), 600000);
    thread->Start();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Polls for up to 10 s until the started thread's first tick has asked.
    while (server.Requests() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server.Requests(), 1) << "the first tick asked nothing";
    thread->Stop();
    // Stop has returned with the thread no longer running, although its wait had ten minutes left.
    EXPECT_FALSE(thread->IsRunning());
}

} // namespace
