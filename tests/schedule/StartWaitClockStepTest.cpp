#include "PollerHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace zelmora;
using namespace zelmora::test;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The system clock is set forward while the start waits for the file (a
// machine that booted with an old date and is then synced): the wait's span
// covers every second since the old date. A bell due on time a few seconds
// after the engine started still plays on its second, as it does after a
// clock set forward while the program runs.
TEST(StartWaitClockStep, ABellDueOnTimeAfterAWaitOverAClockSetForwardPlaysOnItsSecond)
{
    struct StepCase {
        const char* name;
        hours setForward;
    };
    const StepCase cases[] = {{"an hour", hours(1)}, {"two days", hours(48)}};
    for (const StepCase& stepCase : cases) {
        SCOPED_TRACE(stepCase.name);
        PollerHarness harness;
        harness.console.SetIdlePlanSeats({0, 1, 2, 3, 4});
        const int onTime = harness.InsertToday("01", "2026/12/14", "08:00:12");
        // The wait began before the clock was set forward and ended at 08:00:10.
        harness.MakePoller(SecondSpan{SecondsOf(kMonday8 - stepCase.setForward), SecondsOf(kMonday8 + seconds(10))});
        for (auto at = kMonday8 + seconds(11); at <= kMonday8 + seconds(13); at += milliseconds(200))
            harness.TickAt(at);
        EXPECT_EQ(harness.RunDateTime("PlanToday", onTime), "2026/12/14 08:00:12");
    }
}

// A stop before the engine ran, after such a wait, names the rows of the
// wait in about the time a stop takes, not second by second over the step.
TEST(StartWaitClockStep, AStopBeforeTheEngineRanAfterAClockSetForwardEndsPromptly)
{
    PollerHarness harness;
    harness.InsertToday("01", "2026/12/14", "08:00:05");
    harness.MakePoller(SecondSpan{SecondsOf(kMonday8 - hours(24 * 7)), SecondsOf(kMonday8 + seconds(10))});
    const auto began = std::chrono::steady_clock::now();
    harness.poller->NameHeldRowsNotPlayed();
    const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - began);
    EXPECT_LT(took.count(), 5000) << "the stop named the rows of a 7-day span in " << took.count() << " ms";
}

// The clock is set back an hour while the start waits for the file: the wait
// began at 08:00:00 by the old clock and ended at 07:00:10 by the new one. A
// bell due at 07:00:05, in the wait after the step, is played once the
// engine runs, or named in the system log (by its own second, or with the
// seconds of the wait up to its end); it is not lost without a word. So is it
// at a stop before the engine ran.
TEST(StartWaitClockStep, ABellDueInTheWaitAfterAClockSetBackIsPlayedOrNamed)
{
    const auto setBack = kMonday8 - hours(1);
    const SecondSpan wait{SecondsOf(kMonday8), SecondsOf(setBack + seconds(10))};
    const auto namesTheBell = [](const std::vector<std::string>& log) {
        return std::any_of(log.begin(), log.end(), [](const std::string& line) {
            return line.find("2026/12/14 07:00:05") != std::string::npos ||
                   line.find("2026/12/14 07:00:10") != std::string::npos;
        });
    };

    PollerHarness engineRan;
    engineRan.console.SetIdlePlanSeats({0, 1, 2, 3, 4});
    const int bell = engineRan.InsertToday("01", "2026/12/14", "07:00:05");
    engineRan.MakePoller(wait);
    for (auto at = setBack + seconds(11); at <= setBack + seconds(13); at += milliseconds(200))
        engineRan.TickAt(at);
    const bool played = engineRan.RunDateTime("PlanToday", bell) == "2026/12/14 07:00:05" &&
                        engineRan.console.PlanReservations() == std::vector<std::string>{"01"};
    EXPECT_TRUE(played || namesTheBell(engineRan.console.SystemLog()))
        << "played: " << engineRan.console.PlanReservations().size()
        << " reservations, system log lines: " << engineRan.console.SystemLog().size();

    PollerHarness stoppedFirst;
    stoppedFirst.InsertToday("01", "2026/12/14", "07:00:05");
    stoppedFirst.MakePoller(wait);
    stoppedFirst.poller->NameHeldRowsNotPlayed();
    EXPECT_TRUE(namesTheBell(stoppedFirst.console.SystemLog()))
        << "system log lines: " << stoppedFirst.console.SystemLog().size();
}

