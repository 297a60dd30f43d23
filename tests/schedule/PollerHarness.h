#pragma once

// The schedule poller on a real "Config.a" in a temporary folder, with a
// stand-in console, a clock the test sets (and a steady clock that stands
// still unless the test moves it, as if every tick came at once), call sessions without a thread
// (what the poller queues stays in their queues), and the error reports
// collected from the debugger-output channel. Ticks run on the test's thread.

#include "console/FakeConsoleServices.h"
#include "support/LocalTime.h"
#include "support/NewConfigFileOnce.h"
#include "support/OutsideWriteTransaction.h"
#include "support/ReportLines.h"
#include "support/TempFolder.h"

#include "platform/DebugTrace.h"
#include "runtime/MiscellaneousInfo.h"
#include "runtime/ReportErrorInfo.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/ZoneTimeData.h"
#include "schedule/GetPlanThread.h"
#include "session/CallSession.h"

#include <chrono>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelmora::test {

// Monday 14 December 2026, 08:00:00: the moment most poller tests tick at.
inline const auto kMonday8 = LocalTime(2026, 12, 14, 8, 0, 0);

// Seconds since the epoch, as the poller counts them.
inline int64_t SecondsOf(std::chrono::system_clock::time_point at)
{
    return std::chrono::floor<std::chrono::seconds>(at.time_since_epoch()).count();
}

class PollerHarness {
public:
    static constexpr int kSessions = 5;

    explicit PollerHarness(FakeConsoleServices* console = nullptr)
        : m_ownConsole(console == nullptr ? std::make_unique<FakeConsoleServices>(folder.Path()) : nullptr),
          console(console == nullptr ? *m_ownConsole : *console)
    {
        MakeNewConfigFileOnce(this->console.GetConfigDatabase().FilePath(), "secret");
        misc.SetEnabled(true);
        misc.SetCalledLegCount(1);
        errorInfo.SetSendToDebugOutput(true);
        errorReporter.SetInfo(&errorInfo);
        for (int seat = 0; seat < kSessions; ++seat) {
            CallSession::Wiring wiring;
            wiring.Seat = seat;
            wiring.ZoneTime = &zone;
            wiring.MiscInfo = &misc;
            wiring.Console = &this->console;
            sessions.push_back(std::make_unique<CallSession>(wiring));
            this->console.SetCallSession(seat, sessions.back().get());
        }
        MakePoller();
        // Groups 01, 02 and 03 have a station each, none shared.
        for (const char* group : {"01", "02", "03"})
            AddStation(std::string("30") + group, {group});
    }

    // A new poller, as the console makes it at the start; `heldAtStart`: the
    // seconds in which the start waited for the file, and how long that
    // lasted by the steady clock when it was measured.
    void MakePoller(std::optional<SecondSpan> heldAtStart = std::nullopt,
                    std::optional<std::chrono::seconds> heldAtStartLasted = std::nullopt)
    {
        GetPlanThread::Wiring wiring;
        wiring.Console = &this->console;
        wiring.ErrorReporter = &errorReporter;
        wiring.MiscInfo = &misc;
        wiring.Clock = [this] {
            std::lock_guard guard(m_clockLock);
            return m_now;
        };
        wiring.SteadyClock = [this] {
            std::lock_guard guard(m_clockLock);
            return m_steady;
        };
        wiring.Sleep = [this](int milliseconds) {
            std::lock_guard guard(m_clockLock);
            sleeps.push_back(milliseconds);
        };
        wiring.HeldAtStart = heldAtStart;
        if (heldAtStartLasted.has_value())
            wiring.HeldAtStartLasted = *heldAtStartLasted;
        poller = std::make_unique<GetPlanThread>(wiring);
    }

    void SetNow(std::chrono::system_clock::time_point now)
    {
        std::lock_guard guard(m_clockLock);
        m_now = now;
    }
    // Time passes by the steady clock too (the system clock is set apart).
    void AdvanceSteady(std::chrono::steady_clock::duration elapsed)
    {
        std::lock_guard guard(m_clockLock);
        m_steady += elapsed;
    }
    void TickAt(std::chrono::system_clock::time_point now)
    {
        SetNow(now);
        poller->RunTick();
    }
    // Ticks at each moment while another program holds a write transaction on the file.
    void TickWhileHeld(std::initializer_list<std::chrono::system_clock::time_point> moments)
    {
        OutsideWriteTransaction outside(console.GetConfigDatabase().FilePath());
        for (const auto at : moments)
            TickAt(at);
    }
    // Every session is idle: the console hands them out in seat order.
    void AllSessionsIdle() { console.SetIdlePlanSeats({0, 1, 2, 3, 4}); }

