#include "PollerHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace zelmora;
using namespace zelmora::test;
using std::chrono::seconds;

// Pages to groups 01 and 02 began before a lock, and a bell for both groups
// held up by it waits for them. A bell for 01 due on time meanwhile shares
// station 3001 with the waiting bell, which calls no station yet: it starts
// on its second over the page, as it would without the lock, for no page
// holds back a row due on time. The wide bell then waits for it too, and
// starts once the pages and the bell have ended.
TEST(OnTimeBellBesideAWaitingBell, IsNotHeldBackByAPageOnItsStation)
{
    PollerHarness harness;
    harness.console.SetIdlePlanSeats({0, 1, 2, 3, 4});
    harness.console.SetStationsInCalls({"3001", "3002"});
    const int wide = harness.InsertToday("01,02", "2026/12/14", "08:00:00");
    const int onTime = harness.InsertToday("01", "2026/12/14", "08:00:20");
    harness.TickWhileHeld({kMonday8, kMonday8 + seconds(9)});
    for (const auto at : {kMonday8 + seconds(10), kMonday8 + seconds(20)})
        harness.TickAt(at);
    EXPECT_EQ(harness.RunDateTime("PlanToday", onTime), "2026/12/14 08:00:20");
    EXPECT_EQ(harness.RunDateTime("PlanToday", wide), "NULL");

    harness.console.SetStationsInCalls({}); // the pages have ended; the bell due on time still plays
    harness.TickAt(kMonday8 + seconds(21));
    EXPECT_EQ(harness.RunDateTime("PlanToday", wide), "NULL");
    harness.console.SetIdlePlanSeats({0, 1, 2, 3, 4}); // and now it has ended too
    harness.TickAt(kMonday8 + seconds(30));
    EXPECT_EQ(harness.RunDateTime("PlanToday", wide), "2026/12/14 08:00:00");
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "01,02"}));
    EXPECT_TRUE(harness.console.SystemLog().empty());
}
