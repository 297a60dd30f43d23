#include "PollerHarness.h"
#include "support/OutsideWriteTransaction.h"
#include "session/BroadcastKind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <chrono>
#include <string>
#include <vector>

using namespace zelmora;
using namespace zelmora::test;
using std::chrono::minutes;
using std::chrono::seconds;

namespace {

// Two bells for group 01 held up by one lock over 08:00:00-08:00:19; once it
// ends the first plays on seat 0, then the second, again on seat 0, which
// stays busy afterwards (the second bell still plays).
void CatchUpTwoBellsOfGroup01(PollerHarness& harness)
{
    harness.AllSessionsIdle();
    harness.InsertToday("01", "2026/12/14", "08:00:00");
    harness.InsertToday("01", "2026/12/14", "08:00:10");
    harness.TickWhileHeld({kMonday8, kMonday8 + seconds(10), kMonday8 + seconds(19)});
    harness.TickAt(kMonday8 + seconds(20));
    harness.AllSessionsIdle();
    harness.TickAt(kMonday8 + seconds(27));
    ASSERT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "01"}));
    ASSERT_EQ(harness.Info(0).PlanDateTime, "2026/12/14 08:00:10");
}

// A bell for group 01 at 08:00:00 held up by a lock over its second, while
// the operator's microphone holds station 3001 of the group; returns its LogID.
int HoldUpABellWhileItsStationIsInACall(PollerHarness& harness)
{
    harness.AllSessionsIdle();
    harness.console.SetStationsInCalls({"3001"});
    const int bell = harness.InsertToday("01", "2026/12/14", "08:00:00");
    OutsideWriteTransaction outside(harness.console.GetConfigDatabase().FilePath());
    harness.TickAt(kMonday8);
    return bell;
}

bool SystemLogSays(PollerHarness& harness, const std::string& words)
{
    const auto log = harness.console.SystemLog();
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(words) != line.npos; });
}

} // namespace

// A bell due on time while the last caught-up bell still plays: for the same
// group it must wait for that bell (a station takes one call at a time), for
// another group it starts at once as ever.
TEST(CaughtUpBells, ABellDueJustAfterTheCatchUpWaitsOnlyForALastCaughtUpBellOfItsGroup)
{
    struct Case {
        const char* group;
        bool waits;
    };
    for (const Case& c : {Case{"01", true}, Case{"03", false}}) {
        SCOPED_TRACE(c.group);
        PollerHarness harness;
        CatchUpTwoBellsOfGroup01(harness);
        const int onTime = harness.InsertToday(c.group, "2026/12/14", "08:00:28");
        harness.TickAt(kMonday8 + seconds(28)); // seat 0 still plays the 08:00:10 bell of group 01
        EXPECT_EQ(harness.RunDateTime("PlanToday", onTime), c.waits ? "NULL" : "2026/12/14 08:00:28");
        harness.AllSessionsIdle(); // the caught-up bell has ended
        harness.TickAt(kMonday8 + seconds(30));
        EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "01", c.group}));
        EXPECT_EQ(harness.RunDateTime("PlanToday", onTime), "2026/12/14 08:00:28");
        EXPECT_TRUE(harness.console.SystemLog().empty());
    }
}

// A caught-up broadcast that plays for longer than ten minutes (a music
// programme) must not cost a held bell of another group its play while four
// sessions are idle, nor have it named "no session was free".
TEST(CaughtUpBells, ALongCaughtUpBroadcastDoesNotCostAHeldBellOfAnotherGroup)
{
    PollerHarness harness;
    harness.AllSessionsIdle();
    harness.InsertToday("01", "2026/12/14", "08:00:00");
    const int otherGroup = harness.InsertToday("02", "2026/12/14", "08:00:05");
    harness.TickWhileHeld({kMonday8, kMonday8 + seconds(5), kMonday8 + seconds(9)});
    harness.TickAt(kMonday8 + seconds(10)); // seat 0 takes the long one and stays busy; seats 1-4 idle
    harness.TickAt(kMonday8 + seconds(11));
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "02"}));
    for (const auto at : {kMonday8 + minutes(5), kMonday8 + minutes(10) + seconds(6)})
        harness.TickAt(at);
    EXPECT_EQ(harness.RunDateTime("PlanToday", otherGroup), "2026/12/14 08:00:05");
    EXPECT_FALSE(SystemLogSays(harness, "no session was free"));
}

