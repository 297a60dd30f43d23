#include "PollerHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace zelmora;
using namespace zelmora::test;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// Station 3001 of group 01 is in a call that began before the lock (a dial-in
// page). A caught-up bell for groups 01 and 02 waits for it. A bell for group
// 02 alone, whose station 3002 nobody calls, must not wait for station 3001:
// neither one held up by the same lock nor one due on time meanwhile. It
// starts once the file is free, or on its second; and it is never given up as
// "its stations were still in a call".
TEST(HeldBellBehindAWaitingBell, ABellWhoseStationsAreFreeStartsThoughAnEarlierBellWaitsForAnotherGroup)
{
    struct Case {
        const char* what;
        const char* second;
    };
    for (const Case& c : {Case{"held up by the same lock", "08:00:05"}, Case{"due on time meanwhile", "08:00:20"}}) {
        SCOPED_TRACE(c.what);
        PollerHarness harness;
        harness.AllSessionsIdle();
        harness.console.SetStationsInCalls({"3001"});
        const int wide = harness.InsertToday("01,02", "2026/12/14", "08:00:00");
        const int narrow = harness.InsertToday("02", "2026/12/14", c.second);
        harness.TickWhileHeld({kMonday8, kMonday8 + seconds(5), kMonday8 + seconds(9)});
        for (const auto at : {kMonday8 + seconds(10), kMonday8 + seconds(20), kMonday8 + seconds(21)})
            harness.TickAt(at);
        EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"02"});
        EXPECT_EQ(harness.RunDateTime("PlanToday", narrow), std::string("2026/12/14 ") + c.second);
        EXPECT_EQ(harness.RunDateTime("PlanToday", wide), "NULL");

        harness.TickAt(kMonday8 + minutes(10) + seconds(21)); // the call to 3001 lasts on
        const std::vector<std::string> log = harness.console.SystemLog();
        EXPECT_EQ(log, std::vector<std::string>{"Schedule not played, its stations were still in a call: Today "
                                                "Schedule \"today\" 2026/12/14 08:00:00"});
    }
}

// A bell for group 01 held up by a lock plays on seat 0 once the file is free;
// a long broadcast for group 01 due on time while it plays waits for it, as
// it should, and then plays on seat 0, two seconds late. Once the caught-up
// bell has ended nothing caught up plays any more, but the long broadcast
// still plays late: a bell for group 01 due later waits for it no longer than
// those two seconds, whatever else plays, and then starts over it.
TEST(HeldBellBehindAWaitingBell, ABellDueAfterTheCatchUpHasEndedWaitsNoLongerThanTheRowAheadWasMadeLate)
{
    PollerHarness harness;
    harness.AllSessionsIdle();
    harness.InsertToday("01", "2026/12/14", "08:00:00");
    harness.TickWhileHeld({kMonday8, kMonday8 + seconds(9)});
    harness.TickAt(kMonday8 + seconds(10)); // the caught-up bell starts on seat 0
    const int programme = harness.InsertToday("01", "2026/12/14", "08:00:11");
    harness.TickAt(kMonday8 + seconds(11));
    EXPECT_EQ(harness.RunDateTime("PlanToday", programme), "NULL"); // it waits for the caught-up bell
    harness.AllSessionsIdle();                                       // the caught-up bell has ended
    harness.TickAt(kMonday8 + seconds(13));
    EXPECT_EQ(harness.RunDateTime("PlanToday", programme), "2026/12/14 08:00:11");
    harness.console.SetStationsInCalls({"3001"}); // the programme plays on seat 0 for an hour

    const int later = harness.InsertToday("01", "2026/12/14", "08:00:30");
    for (const auto at : {kMonday8 + seconds(30), kMonday8 + seconds(31)}) {
        harness.TickAt(at);
        EXPECT_EQ(harness.RunDateTime("PlanToday", later), "NULL");
    }
    harness.TickAt(kMonday8 + seconds(32));
    EXPECT_EQ(harness.RunDateTime("PlanToday", later), "2026/12/14 08:00:30");
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "01", "01"}));
}

