#include "PollerHarness.h"

#include "console/ConsoleCore.h"
#include "runtime/SessionEventCodes.h"
#include "session/BroadcastKind.h"
#include "support/OutsideWriteTransaction.h"
#include "support/SystemLogLines.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>

namespace zelmora::test {
namespace {

using std::chrono::seconds;

TEST(GetPlanThreadTest, DueRowsOfEveryKind)
{
    using Insert = std::function<int(PollerHarness&)>;
    struct Case {
        const char* name;
        const char* table;
        Insert insert;
        std::chrono::system_clock::time_point tick;
        bool due;
    };
    const Case cases[] = {
        {"date, never run", "PlanOne", [](PollerHarness& h) { return h.InsertOne("x", "2026/12/14 08:00:00"); },
         kMonday8, true},
        {"date, run at that moment", "PlanOne",
         [](PollerHarness& h) { return h.InsertOne("x", "2026/12/14 08:00:00", "2026/12/14 08:00:00"); }, kMonday8,
         false},
        {"date, moved after it ran", "PlanOne",
         [](PollerHarness& h) { return h.InsertOne("x", "2026/12/14 08:00:00", "2026/12/13 08:00:00"); }, kMonday8,
         true},
        {"date, disabled", "PlanOne",
         [](PollerHarness& h) { return h.InsertOne("x", "2026/12/14 08:00:00", nullptr, "false"); }, kMonday8,
         false},
        {"date, time without seconds", "PlanOne", [](PollerHarness& h) { return h.InsertOne("x", "2026/12/14 08:00"); },
         kMonday8, false},
        {"date, a second early", "PlanOne", [](PollerHarness& h) { return h.InsertOne("x", "2026/12/14 08:00:01"); },
         kMonday8, false},
        {"weekly on Mondays", "PlanDay",
         [](PollerHarness& h) { return h.InsertDay("x", "2026/12/01", "2026/12/31", "08:00:00", "1000000"); },
         kMonday8, true},
        {"weekly, run last week", "PlanDay",
         [](PollerHarness& h) {
             return h.InsertDay("x", "2026/12/01", "2026/12/31", "08:00:00", "1000000", "2026/12/07 08:00:00");
         },
         kMonday8, true},
        {"weekly, run this second", "PlanDay",
         [](PollerHarness& h) {
             return h.InsertDay("x", "2026/12/01", "2026/12/31", "08:00:00", "1000000", "2026/12/14 08:00:00");
         },
         kMonday8, false},
        {"weekly on Tuesdays", "PlanDay",
         [](PollerHarness& h) { return h.InsertDay("x", "2026/12/01", "2026/12/31", "08:00:00", "0100000"); },
         kMonday8, false},
        {"weekly on Sundays, on a Sunday", "PlanDay",
         [](PollerHarness& h) { return h.InsertDay("x", "2026/12/01", "2026/12/31", "08:00:00", "0000001"); },
         LocalTime(2026, 12, 13, 8, 0, 0), true},
        {"weekly, last day of its period", "PlanDay",
         [](PollerHarness& h) { return h.InsertDay("x", "2026/12/01", "2026/12/14", "08:00:00", "1111111"); },
         kMonday8, true},
        {"weekly, period ended", "PlanDay",
         [](PollerHarness& h) { return h.InsertDay("x", "2026/12/01", "2026/12/13", "08:00:00", "1111111"); },
         kMonday8, false},
        {"weekly, no end date", "PlanDay",
         [](PollerHarness& h) { return h.InsertDay("x", "2026/12/01", "", "08:00:00", "1111111"); }, kMonday8,
         false},
        {"monthly on the 14th", "PlanMonthy",
         [](PollerHarness& h) { return h.InsertMonthy("x", "14", "08:00:00", "2026/01/01", "2026/12/31"); },
         kMonday8, true},
        {"monthly on the 05th, on the 5th", "PlanMonthy",
         [](PollerHarness& h) { return h.InsertMonthy("x", "05", "08:00:00", "2026/01/01", "2026/12/31"); },
         LocalTime(2026, 12, 5, 8, 0, 0), true},
        {"monthly on the unpadded 5, on the 5th", "PlanMonthy",
         [](PollerHarness& h) { return h.InsertMonthy("x", "5", "08:00:00", "2026/01/01", "2026/12/31"); },
         LocalTime(2026, 12, 5, 8, 0, 0), false},
        {"monthly on the 31st, on the last of November", "PlanMonthy",
         [](PollerHarness& h) { return h.InsertMonthy("x", "31", "08:00:00", "2026/01/01", "2026/12/31"); },
         LocalTime(2026, 11, 30, 8, 0, 0), false},
        {"monthly, period not begun", "PlanMonthy",
         [](PollerHarness& h) { return h.InsertMonthy("x", "14", "08:00:00", "2026/12/15", "2027/12/31"); },
         kMonday8, false},
        {"today, saved today", "PlanToday",
         [](PollerHarness& h) { return h.InsertToday("x", "2026/12/14", "08:00:00"); }, kMonday8, true},
        {"today, saved yesterday", "PlanToday",
         [](PollerHarness& h) { return h.InsertToday("x", "2026/12/13", "08:00:00"); }, kMonday8, false},
        {"today, run this second", "PlanToday",
         [](PollerHarness& h) { return h.InsertToday("x", "2026/12/14", "08:00:00", "2026/12/14 08:00:00"); },
         kMonday8, false},
        {"run now, pending", "PlanNow", [](PollerHarness& h) { return h.InsertNow("x"); }, kMonday8, true},
        {"run now, re-run", "PlanNow", [](PollerHarness& h) { return h.InsertNow("x", ""); }, kMonday8, true},
        {"run now, ran", "PlanNow", [](PollerHarness& h) { return h.InsertNow("x", "2026/12/14 07:00:00"); },
         kMonday8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PollerHarness harness;
        harness.AllSessionsIdle();
        const int logID = c.insert(harness);
        const std::string before = harness.RunDateTime(c.table, logID);
        harness.TickAt(c.tick + std::chrono::milliseconds(120));
        EXPECT_EQ(harness.console.PlanReservations().size(), c.due ? 1U : 0U);
        EXPECT_EQ(harness.Queued(0), c.due ? 1 : 0);
        EXPECT_EQ(harness.RunDateTime(c.table, logID), c.due ? PlanTick::At(c.tick).DateTimeText() : before);
        EXPECT_TRUE(harness.errors.All().empty());
    }
}

TEST(GetPlanThreadTest, EachDueRowGoesToItsOwnIdleSessionInTableAndLogIDOrderWithItsFields)
{
    PollerHarness harness;
    harness.AllSessionsIdle();
    harness.console.SetLanguage(1);
    harness.InsertNow("now");
    harness.InsertToday("today", "2026/12/14", "08:00:00");
    const int second = harness.InsertDay("day-2", "2026/12/01", "2026/12/31", "08:00:00", "1000000");
    harness.InsertMonthy("month", "14", "08:00:00", "2026/01/01", "2026/12/31");
    const int first = harness.InsertDay("day-1", "2026/12/01", "2026/12/31", "08:00:00", "1000000");
    harness.Insert("UPDATE PlanDay SET LogID=0 WHERE LogID=?", {first});
    const int one = harness.Insert(
        "INSERT INTO PlanOne (PlanName,PlanDateTime,TargetType,TargetID,UseState,PromptMusic,PlanMusic,EndMusic,"
        "NoteText,Volume,DefaultVolume,DelayPlayTime,RepeatTime,PlaySource,MicrophoneSource,PlayMicrophoneTime,"
        "PlanMusic2,PlanMusic3) VALUES('one','2026/12/14 08:00:00',1,'20001,20002','true','prompt.wav','a.wav',"
        "'end.wav','',40,'false',3,2,1,'USB Mic',90,'b.wav','c.wav')",
        {});

    harness.TickAt(kMonday8);

    EXPECT_EQ(harness.console.PlanReservations(),
              (std::vector<std::string>{"20001,20002", "day-1", "day-2", "month", "today", "now"}));
    for (int seat = 0; seat < PollerHarness::kSessions; ++seat)
        EXPECT_EQ(harness.Queued(seat), 1) << seat;
    // The sixth row found no idle session: reported, and marked as not started until a Re-run.
    EXPECT_EQ(harness.errors.Count("fn:GetPlanThread::GetPlanNowData LN:300 No seat for call setup"), 1);
    EXPECT_EQ(harness.RunDateTime("PlanNow", 1), "not started");

    const CallSessionCustomerInfo date = harness.Info(0);
    EXPECT_EQ(date.PlanLogID, one);
    EXPECT_EQ(date.BroadcastKind, PLAN_STATIONS_BROADCAST);
    EXPECT_EQ(date.PlanTargetID, "20001,20002");
    EXPECT_EQ(date.PlanDateTime, "2026/12/14 08:00:00");
    EXPECT_EQ(date.PlanKind, 0);
    EXPECT_EQ(date.PlanTypeText, "特定日排程");
    EXPECT_EQ(date.PlaySource, 1);
    EXPECT_EQ(date.DelayPlayTime, 3);
    EXPECT_EQ(date.RepeatTime, 2);
    EXPECT_EQ(date.PlanPromptMusic, "prompt.wav");
    EXPECT_EQ(date.PlanMusic, "a.wav");
    EXPECT_EQ(date.PlanMusic2, "b.wav");
    EXPECT_EQ(date.PlanMusic3, "c.wav");
    EXPECT_EQ(date.PlanEndMusic, "end.wav");
    EXPECT_EQ(date.MicrophoneSource, "USB Mic");
    EXPECT_EQ(date.PlayMicrophoneTime, 90);
    EXPECT_EQ(date.Volume, 40);

    const CallSessionCustomerInfo weekly = harness.Info(1);
    EXPECT_EQ(weekly.PlanLogID, 0);
    EXPECT_EQ(weekly.BroadcastKind, PLAN_GROUPS_BROADCAST);
    EXPECT_EQ(weekly.PlanKind, 1);
    EXPECT_EQ(weekly.PlanTypeText, "周排程");
    EXPECT_EQ(weekly.Volume, -1);
    EXPECT_EQ(harness.Info(2).PlanLogID, second);
    EXPECT_EQ(harness.Info(3).PlanTypeText, "月排程");
    EXPECT_EQ(harness.Info(4).PlanTypeText, "當日排程");

    // The ticks that follow in the same second find every row marked.
    harness.console.SetIdlePlanSeat(0);
    harness.TickAt(kMonday8 + std::chrono::milliseconds(800));
    EXPECT_EQ(harness.console.PlanReservations().size(), 6U);
}

TEST(GetPlanThreadTest, RunNowRowStartsAtTheNextTickAndAgainOnlyAfterARerun)
{
    PollerHarness harness;
    harness.console.SetIdlePlanSeat(2);
    const int row = harness.InsertNow("05");
    harness.TickAt(kMonday8);
    EXPECT_EQ(harness.Info(2).PlanTypeText, "Immediately Schedule");
    EXPECT_EQ(harness.Info(2).PlanKind, 4);
    EXPECT_EQ(harness.RunDateTime("PlanNow", row), "2026/12/14 08:00:00");
    harness.TickAt(kMonday8 + seconds(5));
    EXPECT_EQ(harness.Queued(2), 1);
    harness.Insert("UPDATE PlanNow SET RunDateTime='' WHERE LogID=?", {row});
    harness.TickAt(kMonday8 + seconds(6));
    EXPECT_EQ(harness.Queued(2), 2);
    EXPECT_EQ(harness.RunDateTime("PlanNow", row), "2026/12/14 08:00:06");
}

// A console that looks at the row's stamp when the poller asks for a
// session, and at whether another thread could take the database lock then.
class StampAtReservation : public FakeConsoleServices {
public:
    using FakeConsoleServices::FakeConsoleServices;
    int FindIdleHandleForPlanBroadcast(const std::string& targetID) override
    {
        databaseFree.push_back(std::async(std::launch::async, [this] {
                                   DatabaseMutex& lock = GetConfigDatabase().DatabaseLock();
                                   const bool free = lock.try_lock();
                                   if (free)
                                       lock.unlock();
                                   return free;
                               }).get());
        const DatabaseRows rows = GetConfigDatabase().Query("select RunDateTime from PlanNow where TargetID=?", {targetID});
        stamps.push_back(rows.empty() ? "no row" : rows.front().Text(0));
        return FakeConsoleServices::FindIdleHandleForPlanBroadcast(targetID);
    }
    std::vector<std::string> stamps;
    std::vector<bool> databaseFree;
};

TEST(GetPlanThreadTest, RowIsMarkedRunBeforeItsBroadcastIsQueued)
{
    TempFolder folder;
    StampAtReservation console(folder.Path());
    PollerHarness harness(&console);
    console.SetIdlePlanSeat(0);
    harness.InsertNow("01");
    harness.TickAt(kMonday8);
    EXPECT_EQ(console.stamps, std::vector<std::string>{"2026/12/14 08:00:00"});
    EXPECT_EQ(harness.Queued(0), 1);
}

// A session thread takes the database lock while it holds its own (setting
// up a broadcast, writing a log row): the poller, which waits for a session's
// lock to write the broadcast into it, must not hold the database meanwhile.
TEST(GetPlanThreadTest, SessionIsReservedAndWrittenWithTheDatabaseFree)
{
    TempFolder folder;
    StampAtReservation console(folder.Path());
    PollerHarness harness(&console);
    console.SetIdlePlanSeats({0, 1});
    harness.InsertNow("01");
    harness.InsertNow("02");
    harness.TickAt(kMonday8);
    EXPECT_EQ(console.databaseFree, (std::vector<bool>{true, true}));
    EXPECT_EQ(harness.Queued(0), 1);
    EXPECT_EQ(harness.Queued(1), 1);
}

TEST(GetPlanThreadTest, RowWhoseMarkFailsIsReportedAndNeverBroadcast)
{
    PollerHarness harness;
    harness.console.SetIdlePlanSeat(0);
    harness.InsertNow("01");
    harness.InsertNow("02");
    harness.Insert("CREATE TRIGGER refuse BEFORE UPDATE ON PlanNow BEGIN SELECT RAISE(FAIL, 'disk full'); END", {});
    for (int tick = 0; tick < 3; ++tick)
        harness.TickAt(kMonday8 + std::chrono::milliseconds(200 * tick));
    EXPECT_TRUE(harness.console.PlanReservations().empty());
    EXPECT_EQ(harness.Queued(0), 0);
    // One report per tick: the walk of the table ends at the row it could not mark.
    EXPECT_EQ(harness.errors.Count("fn:GetPlanThread::UpdatePlanNowData LN:330 write data error: disk full"), 3);
}

TEST(GetPlanThreadTest, RowWithABadNumberIsReportedMarkedAndLeavesNoSessionReserved)
{
    PollerHarness harness;
    harness.console.SetIdlePlanSeat(0);
    const int bad = harness.InsertNow("01");
    harness.Insert("UPDATE PlanNow SET RepeatTime='twice' WHERE LogID=?", {bad});
    const int good = harness.InsertNow("02");
    harness.TickAt(kMonday8);
    EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"02"});
    EXPECT_EQ(harness.Info(0).PlanLogID, good);
    EXPECT_EQ(harness.RunDateTime("PlanNow", bad), "2026/12/14 08:00:00");
    EXPECT_EQ(harness.errors.Count("fn:GetPlanThread::GetPlanNowData LN:260 PlanNow LogID=1: RepeatTime is not a "
                                   "number: 'twice'"),
              1);
}

TEST(GetPlanThreadTest, SecondsNoTickSawAreWalkedUpToAMinuteBackEachWithItsOwnStamp)
{
    PollerHarness harness;
    harness.console.SetIdlePlanSeats({0, 1, 2, 3});
    const int atOne = harness.InsertOne("one", "2026/12/14 08:00:01");
    const int atThree = harness.InsertDay("three", "2026/12/01", "2026/12/31", "08:00:03", "1000000");
    const int atFour = harness.InsertToday("four", "2026/12/14", "08:00:04");
    const int tooOld = harness.InsertToday("too old", "2026/12/14", "08:00:10");
    const int inReach = harness.InsertMonthy("in reach", "14", "08:00:11", "2026/12/01", "2026/12/31");

    harness.TickAt(kMonday8);
    // A tick held up for four seconds.
    harness.TickAt(kMonday8 + seconds(5));
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"one", "three", "four"}));
    EXPECT_EQ(harness.RunDateTime("PlanOne", atOne), "2026/12/14 08:00:01");
    EXPECT_EQ(harness.RunDateTime("PlanDay", atThree), "2026/12/14 08:00:03");
    EXPECT_EQ(harness.RunDateTime("PlanToday", atFour), "2026/12/14 08:00:04");
    EXPECT_EQ(harness.Info(0).PlanDateTime, "2026/12/14 08:00:01");

    // The clock stepped forward by more than a minute: only the last minute is walked.
    harness.TickAt(kMonday8 + seconds(71));
    EXPECT_EQ(harness.RunDateTime("PlanToday", tooOld), "NULL");
    EXPECT_EQ(harness.RunDateTime("PlanMonthy", inReach), "2026/12/14 08:00:11");

    // A clock stepped back walks nothing twice.
    harness.TickAt(kMonday8 + seconds(2));
    harness.TickAt(kMonday8 + seconds(6));
    EXPECT_EQ(harness.console.PlanReservations().size(), 4U);
}

