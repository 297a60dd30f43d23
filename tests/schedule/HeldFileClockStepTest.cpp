#include "PollerHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <vector>

using namespace zelmora;
using namespace zelmora::test;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Another program holds the file at 08:00:00 on Monday and so holds up a
// bell for group 03; while it is held the clock is set forward two days, and
// the lock ends then. A bell for group 01 due on time three seconds later
// plays on its second: the poller reaches the current second within a tick
// or two, however far the clock moved. The bell held up and one for 02 due a
// day into the step need not be walked second by second in that time; they
// are named in the system log (one line for the seconds not walked will do),
// from the first second held, rather than lost unsaid.
TEST(HeldFileClockStep, ABellDueOnTimeAfterALockOverAClockSetForwardPlaysOnItsSecond)
{
    PollerHarness harness;
    harness.console.SetIdlePlanSeats({0, 1, 2, 3, 4});
    harness.InsertToday("03", "2026/12/14", "08:00:00");
    harness.InsertToday("02", "2026/12/15", "08:00:00");
    const int onTime = harness.InsertToday("01", "2026/12/16", "08:00:03");
    const auto stepped = kMonday8 + hours(48);
    harness.TickWhileHeld({kMonday8, stepped});
    for (auto at = stepped + milliseconds(200); at <= stepped + seconds(4); at += milliseconds(200)) {
        harness.TickAt(at);
        if (at < stepped + seconds(3))
            EXPECT_EQ(harness.RunDateTime("PlanToday", onTime), "NULL");
    }
    EXPECT_EQ(harness.RunDateTime("PlanToday", onTime), "2026/12/16 08:00:03");
    EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"01"});
    const std::vector<std::string> log = harness.console.SystemLog();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().find("2026/12/14 08:00:00"), std::string::npos) << log.front();
}

// The same while the walk over the step is under way: a stop (a month set
// forward, the lock over, one tick since) names what it must in about the
// time a stop takes, the bell held up at the first second among it.
TEST(HeldFileClockStep, AStopWhileTheStepIsWalkedEndsPromptly)
{
    PollerHarness harness;
    harness.console.SetIdlePlanSeats({0, 1, 2, 3, 4});
    harness.InsertToday("01", "2026/12/14", "08:00:00");
    const auto stepped = kMonday8 + hours(24 * 30);
    harness.TickWhileHeld({kMonday8, stepped});
    harness.TickAt(stepped + milliseconds(200));
    const auto began = std::chrono::steady_clock::now();
    harness.poller->NameHeldRowsNotPlayed();
    const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - began);
    EXPECT_LT(took.count(), 5000) << "the stop named the rows of a 30-day step in " << took.count() << " ms";
    const std::vector<std::string> log = harness.console.SystemLog();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().find("2026/12/14 08:00:00"), std::string::npos) << log.front();
    EXPECT_TRUE(harness.console.PlanReservations().empty());
}

// A lock that really lasts twenty minutes, by the steady clock as by the
// system clock, is no clock step, though no tick came in between (a machine
// too loaded to tick): every held-up second is walked, the rows too late are
// named one by one and the row of the last ten minutes plays.
TEST(HeldFileClockStep, ALockThatReallyLastedIsWalkedSecondBySecond)
{
    using std::chrono::minutes;
    PollerHarness harness;
    harness.AllSessionsIdle();
    harness.InsertToday("01", "2026/12/14", "08:00:00");
    harness.InsertToday("02", "2026/12/14", "08:05:00");
    const int caughtUp = harness.InsertToday("03", "2026/12/14", "08:15:00");
    {
        OutsideWriteTransaction outside(harness.console.GetConfigDatabase().FilePath());
        harness.TickAt(kMonday8);
        harness.AdvanceSteady(minutes(20));
        harness.TickAt(kMonday8 + minutes(20));
    }
    for (int tick = 1; tick <= 4; ++tick)
        harness.TickAt(kMonday8 + minutes(20) + tick * milliseconds(200));
    const std::string tooLate =
        "Schedule not played, another program held the database past its time: Today Schedule \"today\" ";
    EXPECT_EQ(harness.console.SystemLog(),
              (std::vector<std::string>{tooLate + "2026/12/14 08:00:00", tooLate + "2026/12/14 08:05:00"}));
    EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"03"});
    EXPECT_EQ(harness.RunDateTime("PlanToday", caughtUp), "2026/12/14 08:15:00");
}

// The clock is set two days forward while another program holds the file.
// A bell the clock leaves too far behind to play is named for what kept it
// from playing, by how late the steady clock says it is: the clock's step
// when that leaves it no more than ten minutes late, the lock otherwise.
TEST(HeldFileClockStep, ABellTooLateAfterTheStepIsNamedForTheStepOrTheLockByTheSteadyClock)
{
    using std::chrono::minutes;
    const std::string tooLate = "Schedule not played, another program held the database past its time: ";
    const std::string stepped =
        "Schedule not played, the system clock was set forward while another program held the database: ";
    struct Case {
        const char* what;
        seconds stepAt;  // the tick that sees the step, by the steady clock after the first tick held
        seconds heldFor; // by the steady clock
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {"held 15 s", seconds(5), seconds(15), {stepped + "Today Schedule \"today\" 2026/12/14 08:00:00"}},
        {"held 20 min, the step seen at 15 min",
         minutes(15),
         minutes(20),
         {tooLate + "Today Schedule \"today\" 2026/12/14 08:00:00",
          stepped + "Today Schedule \"today\" 2026/12/14 08:14:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PollerHarness harness;
        harness.AllSessionsIdle();
        harness.InsertToday("01", "2026/12/14", "08:00:00");
        harness.InsertToday("02", "2026/12/14", "08:14:00"); // due after the lock of 15 s: not held up by it
        const auto end = kMonday8 + hours(48) + c.heldFor;
        {
            OutsideWriteTransaction outside(harness.console.GetConfigDatabase().FilePath());
            harness.TickAt(kMonday8);
            harness.AdvanceSteady(c.stepAt);
            harness.TickAt(kMonday8 + hours(48) + c.stepAt);
            harness.AdvanceSteady(c.heldFor - c.stepAt);
            harness.TickAt(end);
        }
        for (int tick = 1; tick <= 3; ++tick) { // a tick walks ten minutes of held-up seconds
            harness.AdvanceSteady(milliseconds(200));
            harness.TickAt(end + tick * milliseconds(200));
        }
        const std::vector<std::string> log = harness.console.SystemLog();
        std::vector<std::string> rows;
        std::copy_if(log.begin(), log.end(), std::back_inserter(rows),
                     [](const std::string& line) { return line.starts_with("Schedule not played"); });
        EXPECT_EQ(rows, c.named);
        EXPECT_TRUE(harness.console.PlanReservations().empty());
    }
}