// Two bells for group 01 due on time wait behind a caught-up bell for 01. It
// ends while the operator's microphone holds station 3001: nothing caught up
// is left, and a call would hold back no bell on time, so the first starts at
// once; the second still keeps apart from it and starts once it has ended.
TEST(HeldBellBehindAWaitingBell, BellsThatWaitedForACaughtUpBellWaitOnlyForEachOtherOnceItHasEnded)
{
    PollerHarness harness;
    harness.AllSessionsIdle();
    harness.InsertToday("01", "2026/12/14", "08:00:00");
    harness.TickWhileHeld({kMonday8});
    harness.TickAt(kMonday8 + seconds(1)); // the caught-up bell starts on seat 0
    const int first = harness.InsertToday("01", "2026/12/14", "08:00:02");
    const int second = harness.InsertToday("01", "2026/12/14", "08:00:03");
    for (const auto at : {kMonday8 + seconds(2), kMonday8 + seconds(3)})
        harness.TickAt(at);
    EXPECT_EQ(harness.RunDateTime("PlanToday", first), "NULL");

    harness.AllSessionsIdle(); // the caught-up bell has ended
    harness.console.SetStationsInCalls({"3001"});
    harness.TickAt(kMonday8 + seconds(4));
    EXPECT_EQ(harness.RunDateTime("PlanToday", first), "2026/12/14 08:00:02");
    EXPECT_EQ(harness.RunDateTime("PlanToday", second), "NULL");

    harness.AllSessionsIdle(); // the first has ended; the microphone is still on
    harness.TickAt(kMonday8 + seconds(5));
    EXPECT_EQ(harness.RunDateTime("PlanToday", second), "2026/12/14 08:00:03");
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "01", "01"}));
    EXPECT_TRUE(harness.console.SystemLog().empty());
}

// A page holds station 3001 and other broadcasts every session. A bell for
// 01 held up by a lock is caught up at once and waits; nothing is marked
// while it waits. The lock lasts on, and a bell for 01 falls due in it and
// waits behind the first: it is held up by the lock too, though it was
// never marked. Once the file is free and sessions are idle, both wait for
// the page, as caught-up bells do, rather than the second start over it as
// a bell due on time would; then the second waits for the first.
TEST(HeldBellBehindAWaitingBell, ABellDueInTheLockThatWaitsWithoutBeingMarkedIsHeldUpByIt)
{
    PollerHarness harness;
    harness.console.SetIdlePlanSeats({});
    harness.console.SetStationsInCalls({"3001"});
    const int ahead = harness.InsertToday("01", "2026/12/14", "08:00:00");
    const int behind = harness.InsertToday("01", "2026/12/14", "08:00:02");
    harness.TickWhileHeld({kMonday8, kMonday8 + milliseconds(200), kMonday8 + seconds(2)});
    harness.AllSessionsIdle();
    harness.TickAt(kMonday8 + seconds(3));
    EXPECT_EQ(harness.RunDateTime("PlanToday", behind), "NULL") << "it started over the page";

    harness.console.SetStationsInCalls({}); // the page has ended
    harness.TickAt(kMonday8 + seconds(5));
    EXPECT_EQ(harness.RunDateTime("PlanToday", ahead), "2026/12/14 08:00:00");
    EXPECT_EQ(harness.RunDateTime("PlanToday", behind), "NULL") << "it started over the bell ahead of it";
    harness.AllSessionsIdle(); // the bell ahead has ended
    harness.TickAt(kMonday8 + seconds(8));
    EXPECT_EQ(harness.RunDateTime("PlanToday", behind), "2026/12/14 08:00:02");
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "01"}));
    EXPECT_TRUE(harness.console.SystemLog().empty());
}