// Another program (the sqlite3 program, a database browser) holding a write
// transaction over a row's second must not cost the broadcast: the row runs
// once, on time or once the file is free again, with its own second's stamp.
TEST(GetPlanThreadTest, ARowDueWhileAnotherProgramHoldsTheFileRunsOnceItIsFree)
{
    using std::chrono::milliseconds;
    struct LockCase {
        const char* name;
        milliseconds heldPastTheDueSecond;
        const char* stamp;
    };
    const LockCase cases[] = {
        {"let go within the due second", milliseconds(-400), "2026/12/14 08:00:00"},
        {"held five seconds", milliseconds(5000), "2026/12/14 08:00:00"},
        {"held half a minute", milliseconds(30000), "2026/12/14 08:00:00"},
    };
    for (const LockCase& lockCase : cases) {
        SCOPED_TRACE(lockCase.name);
        PollerHarness harness;
        harness.console.SetIdlePlanSeat(0);
        const int bell = harness.InsertToday("bell", "2026/12/14", "08:00:00");
        auto at = kMonday8 - milliseconds(400);
        {
            OutsideWriteTransaction outside(harness.console.GetConfigDatabase().FilePath());
            for (; at < kMonday8 + seconds(1) + lockCase.heldPastTheDueSecond; at += milliseconds(200))
                harness.TickAt(at);
        }
        for (int tick = 0; tick < 10; ++tick, at += milliseconds(200))
            harness.TickAt(at);
        EXPECT_EQ(harness.RunDateTime("PlanToday", bell), lockCase.stamp);
        EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"bell"});
    }
}

