#include "PollerHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace zelmora;
using namespace zelmora::test;
using std::chrono::minutes;
using std::chrono::seconds;

namespace {

// The start waited for the file from 08:00:00 to 08:00:10, then counted down:
// a bell for group 01 fell due in the wait, one for group 02 in the count-down
// and one for group 03 just before the wait.
struct StartThatWaited {
    PollerHarness harness;
    int inTheWait = harness.InsertToday("01", "2026/12/14", "08:00:05");
    int inTheCountDown = harness.InsertToday("02", "2026/12/14", "08:00:20");
    int beforeTheWait = harness.InsertToday("03", "2026/12/14", "07:59:59");

    StartThatWaited()
    {
        harness.AllSessionsIdle();
        harness.MakePoller(SecondSpan{SecondsOf(kMonday8), SecondsOf(kMonday8 + seconds(10))});
    }
};

} // namespace

// A bell due while the start waited is caught up once the poller runs,
// stamped with its own second; bells due before the wait or during the
// count-down after it are not run later, as at any start.
TEST(BellsHeldAtTheStart, ABellDueInTheWaitIsCaughtUpAndNoneOfTheCountDown)
{
    StartThatWaited start;
    PollerHarness& harness = start.harness;
    harness.TickAt(kMonday8 + seconds(30));
    harness.TickAt(kMonday8 + seconds(31));
    EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"01"});
    EXPECT_EQ(harness.RunDateTime("PlanToday", start.inTheWait), "2026/12/14 08:00:05");
    EXPECT_EQ(harness.RunDateTime("PlanToday", start.inTheCountDown), "NULL");
    EXPECT_EQ(harness.RunDateTime("PlanToday", start.beforeTheWait), "NULL");
    harness.poller->NameHeldRowsNotPlayed();
    EXPECT_TRUE(harness.console.SystemLog().empty());
}

// Like a bell held up by a lock while the program runs, the bell waits for a
// call to its station, and is named instead of played once ten minutes late.
TEST(BellsHeldAtTheStart, ABellDueInTheWaitKeepsApartFromCallsAndIsNamedWhenTooLate)
{
    StartThatWaited waitsForACall;
    waitsForACall.harness.console.SetStationsInCalls({"3001"});
    waitsForACall.harness.TickAt(kMonday8 + seconds(30));
    EXPECT_TRUE(waitsForACall.harness.console.PlanReservations().empty());
    waitsForACall.harness.console.SetStationsInCalls({});
    waitsForACall.harness.TickAt(kMonday8 + seconds(31));
    EXPECT_EQ(waitsForACall.harness.console.PlanReservations(), std::vector<std::string>{"01"});

    StartThatWaited countedDownLong; // the engine started eleven minutes after the wait
    countedDownLong.harness.TickAt(kMonday8 + minutes(11));
    EXPECT_TRUE(countedDownLong.harness.console.PlanReservations().empty());
    EXPECT_EQ(countedDownLong.harness.RunDateTime("PlanToday", countedDownLong.inTheWait), "2026/12/14 08:00:05");
    EXPECT_EQ(countedDownLong.harness.console.SystemLog(),
              std::vector<std::string>{"Schedule not played, another program held the database past its time: "
                                       "Today Schedule \"today\" 2026/12/14 08:00:05"});
}

// A stop before the engine ran (during the count-down) names the bell of the
// wait as not played, and only that one.
TEST(BellsHeldAtTheStart, AStopBeforeTheFirstTickNamesTheBellOfTheWait)
{
    StartThatWaited start;
    start.harness.poller->NameHeldRowsNotPlayed();
    EXPECT_EQ(start.harness.console.SystemLog(),
              std::vector<std::string>{"Schedule not played, the program stopped before it could play: Today "
                                       "Schedule \"today\" 2026/12/14 08:00:05"});
    EXPECT_EQ(start.harness.RunDateTime("PlanToday", start.inTheWait), "NULL");
}
