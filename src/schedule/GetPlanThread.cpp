#include "schedule/GetPlanThread.h"

#include "config/ConfigDatabase.h"
#include "config/ConsoleServices.h"
#include "config/DatabaseError.h"
#include "platform/DateTimeText.h"
#include "runtime/CallSessionEventData.h"
#include "runtime/MiscellaneousInfo.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/SessionEventCodes.h"
#include "schedule/PlanBroadcast.h"
#include "schedule/PlanTable.h"
#include "session/CallSession.h"

#include <algorithm>
#include <stdexcept>

namespace zelmora {
namespace {

std::string OperationName(const char* verb, const PlanTable& table, const char* suffix)
{
    return std::string("GetPlanThread::") + verb + table.Name + suffix;
}

} // namespace

GetPlanThread::GetPlanThread(Wiring wiring)
    : LoopThread(TickMs), m_wiring(std::move(wiring)),
      m_ownAlarmFiles(m_wiring.AlarmFiles != nullptr
                          ? nullptr
                          : std::make_unique<EarthquakeAlarmFiles>(m_wiring.Console->GetSettingsFile())),
      m_alarmFiles(m_wiring.AlarmFiles != nullptr ? *m_wiring.AlarmFiles : *m_ownAlarmFiles)
{
}

GetPlanThread::~GetPlanThread()
{
    Stop();
}

void GetPlanThread::RunPass()
{
    RunTick();
}

void GetPlanThread::OnPassException(const std::exception& error)
{
    ReportError("GetPlanThread::Execute", ExecuteLine, error.what());
}

void GetPlanThread::RunTick()
{
    if (!m_wiring.MiscInfo->GetEnabled()) {
        // Rows that fell due before the start are not run later.
        m_lastSecond.reset();
        m_heldFrom.reset();
        m_caughtUpSeat.reset();
        return;
    }
    const auto now = m_wiring.Clock();
    const int64_t second = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
    // Rows held up at the last tick are caught up one at a time, and so is
    // every row that falls due before they are all under way.
    const bool catchingUp = m_heldFrom.has_value();
    const int64_t first = FirstSecondToWalk(second);
    m_lastSecond = second;
    m_heldFrom.reset();
    m_heldThisTick = false;

    for (int64_t earlier = first; earlier < second; ++earlier) {
        const bool playable = earlier >= second - kLatePlaySeconds;
        if (earlier - first >= kHeldSecondsPerTick || !WalkEarlierSecond(earlier, playable, catchingUp)) {
            m_heldFrom = earlier;
            break;
        }
    }
    // The tick's own second comes after every earlier one; only the run-now
    // rows, which belong to no second, start while earlier ones wait.
    const PlanTick tick = PlanTick::At(now);
    for (const PlanTable& table : PlanTables()) {
        if (table.IsTimeBound() && m_heldFrom.has_value())
            continue;
        const bool oneAtATime = catchingUp && table.IsTimeBound();
        if (!WalkTable(table, tick, true, oneAtATime) && table.IsTimeBound())
            m_heldFrom = second;
    }
    if (!m_heldFrom.has_value()) {
        m_caughtUpSeat.reset();
        m_waitedForSession = false;
    }
    m_heldLastTick = m_heldThisTick;
    GetEarthquakeData(tick);
}

void GetPlanThread::NameHeldRowsNotPlayed()
{
    if (!m_heldFrom.has_value() || !m_lastSecond.has_value())
        return;
    for (int64_t second = *m_heldFrom; second <= *m_lastSecond; ++second) {
        if (!NameHeldSecondNotPlayed(second)) {
            const auto from = std::chrono::system_clock::time_point(std::chrono::seconds(second));
            ReportError("GetPlanThread::NameHeldRowsNotPlayed", StopLine,
                        "Schedules held up since " + PlanTick::At(from).DateTimeText() + " not played");
            break;
        }
    }
    m_heldFrom.reset();
}

bool GetPlanThread::NameHeldSecondNotPlayed(int64_t second)
{
    const PlanTick tick = PlanTick::At(std::chrono::system_clock::time_point(std::chrono::seconds(second)));
    try {
        for (const PlanTable& table : PlanTables()) {
            if (!table.IsTimeBound())
                continue;
            const PlanStatement due = table.DueRowsStatement(tick);
            const DatabaseRows rows =
                m_wiring.Console->GetConfigDatabase().GetKeptConnection().Query(due.Sql, due.Values);
            for (const DatabaseRow& row : rows) {
                try {
                    const PlanBroadcast broadcast =
                        PlanBroadcast::FromRow(row, table.Kind, tick, m_wiring.Console->GetLanguage());
                    NameRowNotPlayed(broadcast, NotPlayed::Stopped);
                } catch (const std::invalid_argument&) {
                    // A row whose values do not convert would not have played either.
                }
            }
        }
    } catch (const std::exception& error) {
        ReportError("GetPlanThread::NameHeldRowsNotPlayed", StopLine, error.what());
        return false;
    }
    return true;
}

int64_t GetPlanThread::FirstSecondToWalk(int64_t second) const
{
    // Held-up seconds are walked however long the lock lasted; a clock set
    // back before them walks them when it comes to them again.
    if (m_heldFrom.has_value())
        return std::min(*m_heldFrom, second);
    if (m_lastSecond.has_value() && *m_lastSecond < second)
        return std::max(*m_lastSecond + 1, second - kCatchUpSeconds);
    return second;
}

bool GetPlanThread::WalkEarlierSecond(int64_t second, bool playable, bool catchingUp)
{
    const PlanTick tick = PlanTick::At(std::chrono::system_clock::time_point(std::chrono::seconds(second)));
    for (const PlanTable& table : PlanTables()) {
        if (table.IsTimeBound() && !WalkTable(table, tick, playable, catchingUp))
            return false;
    }
    return true;
}

bool GetPlanThread::WalkTable(const PlanTable& table, const PlanTick& tick, bool playable, bool catchingUp)
{
    // Each turn takes the due row with the smallest LogID and marks it, so
    // the turns take the due rows one after another. A turn that takes no
    // row ends the walk: a further one would meet the same failure.
    const std::optional<int> count = GetPlanDataCount(table, tick);
    if (!count.has_value())
        return false;
    for (int turn = 0; turn < *count; ++turn) {
        const RowTake take = GetPlanData(table, tick, playable, catchingUp);
        if (take == RowTake::FileHeld || take == RowTake::Wait)
            return false;
        if (take == RowTake::NoRow)
            break;
    }
    return true;
}

std::optional<int> GetPlanThread::GetPlanDataCount(const PlanTable& table, const PlanTick& tick)
{
    const std::string operation = OperationName("Get", table, "DataCount");
    try {
        const PlanStatement count = table.CountStatement(tick);
        const DatabaseRows rows =
            m_wiring.Console->GetConfigDatabase().GetKeptConnection().Query(count.Sql, count.Values);
        return rows.empty() ? 0 : rows.front().Integer(0, 0);
    } catch (const DatabaseError& error) {
        if (error.IsBusy()) {
            ReportHeld(operation, CountLine, error.what());
            return std::nullopt;
        }
        ReportError(operation, CountLine, error.what());
    } catch (const std::exception& error) {
        ReportError(operation, CountLine, error.what());
    }
    return 0;
}

GetPlanThread::RowTake GetPlanThread::GetPlanData(const PlanTable& table, const PlanTick& tick, bool playable,
                                                  bool catchingUp)
{
    // A row that waits stays unmarked, so nothing but its turn can start it.
    // A session taken by someone else between this look and the reservation
    // below still costs the row, as it does a row due on time.
    if (catchingUp && playable && CaughtUpRowMustWait())
        return RowTake::Wait;
    const std::string operation = OperationName("Get", table, "Data");
    std::optional<PlanBroadcast> broadcast;
    const RowTake take = TakeDueRow(table, tick, operation, broadcast);
    if (take != RowTake::Taken || !broadcast.has_value())
        return take;
    if (!playable) {
        NameRowNotPlayed(*broadcast, m_waitedForSession ? NotPlayed::NoSession : NotPlayed::FileHeldTooLong);
        return take;
    }
    // The database lock is released by now: a session thread holds its own
    // lock while it handles an event and may take the database lock inside,
    // so a session must never be waited for while the database is held.
    try {
        const int seat = m_wiring.Console->FindIdleHandleForPlanBroadcast(broadcast->PlanTargetID);
        if (seat < 0 || !StartBroadcast(seat, *broadcast)) {
            ReportError(operation, NoSeatLine, "No seat for call setup");
            // A run-now row has no later second to wait for: without this it would show a run that never played.
            if (table.Kind == PlanKind::Now)
                MarkNotStarted(table, broadcast->PlanLogID);
            else
                NameRowNotPlayed(*broadcast, NotPlayed::NoSession);
        } else if (catchingUp) {
            m_caughtUpSeat = seat;
        }
    } catch (const std::exception& error) {
        ReportError(operation, ReadLine, error.what());
    }
    return take;
}

GetPlanThread::RowTake GetPlanThread::TakeDueRow(const PlanTable& table, const PlanTick& tick,
                                                 const std::string& operation, std::optional<PlanBroadcast>& broadcast)
{
    try {
        ConfigDatabase& database = m_wiring.Console->GetConfigDatabase();
        const std::lock_guard guard(database.DatabaseLock());
        KeptDatabaseConnection& connection = database.GetKeptConnection();
        const PlanStatement read = table.ReadStatement(tick);
        const DatabaseRows rows = connection.Query(read.Sql, read.Values);
        if (rows.empty())
            return RowTake::NoRow;
        const DatabaseRow& row = rows.front();
        const int logID = row.Integer(PlanTable::LogIDColumn, -1);

        // The row's values are converted before a session is reserved, so
        // that no session stays reserved without its start event.
        std::string badRow;
        try {
            broadcast = PlanBroadcast::FromRow(row, table.Kind, tick, m_wiring.Console->GetLanguage());
        } catch (const std::invalid_argument& error) {
            badRow = error.what();
        }
        bool held = false;
        if (!UpdatePlanData(connection, table, tick, logID, held)) {
            broadcast.reset();
            return held ? RowTake::FileHeld : RowTake::NoRow;
        }
        if (!broadcast.has_value())
            ReportError(operation, ReadLine, std::string(table.Name) + " LogID=" + std::to_string(logID) + ": " + badRow);
        return RowTake::Taken;
    } catch (const DatabaseError& error) {
        broadcast.reset();
        if (error.IsBusy()) {
            ReportHeld(operation, ReadLine, error.what());
            return RowTake::FileHeld;
        }
        ReportError(operation, ReadLine, error.what());
        return RowTake::NoRow;
    } catch (const std::exception& error) {
        ReportError(operation, ReadLine, error.what());
        broadcast.reset();
        return RowTake::NoRow;
    }
}

bool GetPlanThread::UpdatePlanData(KeptDatabaseConnection& connection, const PlanTable& table, const PlanTick& tick,
                                   int logID, bool& held)
{
    const std::string operation = OperationName("Update", table, "Data");
    try {
        const PlanStatement mark = table.MarkStatement(tick, logID);
        connection.Execute(mark.Sql, mark.Values);
        return true;
    } catch (const DatabaseError& error) {
        held = error.IsBusy();
        if (held)
            ReportHeld(operation, UpdateLine, error.what());
        else
            ReportError(operation, UpdateLine, error.what());
    } catch (const std::exception& error) {
        ReportError(operation, UpdateLine, error.what());
    }
    return false;
}

bool GetPlanThread::CaughtUpRowMustWait()
{
    ConsoleServices& console = *m_wiring.Console;
    const bool mustWait =
        (m_caughtUpSeat.has_value() && !console.IsSessionIdle(*m_caughtUpSeat)) || !console.AnySessionIdle();
    m_waitedForSession = m_waitedForSession || mustWait;
    return mustWait;
}

void GetPlanThread::NameRowNotPlayed(const PlanBroadcast& broadcast, NotPlayed why)
{
    const bool chinese = m_wiring.Console->GetLanguage() == 1;
    std::string text;
    switch (why) {
    case NotPlayed::FileHeldTooLong:
        text = chinese ? "排程未播放,資料庫被其他程式鎖住超過其時間: "
                       : "Schedule not played, another program held the database past its time: ";
        break;
    case NotPlayed::NoSession:
        text = chinese ? "排程未播放,沒有空閒的通話: " : "Schedule not played, no session was free: ";
        break;
    case NotPlayed::Stopped:
        text = chinese ? "排程未播放,程式在播放前停止: " : "Schedule not played, the program stopped before it could play: ";
        break;
    }
    text += broadcast.PlanTypeText + " \"" + broadcast.PlanName + "\" " + broadcast.PlanDateTime;
    m_wiring.Console->WriteSystemLog(text);
}

void GetPlanThread::ReportHeld(const std::string& method, int line, const std::string& message)
{
    // A lock held for minutes would otherwise write a line at every tick.
    if (!m_heldLastTick && !m_heldThisTick)
        ReportError(method, line, message);
    m_heldThisTick = true;
}

void GetPlanThread::MarkNotStarted(const PlanTable& table, int logID)
{
    try {
        ConfigDatabase& database = m_wiring.Console->GetConfigDatabase();
        const std::lock_guard guard(database.DatabaseLock());
        const PlanStatement mark = table.NotStartedStatement(logID);
        database.GetKeptConnection().Execute(mark.Sql, mark.Values);
    } catch (const std::exception& error) {
        ReportError(OperationName("Update", table, "Data"), UpdateLine, error.what());
    }
}

bool GetPlanThread::StartBroadcast(int seat, const PlanBroadcast& broadcast)
{
    CallSession* session = m_wiring.Console->GetCallSession(seat);
    if (session == nullptr)
        return false;
    session->UpdateCustomerInfo([&broadcast](CallSessionCustomerInfo& info) { broadcast.WriteTo(info); });
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(START_BROADCAST_EVENT);
    session->DispatchNewMem(std::move(record));
    return true;
}

void GetPlanThread::Pause(int milliseconds)
{
    if (m_wiring.Sleep)
        m_wiring.Sleep(milliseconds);
    else
        PauseUnlessStopped(milliseconds);
}

void GetPlanThread::ReportError(const std::string& method, int line, const std::string& message) const
{
    if (m_wiring.ErrorReporter != nullptr)
        m_wiring.ErrorReporter->ReportErrorThreadSafe(ReportTimeText(m_wiring.Clock()), method, line, message);
}

} // namespace zelmora