// Rows for one group held up by another program's lock start in the order of
// their seconds once the file is free, one at a time, each once the session of
// the one before it is idle again, and before the tick's own second; a row
// found more than ten minutes late is marked with its second and named in the
// system log instead of played; the lock is reported once, not at every tick.
TEST(GetPlanThreadTest, RowsHeldUpByAnotherProgramsLockStartInOrderOrAreNamedWhenTooLate)
{
    using std::chrono::minutes;
    PollerHarness harness;
    harness.console.SetIdlePlanSeats({0, 1, 2, 3});
    const int tooLate = harness.InsertToday("01", "2026/12/14", "08:00:00");
    const int second = harness.InsertDay("01", "2026/12/01", "2026/12/31", "08:06:00", "1000000");
    const int first = harness.InsertMonthy("01", "14", "08:05:00", "2026/12/01", "2026/12/31");
    const int now = harness.InsertOne("01", "2026/12/14 08:10:01");
    harness.InsertNow("run now");
    harness.TickWhileHeld({kMonday8, kMonday8 + minutes(5), kMonday8 + minutes(6), kMonday8 + minutes(8)});
    EXPECT_TRUE(harness.console.PlanReservations().empty());
    EXPECT_EQ(harness.errors.Count("database is locked"), 1);

    // Six hundred seconds a tick: the second tick comes to 08:10:01. The
    // run-now row starts at once; the second row waits while the first plays on seat 0.
    auto at = kMonday8 + minutes(10) + seconds(1);
    harness.TickAt(at);
    harness.TickAt(at += std::chrono::milliseconds(200));
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "run now"}));
    EXPECT_EQ(harness.RunDateTime("PlanDay", second), "NULL");
    EXPECT_EQ(harness.Info(0).PlanDateTime, "2026/12/14 08:05:00");
    // Each time seat 0 is idle again the next row starts there: "now", due
    // at the tick's own second while the second row waited, comes after it.
    for (const char* next : {"2026/12/14 08:06:00", "2026/12/14 08:10:01"}) {
        harness.TickAt(at += std::chrono::milliseconds(200));
        EXPECT_NE(harness.Info(0).PlanDateTime, next);
        harness.console.SetIdlePlanSeats({0, 2, 3});
        harness.TickAt(at += std::chrono::milliseconds(200));
        EXPECT_EQ(harness.Info(0).PlanDateTime, next);
    }
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "run now", "01", "01"}));
    EXPECT_EQ(harness.RunDateTime("PlanToday", tooLate), "2026/12/14 08:00:00");
    EXPECT_EQ(harness.RunDateTime("PlanMonthy", first), "2026/12/14 08:05:00");
    EXPECT_EQ(harness.RunDateTime("PlanDay", second), "2026/12/14 08:06:00");
    EXPECT_EQ(harness.RunDateTime("PlanOne", now), "2026/12/14 08:10:01");
    EXPECT_EQ(harness.console.SystemLog(),
              std::vector<std::string>{"Schedule not played, another program held the database past its time: "
                                       "Today Schedule \"today\" 2026/12/14 08:00:00"});
}