// Station 3099 is in groups 01 and 04; the operator's microphone holds station
// 3001 of group 01. The caught-up bell for group 01 waits for that call; the
// one for group 04 and the one for group 02 find their stations free and
// start at once, though the bell for 01 waits ahead of them. Once the call
// ends the bell for 01 still waits for the bell for 04 on their shared
// station, and starts only once that one has ended.
TEST(CaughtUpBells, ACaughtUpBellWaitsForACallToItsStationAndBellsSharingAStationNeverOverlapOnIt)
{
    PollerHarness harness;
    harness.AllSessionsIdle();
    harness.AddStation("3099", {"01", "04"});
    harness.console.SetStationsInCalls({"3001"});
    const int first = harness.InsertToday("01", "2026/12/14", "08:00:00");
    const int shared = harness.InsertToday("04", "2026/12/14", "08:00:05");
    const int other = harness.InsertToday("02", "2026/12/14", "08:00:06");
    harness.TickWhileHeld({kMonday8, kMonday8 + seconds(5), kMonday8 + seconds(9)});
    harness.TickAt(kMonday8 + seconds(10));
    harness.TickAt(kMonday8 + seconds(11));
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"04", "02"}));
    EXPECT_EQ(harness.RunDateTime("PlanToday", shared), "2026/12/14 08:00:05");
    EXPECT_EQ(harness.RunDateTime("PlanToday", other), "2026/12/14 08:00:06");

    harness.console.SetStationsInCalls({}); // the microphone is off; the bell for 04 still plays
    harness.TickAt(kMonday8 + seconds(12));
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"04", "02"}));
    EXPECT_EQ(harness.RunDateTime("PlanToday", first), "NULL");

    harness.AllSessionsIdle(); // the bells for 04 and 02 have ended
    harness.TickAt(kMonday8 + seconds(20));
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"04", "02", "01"}));
    EXPECT_EQ(harness.RunDateTime("PlanToday", first), "2026/12/14 08:00:00");
    EXPECT_TRUE(harness.console.SystemLog().empty());
}

// While nothing is caught up a bell starts on its second, whatever else plays
// to its stations, as it does without a lock.
TEST(CaughtUpBells, ABellOnTimeIsNotKeptFromACallWhileNothingIsCaughtUp)
{
    PollerHarness harness;
    harness.AllSessionsIdle();
    harness.console.SetStationsInCalls({"3001"});
    const int bell = harness.InsertToday("01", "2026/12/14", "08:00:00");
    harness.TickAt(kMonday8);
    EXPECT_EQ(harness.RunDateTime("PlanToday", bell), "2026/12/14 08:00:00");
    EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"01"});
}