    // An enabled station, member of the groups.
    void AddStation(const std::string& customerNO, const std::vector<std::string>& groups)
    {
        ConfigDatabase& database = console.GetConfigDatabase();
        database.Execute("INSERT INTO DeviceLists (CustomerNO,UseState,UserName) VALUES (?,'true',?)",
                         {customerNO, "Station " + customerNO});
        for (const std::string& group : groups)
            database.Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO) VALUES (?,?)", {group, customerNO});
    }

    // Inserts one row; returns its LogID.
    int Insert(const std::string& sql, const std::vector<SqlValue>& values)
    {
        ConfigDatabase& database = console.GetConfigDatabase();
        DatabaseConnection connection = database.Open();
        connection.Execute(sql, values);
        return connection.Query("select last_insert_rowid()").front().Integer(0);
    }
    int InsertNow(const std::string& targetID, SqlValue runDateTime = nullptr)
    {
        return Insert("INSERT INTO PlanNow (PlanName,TargetType,TargetID,RunDateTime,PromptMusic,PlanMusic,EndMusic,"
                      "NoteText,Volume,DefaultVolume,DelayPlayTime,RepeatTime,PlaySource,MicrophoneSource,"
                      "PlayMicrophoneTime,PlanMusic2,PlanMusic3) VALUES('now',0,?,?,'','bell.wav','','',35,'true',0,"
                      "0,0,'',30,'','')",
                      {targetID, runDateTime});
    }
    int InsertOne(const std::string& targetID, const std::string& planDateTime, SqlValue runDateTime = nullptr,
                  const char* useState = "true")
    {
        return Insert("INSERT INTO PlanOne (PlanName,PlanDateTime,TargetType,TargetID,UseState,RunDateTime,"
                      "PromptMusic,PlanMusic,EndMusic,NoteText,Volume,DefaultVolume,DelayPlayTime,RepeatTime,"
                      "PlaySource,MicrophoneSource,PlayMicrophoneTime,PlanMusic2,PlanMusic3) VALUES('one',?,0,?,?,?,"
                      "'','bell.wav','','',35,'true',0,0,0,'',30,'','')",
                      {planDateTime, targetID, useState, runDateTime});
    }
    // `weekdays`: seven flags, Monday first.
    int InsertDay(const std::string& targetID, const std::string& startDate, const std::string& endDate,
                  const std::string& planTime, const std::string& weekdays, SqlValue runDateTime = nullptr)
    {
        std::vector<SqlValue> values = {startDate, endDate, planTime, targetID, runDateTime};
        for (const char flag : weekdays)
            values.push_back(SqlBool(flag == '1'));
        return Insert("INSERT INTO PlanDay (PlanName,StartDate,EndDate,PlanTime,TargetType,TargetID,UseState,"
                      "RunDateTime,PromptMusic,PlanMusic,EndMusic,NoteText,Volume,DefaultVolume,DelayPlayTime,"
                      "RepeatTime,PlaySource,MicrophoneSource,PlayMicrophoneTime,OnMonday,OnTuesday,OnWednesday,"
                      "OnThursday,OnFriday,OnSaturday,OnSunday,PlanMusic2,PlanMusic3) VALUES('day',?,?,?,0,?,'true',"
                      "?,'','bell.wav','','',35,'true',0,0,0,'',30,?,?,?,?,?,?,?,'','')",
                      values);
    }
    int InsertMonthy(const std::string& targetID, const std::string& runDay, const std::string& planTime,
                     const std::string& startDate, const std::string& endDate, SqlValue runDateTime = nullptr)
    {
        return Insert("INSERT INTO PlanMonthy (PlanName,PlanDateTime,TargetType,TargetID,UseState,RunDateTime,"
                      "PromptMusic,PlanMusic,EndMusic,NoteText,Volume,DefaultVolume,DelayPlayTime,RepeatTime,"
                      "PlaySource,MicrophoneSource,PlayMicrophoneTime,RunDay,StartDate,EndDate,PlanMusic2,"
                      "PlanMusic3) VALUES('month',?,0,?,'true',?,'','bell.wav','','',35,'true',0,0,0,'',30,?,?,?,"
                      "'','')",
                      {planTime, targetID, runDateTime, runDay, startDate, endDate});
    }
    int InsertToday(const std::string& targetID, const std::string& planDate, const std::string& planTime,
                    SqlValue runDateTime = nullptr)
    {
        return Insert("INSERT INTO PlanToday (PlanName,PlanDateTime,TargetType,TargetID,UseState,RunDateTime,"
                      "PromptMusic,PlanMusic,EndMusic,NoteText,Volume,DefaultVolume,DelayPlayTime,RepeatTime,"
                      "PlaySource,MicrophoneSource,PlayMicrophoneTime,PlanMusic2,PlanMusic3,PlanDate) VALUES("
                      "'today',?,0,?,'true',?,'','bell.wav','','',35,'true',0,0,0,'',30,'','',?)",
                      {planTime, targetID, runDateTime, planDate});
    }
    // RunDateTime of a row; "NULL" for NULL.
    std::string RunDateTime(const std::string& table, int logID)
    {
        const DatabaseRows rows =
            console.GetConfigDatabase().Query("select RunDateTime from " + table + " where LogID=?", {logID});
        return rows.front().IsNull(0) ? "NULL" : rows.front().Text(0);
    }
    CallSessionCustomerInfo Info(int seat) { return sessions[static_cast<size_t>(seat)]->GetShownInfo().CustomerInfo; }
    int Queued(int seat) { return sessions[static_cast<size_t>(seat)]->GetQueueCount(); }

    TempFolder folder;

private:
    std::unique_ptr<FakeConsoleServices> m_ownConsole;
    std::mutex m_clockLock;
    std::chrono::system_clock::time_point m_now;
    std::chrono::steady_clock::time_point m_steady;

public:
    FakeConsoleServices& console;
    ReportLines errors;
    MiscellaneousInfo misc;
    ZoneTimeData zone;
    ReportErrorInfo errorInfo;
    ReportErrorThread errorReporter;
    std::vector<std::unique_ptr<CallSession>> sessions;
    std::vector<int> sleeps;
    std::unique_ptr<GetPlanThread> poller;
};

} // namespace zelmora::test