// A bell that finds every session busy is said in the system log, in the
// language in force; a run-now row is marked "not started" as before.
TEST(GetPlanThreadTest, ARowThatFindsNoSessionIsNamedInTheSystemLog)
{
    PollerHarness harness;
    harness.console.SetLanguage(1);
    harness.InsertDay("weekly", "2026/12/01", "2026/12/31", "08:00:00", "1000000");
    const int now = harness.InsertNow("run now");
    harness.TickAt(kMonday8);
    EXPECT_EQ(harness.console.SystemLog(),
              std::vector<std::string>{"排程未播放,沒有空閒的通話: 周排程 \"day\" 2026/12/14 08:00:00"});
    EXPECT_EQ(harness.RunDateTime("PlanNow", now), "not started");
}

TEST(GetPlanThreadTest, NothingRunsWhileTheConsoleIsNotRunningNorLaterForSecondsThatPassedMeanwhile)
{
    PollerHarness harness;
    harness.console.SetIdlePlanSeat(0);
    harness.InsertOne("one", "2026/12/14 08:00:01");
    harness.TickAt(kMonday8);
    harness.misc.SetEnabled(false);
    harness.InsertNow("now");
    harness.TickAt(kMonday8 + seconds(1));
    EXPECT_TRUE(harness.console.PlanReservations().empty());
    harness.misc.SetEnabled(true);
    harness.TickAt(kMonday8 + seconds(2));
    EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"now"});
}