// The start measured its wait by the steady clock: 20 s, in which the system
// clock was set forward two days. The first and the last 20 s of the wait
// are walked, and so are its last ten minutes, whose rows may still play;
// the seconds between are named in one line, in their place among the rows.
// A row of the first seconds, two days behind the clock but only seconds
// late, is named for the clock's step, not for a lock held past its time.
TEST(StartWaitClockStep, AMeasuredWaitIsWalkedAtItsEndsAndTheSecondsSkippedAreNamedInOneLine)
{
    struct LanguageCase {
        int language;
        std::string tooLate;
        std::string skipped;
    };
    const LanguageCase cases[] = {
        {0, "Schedule not played, the system clock was set forward while another program held the database: "
            "Today Schedule \"today\" 2026/12/12 08:00:05",
         "Schedules due from 2026/12/12 08:00:22 to 2026/12/14 07:50:09 not played: the system clock was set forward "
         "while another program held the database"},
        {1, "排程未播放,資料庫被其他程式鎖住時系統時鐘被調快: 當日排程 \"today\" 2026/12/12 08:00:05",
         "2026/12/12 08:00:22 至 2026/12/14 07:50:09 的排程未播放:資料庫被其他程式鎖住時系統時鐘被調快"},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.language);
        PollerHarness harness;
        harness.console.SetLanguage(c.language);
        harness.AllSessionsIdle();
        harness.InsertToday("01", "2026/12/12", "08:00:05"); // lived before the step
        harness.InsertToday("02", "2026/12/13", "08:00:00"); // skipped by it
        const int tail = harness.InsertToday("03", "2026/12/14", "07:59:00");
        harness.MakePoller(SecondSpan{SecondsOf(kMonday8 - hours(48)), SecondsOf(kMonday8 + seconds(10))}, seconds(20));
        for (auto at = kMonday8 + seconds(11); at <= kMonday8 + seconds(12); at += milliseconds(200))
            harness.TickAt(at);
        EXPECT_EQ(harness.console.SystemLog(), (std::vector<std::string>{c.tooLate, c.skipped}));
        EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"03"});
        EXPECT_EQ(harness.RunDateTime("PlanToday", tail), "2026/12/14 07:59:00");
    }
}

// The clock was set back an hour in a wait that lasted 10 s: only the seconds
// it lasted before its end are walked. A bell due then plays; one due a
// minute before them, which by the steady clock fell due an hour before the
// start, is not run later, as at any start.
TEST(StartWaitClockStep, AMeasuredWaitOverAClockSetBackIsWalkedOnlyAsLongAsItLasted)
{
    PollerHarness harness;
    harness.AllSessionsIdle();
    const int before = harness.InsertToday("01", "2026/12/14", "06:59:00");
    const int inTheWait = harness.InsertToday("02", "2026/12/14", "07:00:05");
    const auto setBack = kMonday8 - hours(1);
    harness.MakePoller(SecondSpan{SecondsOf(kMonday8), SecondsOf(setBack + seconds(10))}, seconds(10));
    for (auto at = setBack + seconds(11); at <= setBack + seconds(12); at += milliseconds(200))
        harness.TickAt(at);
    EXPECT_EQ(harness.RunDateTime("PlanToday", inTheWait), "2026/12/14 07:00:05");
    EXPECT_EQ(harness.RunDateTime("PlanToday", before), "NULL");
    EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"02"});
    EXPECT_TRUE(harness.console.SystemLog().empty());
}

// A measured wait whose two ends, each cut to its second, lie as far apart
// as it lasted, or a second less, saw no clock set back: it is walked from
// its start. A bell due in it plays; one due just before it, before the
// start's first look at the file, is not run later, as at any start.
TEST(StartWaitClockStep, AMeasuredWaitAsLongAsItsEndsIsWalkedFromItsStart)
{
    for (const int lasted : {10, 11}) {
        SCOPED_TRACE(lasted);
        PollerHarness harness;
        harness.AllSessionsIdle();
        const int before = harness.InsertToday("01", "2026/12/14", "07:59:57");
        const int inTheWait = harness.InsertToday("02", "2026/12/14", "08:00:05");
        harness.MakePoller(SecondSpan{SecondsOf(kMonday8), SecondsOf(kMonday8 + seconds(10))}, seconds(lasted));
        for (auto at = kMonday8 + seconds(11); at <= kMonday8 + seconds(12); at += milliseconds(200))
            harness.TickAt(at);
        EXPECT_EQ(harness.RunDateTime("PlanToday", inTheWait), "2026/12/14 08:00:05");
        EXPECT_EQ(harness.RunDateTime("PlanToday", before), "NULL");
        EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"02"});
        EXPECT_TRUE(harness.console.SystemLog().empty());
    }
}