// A caught-up bell whose stations stay in a call is given up ten minutes after
// its second, marked with that second and named with why, in the language in force.
TEST(CaughtUpBells, ABellWhoseStationsStayBusyIsNamedSoOnceTenMinutesLate)
{
    struct Case {
        int language;
        const char* named;
    };
    const Case cases[] = {
        {0, "Schedule not played, its stations were still in a call: Today Schedule \"today\" 2026/12/14 08:00:00"},
        {1, "排程未播放,其廣播點仍在通話中: 當日排程 \"today\" 2026/12/14 08:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        PollerHarness harness;
        harness.console.SetLanguage(c.language);
        const int bell = HoldUpABellWhileItsStationIsInACall(harness);
        for (const auto at : {kMonday8 + seconds(1), kMonday8 + minutes(10)})
            harness.TickAt(at);
        EXPECT_EQ(harness.RunDateTime("PlanToday", bell), "NULL");
        EXPECT_TRUE(harness.console.SystemLog().empty());

        harness.TickAt(kMonday8 + minutes(10) + seconds(1));
        EXPECT_EQ(harness.RunDateTime("PlanToday", bell), "2026/12/14 08:00:00");
        EXPECT_EQ(harness.console.SystemLog(), std::vector<std::string>{c.named});
        EXPECT_TRUE(harness.console.PlanReservations().empty());
    }
}

// A waiting bell that the operator disables meanwhile is dropped: it does not
// play once its station is free, is left unmarked and is named nowhere.
TEST(CaughtUpBells, AWaitingBellDisabledMeanwhileIsDropped)
{
    PollerHarness harness;
    const int bell = HoldUpABellWhileItsStationIsInACall(harness);
    harness.TickAt(kMonday8 + seconds(1));
    harness.Insert("UPDATE PlanToday SET UseState='false' WHERE LogID=?", {bell});
    harness.console.SetStationsInCalls({});
    harness.TickAt(kMonday8 + seconds(2));
    harness.poller->NameHeldRowsNotPlayed();
    EXPECT_TRUE(harness.console.PlanReservations().empty());
    EXPECT_EQ(harness.RunDateTime("PlanToday", bell), "NULL");
    EXPECT_TRUE(harness.console.SystemLog().empty());
}

// A console on which another program takes the file, as a database browser
// might, the moment the poller asks for an idle session for the second time
// once armed.
class LockedWhileAsked : public FakeConsoleServices {
public:
    using FakeConsoleServices::FakeConsoleServices;
    bool AnySessionIdle() override
    {
        if (armed && ++asked == 2)
            outside = std::make_unique<OutsideWriteTransaction>(GetConfigDatabase().FilePath());
        return FakeConsoleServices::AnySessionIdle();
    }
    bool armed = false;
    int asked = 0;
    std::unique_ptr<OutsideWriteTransaction> outside;
};

// The file held again within a second that has a waiting bell: that second is
// walked again once the file is free, and the bell waits there once, not twice.
TEST(CaughtUpBells, ASecondWalkedAgainAfterANewLockKeepsItsWaitingBellOnce)
{
    TempFolder folder;
    LockedWhileAsked console(folder.Path());
    PollerHarness harness(&console);
    harness.AllSessionsIdle();
    harness.InsertOne("01", "2026/12/14 08:00:00");
    const int waiting = harness.InsertOne("01", "2026/12/14 08:00:00");
    const int other = harness.InsertToday("02", "2026/12/14", "08:00:00");
    harness.TickWhileHeld({kMonday8});
    // The first bell starts and the second waits for it; the file is taken
    // before the bell for group 02 can be marked.
    console.armed = true;
    harness.TickAt(kMonday8 + seconds(1));
    console.armed = false;
    console.outside.reset();
    EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"01"});
    harness.TickAt(kMonday8 + seconds(2));
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "02"}));
    EXPECT_EQ(harness.RunDateTime("PlanToday", other), "2026/12/14 08:00:00");

    harness.poller->NameHeldRowsNotPlayed();
    EXPECT_EQ(harness.console.SystemLog(),
              std::vector<std::string>{"Schedule not played, the program stopped before it could play: Fixed Date "
                                       "Schedule \"one\" 2026/12/14 08:00:00"});
    EXPECT_EQ(harness.RunDateTime("PlanOne", waiting), "NULL");
}