TEST(GetPlanThreadTest, MissingDatabaseIsReportedForEveryTableAndCreatesNoFile)
{
    PollerHarness harness;
    std::filesystem::remove(harness.console.GetConfigDatabase().FilePath());
    harness.TickAt(kMonday8);
    EXPECT_EQ(harness.errors.Count("Cannot open file error: "), 5);
    EXPECT_EQ(harness.errors.Count("fn:GetPlanThread::GetPlanMonthyDataCount LN:210 Cannot open file error: "), 1);
    EXPECT_FALSE(std::filesystem::exists(harness.console.GetConfigDatabase().FilePath()));
}

// A console whose earthquake settings fail once, as a settings file might.
class FailingOnce : public FakeConsoleServices {
public:
    using FakeConsoleServices::FakeConsoleServices;
    EARTHQUAKE_WARNING GetEarthquake() const override
    {
        if (!failed.exchange(true))
            throw std::runtime_error("settings unreadable");
        return FakeConsoleServices::GetEarthquake();
    }
    mutable std::atomic<bool> failed{false};
};

TEST(GetPlanThreadTest, ThreadReportsAFailedTickAndGoesOn)
{
    TempFolder folder;
    FailingOnce console(folder.Path());
    PollerHarness harness(&console);
    harness.SetNow(kMonday8);
    console.SetIdlePlanSeat(3);
    harness.poller->Start();
    WaitFor([&] { return harness.errors.Count("settings unreadable") != 0; });
    ASSERT_EQ(harness.errors.Count("fn:GetPlanThread::Execute LN:120 settings unreadable"), 1);
    harness.InsertNow("after");
    WaitFor([&] { return harness.Queued(3) != 0; });
    harness.poller->Stop();
    EXPECT_EQ(harness.Queued(3), 1);
}

