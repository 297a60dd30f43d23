#include "PollerHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace zelmora;
using namespace zelmora::test;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// A bell for 01 held up by a lock over 08:00:00-08:00:09 is caught up on seat 0 at 08:00:10.
void CatchUpABellFor01(PollerHarness& harness)
{
    harness.AllSessionsIdle();
    harness.InsertToday("01", "2026/12/14", "08:00:00");
    harness.TickWhileHeld({kMonday8, kMonday8 + seconds(9)});
    harness.TickAt(kMonday8 + seconds(10));
}

} // namespace

// A bell for 01 held up by a lock is caught up on seat 0. A bell for 01 and
// 02 due on time at 08:00:11 waits for it (station 3001). A programme for 02
// alone, due at 08:00:15, shares no station with the caught-up bell and
// starts on its second on seat 1. The caught-up bell ends at 08:00:20 while
// the programme still plays on station 3002. Without the lock the wide bell
// would have played at 08:00:11 and never met the programme: it must wait
// for it, and start once it has ended.
TEST(RowThatWaitedItsTurn, DoesNotStartOverARowDueAfterItThatStartedMeanwhile)
{
    PollerHarness harness;
    CatchUpABellFor01(harness);
    const int wide = harness.InsertToday("01,02", "2026/12/14", "08:00:11");
    const int programme = harness.InsertToday("02", "2026/12/14", "08:00:15");
    for (int at = 11; at <= 15; ++at)
        harness.TickAt(kMonday8 + seconds(at));
    ASSERT_EQ(harness.RunDateTime("PlanToday", wide), "NULL");
    ASSERT_EQ(harness.RunDateTime("PlanToday", programme), "2026/12/14 08:00:15");

    harness.console.SetIdlePlanSeats({0, 2, 3, 4}); // the caught-up bell has ended; seat 1 still plays
    for (int at = 20; at <= 24; ++at)
        harness.TickAt(kMonday8 + seconds(at));
    EXPECT_EQ(harness.RunDateTime("PlanToday", wide), "NULL");

    harness.AllSessionsIdle(); // the programme has ended too
    harness.TickAt(kMonday8 + seconds(25));
    EXPECT_EQ(harness.RunDateTime("PlanToday", wide), "2026/12/14 08:00:11");
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "02", "01,02"}));
    EXPECT_TRUE(harness.console.SystemLog().empty());
}

// As in RowMadeLateByTheCatchUp, but the programme due at 08:00:11 starts at
// 08:00:13.8, 2.8 s late, and plays on. The bell due at 08:00:22 waits for it
// as long as it was made late, 2.8 s, not the 2 whole seconds of 08:00:13.
TEST(RowThatWaitedItsTurn, HoldsBackTheNextRowForAllOfItsLatenessNotItsWholeSeconds)
{
    PollerHarness harness;
    CatchUpABellFor01(harness);
    const int programme = harness.InsertToday("01", "2026/12/14", "08:00:11");
    const int bell = harness.InsertToday("01", "2026/12/14", "08:00:22");
    for (int at = 11; at <= 13; ++at)
        harness.TickAt(kMonday8 + seconds(at));
    harness.AllSessionsIdle(); // the caught-up bell has ended
    harness.TickAt(kMonday8 + milliseconds(13800));
    ASSERT_EQ(harness.RunDateTime("PlanToday", programme), "2026/12/14 08:00:11");

    std::optional<milliseconds> bellStarted;
    for (milliseconds at{14000}; at <= milliseconds{30000} && !bellStarted.has_value(); at += milliseconds{200}) {
        harness.TickAt(kMonday8 + at);
        if (harness.RunDateTime("PlanToday", bell) != "NULL")
            bellStarted = at;
    }
    ASSERT_TRUE(bellStarted.has_value());
    EXPECT_GE(bellStarted->count(), 24800); // 08:00:22 and the programme's 2.8 s
    EXPECT_LE(bellStarted->count(), 26000);
    EXPECT_EQ(harness.RunDateTime("PlanToday", bell), "2026/12/14 08:00:22");
}