// As above, but the program stops while the file is still held: the waiting
// bell is named once, beside the bell for group 02 held in the same second.
TEST(CaughtUpBells, AWaitingBellInASecondHeldAgainIsNamedOnceWhenTheProgramStopsMeanwhile)
{
    TempFolder folder;
    LockedWhileAsked console(folder.Path());
    PollerHarness harness(&console);
    harness.AllSessionsIdle();
    harness.InsertOne("01", "2026/12/14 08:00:00");
    harness.InsertOne("01", "2026/12/14 08:00:00");
    harness.InsertToday("02", "2026/12/14", "08:00:00");
    harness.TickWhileHeld({kMonday8});
    console.armed = true;
    harness.TickAt(kMonday8 + seconds(1)); // the first bell starts, the second waits, the file is taken again
    ASSERT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"01"});

    harness.poller->NameHeldRowsNotPlayed();
    EXPECT_EQ(harness.console.SystemLog(),
              (std::vector<std::string>{
                  "Schedule not played, the program stopped before it could play: Fixed Date Schedule \"one\" "
                  "2026/12/14 08:00:00",
                  "Schedule not played, the program stopped before it could play: Today Schedule \"today\" "
                  "2026/12/14 08:00:00"}));
}

// The caught-up bell has ended and a peer's page has taken its seat before the
// poller looked again: nothing caught up plays any more, so a bell of the
// same group due on time starts on its second, as without a lock.
TEST(CaughtUpBells, ASeatALivePageTookFromAnEndedCaughtUpBellHoldsNoBellBack)
{
    PollerHarness harness;
    harness.AllSessionsIdle();
    harness.InsertToday("01", "2026/12/14", "08:00:00");
    harness.TickWhileHeld({kMonday8});
    harness.TickAt(kMonday8 + seconds(5)); // caught up on seat 0; seats 1-4 stay idle
    ASSERT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"01"});
    ASSERT_EQ(harness.Info(0).PlanDateTime, "2026/12/14 08:00:00");

    harness.sessions[0]->UpdateCustomerInfo([](CallSessionCustomerInfo& info) {
        info = CallSessionCustomerInfo{};
        info.BroadcastKind = EXTENSION_GROUPS_BROADCAST;
    });
    harness.console.SetStationsInCalls({"3003"}); // the page is for group 03
    const int onTime = harness.InsertToday("01", "2026/12/14", "08:00:20");
    harness.TickAt(kMonday8 + seconds(20));
    EXPECT_EQ(harness.RunDateTime("PlanToday", onTime), "2026/12/14 08:00:20");
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "01"}));
}

// A page holds station 3001. A bell for 01 is due at 08:00:05, and another
// program holds the file at the ticks of 08:00:04.8-08:00:05.2: the bell is
// held up by the lock, though the file is free again within its own second.
// It is caught up, so it waits for the page rather than start over it;
// without the lock it starts on its second over the page, as a bell due on
// time does.
TEST(CaughtUpBells, ABellDueInTheSecondTheLockEndsIsCaughtUpAndWaitsForAPage)
{
    using std::chrono::milliseconds;
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "with the lock" : "without it");
        PollerHarness harness;
        harness.AllSessionsIdle();
        harness.console.SetStationsInCalls({"3001"});
        const int bell = harness.InsertToday("01", "2026/12/14", "08:00:05");
        harness.TickAt(kMonday8 + milliseconds(4600));
        {
            std::unique_ptr<OutsideWriteTransaction> outside;
            if (locked)
                outside = std::make_unique<OutsideWriteTransaction>(harness.console.GetConfigDatabase().FilePath());
            for (const int at : {4800, 5000, 5200})
                harness.TickAt(kMonday8 + milliseconds(at));
        }
        harness.TickAt(kMonday8 + milliseconds(5400));
        EXPECT_EQ(harness.RunDateTime("PlanToday", bell), locked ? "NULL" : "2026/12/14 08:00:05");

        harness.console.SetStationsInCalls({}); // the page has ended
        harness.TickAt(kMonday8 + milliseconds(6000));
        EXPECT_EQ(harness.RunDateTime("PlanToday", bell), "2026/12/14 08:00:05");
        EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"01"});
        EXPECT_TRUE(harness.console.SystemLog().empty());
    }
}