TEST(GetPlanThreadTest, ConsoleHandsEachIdleSessionOneBroadcastAndTheRestFindNoSeat)
{
    TempFolder folder;
    ZoneTimeData zone; // outlives the sessions the console owns
    ConsoleCore console(folder.Path() + "/", nullptr);
    MakeNewConfigFileOnce(console.GetConfigDatabase().FilePath(), "secret");
    MiscellaneousInfo& misc = console.GetMiscInfo();
    misc.SetEnabled(true);
    misc.SetSessionCount(2);
    misc.SetCalledLegCount(1);
    for (int seat = 0; seat < 2; ++seat) {
        CallSession::Wiring wiring;
        wiring.Seat = seat;
        wiring.ZoneTime = &zone;
        wiring.MiscInfo = &misc;
        wiring.Console = &console;
        console.SetCallSession(seat, std::make_unique<CallSession>(wiring));
    }
    for (const char* target : {"01", "02", "03"})
        console.GetConfigDatabase().Execute("INSERT INTO PlanNow (PlanName,TargetType,TargetID,Volume,DefaultVolume,"
                                            "DelayPlayTime,RepeatTime,PlaySource) VALUES('now',0,?,35,'true',0,0,0)",
                                            {target});
    ReportLines errors;
    ReportErrorInfo errorInfo;
    errorInfo.SetSendToDebugOutput(true);
    ReportErrorThread errorReporter;
    errorReporter.SetInfo(&errorInfo);
    GetPlanThread::Wiring wiring;
    wiring.Console = &console;
    wiring.ErrorReporter = &errorReporter;
    wiring.MiscInfo = &misc;
    wiring.Clock = [] { return kMonday8; };
    GetPlanThread poller(wiring);

    poller.RunTick();
    poller.RunTick();

    for (int seat = 0; seat < 2; ++seat) {
        EXPECT_EQ(console.GetCallSession(seat)->GetQueueCount(), 1) << seat;
        EXPECT_EQ(console.GetCallSession(seat)->GetShownInfo().CustomerInfo.PlanTargetID, seat == 0 ? "01" : "02");
    }
    EXPECT_EQ(errors.Count("No seat for call setup"), 1);
    const DatabaseRows pending =
        console.GetConfigDatabase().Query("select count(*) from PlanNow where RunDateTime is NULL");
    EXPECT_EQ(pending.front().Integer(0), 0);
}