// The start waited 30 s by the steady clock and, 5 s into the wait, the clock
// was set back 20 s: by the system clock the wait began at 08:00:00 and ended
// at 08:00:10. The clock came to 07:59:50 in the wait, after the step: a bell
// due then is caught up once the engine runs, or named, as when the clock is
// set back further than the wait is long; it is not lost without a word.
TEST(StartWaitShortenedByAClockSetBack, ABellDueInTheWaitAfterTheStepIsPlayedOrNamed)
{
    PollerHarness harness;
    harness.AllSessionsIdle();
    const int bell = harness.InsertToday("01", "2026/12/14", "07:59:50");
    harness.MakePoller(SecondSpan{SecondsOf(kMonday8), SecondsOf(kMonday8 + seconds(10))}, seconds(30));
    for (auto at = kMonday8 + seconds(11); at <= kMonday8 + seconds(12); at += milliseconds(200))
        harness.TickAt(at);
    const bool played = harness.RunDateTime("PlanToday", bell) == "2026/12/14 07:59:50";
    EXPECT_TRUE(played || !harness.console.SystemLog().empty())
        << "reservations: " << harness.console.PlanReservations().size();
}

// Another program holds the file from 08:00:00, holding up a bell for 01.
// Five seconds in, the clock is set two days forward; five seconds later it is
// set right again; the lock ends at 08:00:20. A bell for 02 due at 08:00:12,
// in the lock by the right clock, is caught up as in any lock, and no line
// names seconds still to come (two days ahead) as not played.
TEST(HeldFileClockSetForwardAndBack, TheSecondsTheClockCameBackToAreWalked)
{
    using std::chrono::hours;
    PollerHarness harness;
    harness.AllSessionsIdle();
    const int held = harness.InsertToday("01", "2026/12/14", "08:00:00");
    const int inTheLock = harness.InsertToday("02", "2026/12/14", "08:00:12");
    {
        OutsideWriteTransaction outside(harness.console.GetConfigDatabase().FilePath());
        harness.TickAt(kMonday8);
        harness.AdvanceSteady(seconds(5));
        harness.TickAt(kMonday8 + hours(48) + seconds(5));
        harness.AdvanceSteady(seconds(5));
        harness.TickAt(kMonday8 + seconds(10));
        harness.AdvanceSteady(seconds(10));
        harness.TickAt(kMonday8 + seconds(20));
    }
    harness.AdvanceSteady(milliseconds(200));
    harness.TickAt(kMonday8 + seconds(20) + milliseconds(200));
    EXPECT_EQ(harness.RunDateTime("PlanToday", held), "2026/12/14 08:00:00");
    EXPECT_EQ(harness.RunDateTime("PlanToday", inTheLock), "2026/12/14 08:00:12");
    for (const std::string& line : harness.console.SystemLog())
        EXPECT_EQ(line.find("2026/12/16"), std::string::npos) << line;
}

// As above, with a run-now schedule for 02 in place of the programme: the
// operator starts it while the wide bell waits. The wide bell waits for it
// too, and starts once it has ended.
TEST(RowThatWaitedItsTurn, DoesNotStartOverARunNowScheduleStartedMeanwhile)
{
    PollerHarness harness;
    CatchUpABellFor01(harness);
    const int wide = harness.InsertToday("01,02", "2026/12/14", "08:00:11");
    harness.TickAt(kMonday8 + seconds(11));
    const int now = harness.InsertNow("02");
    harness.TickAt(kMonday8 + seconds(12)); // the run-now schedule starts on seat 1
    ASSERT_NE(harness.RunDateTime("PlanNow", now), "NULL");
    ASSERT_EQ(harness.RunDateTime("PlanToday", wide), "NULL");

    harness.console.SetIdlePlanSeats({0, 2, 3, 4}); // the caught-up bell has ended; seat 1 still plays
    harness.TickAt(kMonday8 + seconds(20));
    EXPECT_EQ(harness.RunDateTime("PlanToday", wide), "NULL");
    harness.AllSessionsIdle();
    harness.TickAt(kMonday8 + seconds(25));
    EXPECT_EQ(harness.RunDateTime("PlanToday", wide), "2026/12/14 08:00:11");
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "02", "01,02"}));
    EXPECT_TRUE(harness.console.SystemLog().empty());
}