// Bells a minute apart, each of which plays alone on the one free session,
// are not lost because another program held the file over both: once it is
// free the first plays, and the second waits for the session instead of
// being marked and named "no session was free".
TEST(GetPlanThreadTest, BellsHeldUpByALockEachGetASessionOnceOneIsFree)
{
    using std::chrono::minutes;
    struct LockCase {
        const char* name;
        bool held;
    };
    for (const LockCase& lockCase : {LockCase{"no lock", false}, LockCase{"both held by one lock", true}}) {
        SCOPED_TRACE(lockCase.name);
        PollerHarness harness;
        const int first = harness.InsertToday("first", "2026/12/14", "08:00:00");
        const int second = harness.InsertToday("second", "2026/12/14", "08:01:00");
        // One session, free again a few seconds after each bell started (a bell lasts seconds).
        harness.console.SetIdlePlanSeats({0});
        if (lockCase.held) {
            OutsideWriteTransaction outside(harness.console.GetConfigDatabase().FilePath());
            for (const auto at : {kMonday8, kMonday8 + minutes(1), kMonday8 + minutes(1) + seconds(20)})
                harness.TickAt(at);
        } else {
            harness.TickAt(kMonday8);
            harness.TickAt(kMonday8 + seconds(5));
            harness.console.SetIdlePlanSeats({0});
            harness.TickAt(kMonday8 + minutes(1));
        }
        harness.TickAt(kMonday8 + minutes(1) + seconds(30));
        harness.console.SetIdlePlanSeats({0});
        for (int tick = 1; tick <= 5; ++tick)
            harness.TickAt(kMonday8 + minutes(1) + seconds(30) + tick * std::chrono::milliseconds(200));
        // The one session's last broadcast is the second bell, stamped with its own second.
        EXPECT_EQ(harness.Info(0).PlanDateTime, "2026/12/14 08:01:00");
        EXPECT_EQ(harness.RunDateTime("PlanToday", first), "2026/12/14 08:00:00");
        EXPECT_EQ(harness.RunDateTime("PlanToday", second), "2026/12/14 08:01:00");
        EXPECT_TRUE(harness.console.SystemLog().empty()) << harness.console.SystemLog().front();
    }
}

// Two bells for one group held up by one lock, with sessions to spare: the
// second starts only once the first one's session is idle again, and a bell
// of the group due while it waits starts after it, each stamped with its own
// second. Once no caught-up bell plays to its stations, a bell starts in its
// second as ever.
TEST(GetPlanThreadTest, HeldBellsPlayOneAtATimeThoughSessionsAreFree)
{
    PollerHarness harness;
    harness.AllSessionsIdle();
    const int first = harness.InsertToday("01", "2026/12/14", "08:00:00");
    const int second = harness.InsertToday("01", "2026/12/14", "08:00:10");
    harness.TickWhileHeld({kMonday8, kMonday8 + seconds(10), kMonday8 + seconds(19)});
    harness.TickAt(kMonday8 + seconds(20));
    EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"01"});
    EXPECT_EQ(harness.RunDateTime("PlanToday", first), "2026/12/14 08:00:00");
    EXPECT_EQ(harness.RunDateTime("PlanToday", second), "NULL");

    const int meanwhile = harness.InsertToday("01", "2026/12/14", "08:00:25");
    harness.TickAt(kMonday8 + seconds(25));
    harness.TickAt(kMonday8 + seconds(26));
    EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"01"});

    // Seat 0, where the first bell played, is idle again: the second bell takes it.
    harness.AllSessionsIdle();
    harness.TickAt(kMonday8 + seconds(27));
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "01"}));
    EXPECT_EQ(harness.Info(0).PlanDateTime, "2026/12/14 08:00:10");
    EXPECT_EQ(harness.RunDateTime("PlanToday", meanwhile), "NULL");
    harness.AllSessionsIdle();
    harness.TickAt(kMonday8 + seconds(28));
    EXPECT_EQ(harness.Info(0).PlanDateTime, "2026/12/14 08:00:25");
    EXPECT_EQ(harness.RunDateTime("PlanToday", second), "2026/12/14 08:00:10");
    EXPECT_EQ(harness.RunDateTime("PlanToday", meanwhile), "2026/12/14 08:00:25");

    // A bell of another group due while the last one still plays on seat 0 starts at once elsewhere.
    harness.InsertToday("03", "2026/12/14", "08:00:40");
    harness.TickAt(kMonday8 + seconds(40));
    EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "01", "01", "03"}));
    EXPECT_TRUE(harness.console.SystemLog().empty());
}

// A held-up bell that finds no idle session waits for one, and is named in the
// system log, with its own second as its stamp, only once it is ten minutes late.
TEST(GetPlanThreadTest, AHeldBellWaitsForASessionUpToTenMinutes)
{
    PollerHarness harness;
    const int bell = harness.InsertToday("01", "2026/12/14", "08:00:00");
    harness.TickWhileHeld({kMonday8});
    for (const auto at : {kMonday8 + seconds(1), kMonday8 + std::chrono::minutes(10)})
        harness.TickAt(at);
    EXPECT_EQ(harness.RunDateTime("PlanToday", bell), "NULL");
    EXPECT_TRUE(harness.console.SystemLog().empty());
    EXPECT_EQ(harness.errors.Count("No seat for call setup"), 0);

    harness.TickAt(kMonday8 + std::chrono::minutes(10) + seconds(1));
    EXPECT_EQ(harness.RunDateTime("PlanToday", bell), "2026/12/14 08:00:00");
    EXPECT_EQ(harness.console.SystemLog(),
              std::vector<std::string>{"Schedule not played, no session was free: Today Schedule \"today\" "
                                       "2026/12/14 08:00:00"});
    EXPECT_TRUE(harness.console.PlanReservations().empty());
}

// At the stop, every bell still held up (by the lock, or waiting for its
// turn) is named in the system log as not played and left unmarked; the bells
// that played and the run-now rows are not named, and naming again names nothing.
TEST(GetPlanThreadTest, BellsStillHeldUpAtTheStopAreNamedAsNotPlayed)
{
    struct StopCase {
        const char* name;
        bool lockLetGo;
        std::vector<std::string> named;
    };
    const std::string stopped = "Schedule not played, the program stopped before it could play: Today Schedule ";
    const StopCase cases[] = {
        {"during the lock", false,
         {stopped + "\"today\" 2026/12/14 08:00:00", stopped + "\"today\" 2026/12/14 08:00:05"}},
        {"while the second waits for its turn", true, {stopped + "\"today\" 2026/12/14 08:00:05"}},
    };
    for (const StopCase& stopCase : cases) {
        SCOPED_TRACE(stopCase.name);
        PollerHarness harness;
        harness.AllSessionsIdle();
        harness.InsertToday("01", "2026/12/14", "08:00:00");
        const int waiting = harness.InsertToday("01", "2026/12/14", "08:00:05");
        harness.InsertToday("01", "2026/12/14", "08:00:30");
        {
            OutsideWriteTransaction outside(harness.console.GetConfigDatabase().FilePath());
            for (const auto at : {kMonday8, kMonday8 + seconds(5), kMonday8 + seconds(6)})
                harness.TickAt(at);
            if (!stopCase.lockLetGo)
                harness.poller->NameHeldRowsNotPlayed();
        }
        if (stopCase.lockLetGo) {
            harness.InsertNow("now");
            harness.TickAt(kMonday8 + seconds(7));
            harness.poller->NameHeldRowsNotPlayed();
        }
        harness.poller->NameHeldRowsNotPlayed();
        EXPECT_EQ(harness.console.SystemLog(), stopCase.named);
        EXPECT_EQ(harness.RunDateTime("PlanToday", waiting), "NULL");
    }
}

// Bells held up at the stop by a lock that keeps even readers out (the
// rollback journal under BEGIN EXCLUSIVE) cannot be read to be named: one line
// names the span, in the error log and in syslog, where a stop's rows go that
// the file cannot take.
TEST(GetPlanThreadTest, BellsHeldUpByALockThatKeepsReadersOutAreNamedInSyslogAtTheStop)
{
    PollerHarness harness;
    harness.AllSessionsIdle();
    harness.InsertToday("01", "2026/12/14", "08:00:05");
    SystemLogLines syslog;
    {
        OutsideWriteTransaction outside(harness.console.GetConfigDatabase().FilePath(), "BEGIN EXCLUSIVE");
        for (const auto at : {kMonday8, kMonday8 + seconds(5), kMonday8 + seconds(6)})
            harness.TickAt(at);
        harness.poller->NameHeldRowsNotPlayed();
    }
    const std::string named = "Schedules held up since 2026/12/14 08:00:00 not played";
    EXPECT_EQ(syslog.Count(named), 1);
    EXPECT_EQ(harness.errors.Count(named), 1);
    EXPECT_TRUE(harness.console.PlanReservations().empty());
}

} // namespace
} // namespace zelmora::test
