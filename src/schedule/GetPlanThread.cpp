#include "schedule/GetPlanThread.h"

#include "config/ConfigDatabase.h"
#include "config/ConsoleServices.h"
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
        return;
    }
    const auto now = m_wiring.Clock();
    const int64_t second = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
    int64_t firstMissed = second;
    if (m_lastSecond.has_value() && *m_lastSecond < second)
        firstMissed = std::max(*m_lastSecond + 1, second - kCatchUpSeconds);
    m_lastSecond = second;

    for (int64_t missed = firstMissed; missed < second; ++missed) {
        const PlanTick missedTick =
            PlanTick::At(std::chrono::system_clock::time_point(std::chrono::seconds(missed)));
        for (const PlanTable& table : PlanTables()) {
            if (table.IsTimeBound())
                WalkTable(table, missedTick);
        }
    }
    const PlanTick tick = PlanTick::At(now);
    for (const PlanTable& table : PlanTables())
        WalkTable(table, tick);
    GetEarthquakeData(tick);
}

void GetPlanThread::WalkTable(const PlanTable& table, const PlanTick& tick)
{
    // Each turn takes the due row with the smallest LogID and marks it, so
    // the turns take the due rows one after another. A turn that takes no
    // row ends the walk: a further one would meet the same failure.
    const int count = GetPlanDataCount(table, tick);
    for (int turn = 0; turn < count; ++turn) {
        if (!GetPlanData(table, tick))
            break;
    }
}

int GetPlanThread::GetPlanDataCount(const PlanTable& table, const PlanTick& tick)
{
    try {
        const PlanStatement count = table.CountStatement(tick);
        const DatabaseRows rows =
            m_wiring.Console->GetConfigDatabase().GetKeptConnection().Query(count.Sql, count.Values);
        return rows.empty() ? 0 : rows.front().Integer(0, 0);
    } catch (const std::exception& error) {
        ReportError(OperationName("Get", table, "DataCount"), CountLine, error.what());
        return 0;
    }
}

bool GetPlanThread::GetPlanData(const PlanTable& table, const PlanTick& tick)
{
    const std::string operation = OperationName("Get", table, "Data");
    std::optional<PlanBroadcast> broadcast;
    if (!TakeDueRow(table, tick, operation, broadcast))
        return false;
    if (!broadcast.has_value())
        return true;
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
        }
    } catch (const std::exception& error) {
        ReportError(operation, ReadLine, error.what());
    }
    return true;
}

bool GetPlanThread::TakeDueRow(const PlanTable& table, const PlanTick& tick, const std::string& operation,
                               std::optional<PlanBroadcast>& broadcast)
{
    try {
        ConfigDatabase& database = m_wiring.Console->GetConfigDatabase();
        const std::lock_guard guard(database.DatabaseLock());
        KeptDatabaseConnection& connection = database.GetKeptConnection();
        const PlanStatement read = table.ReadStatement(tick);
        const DatabaseRows rows = connection.Query(read.Sql, read.Values);
        if (rows.empty())
            return false;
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
        if (!UpdatePlanData(connection, table, tick, logID)) {
            broadcast.reset();
            return false;
        }
        if (!broadcast.has_value())
            ReportError(operation, ReadLine, std::string(table.Name) + " LogID=" + std::to_string(logID) + ": " + badRow);
        return true;
    } catch (const std::exception& error) {
        ReportError(operation, ReadLine, error.what());
        broadcast.reset();
        return false;
    }
}

bool GetPlanThread::UpdatePlanData(KeptDatabaseConnection& connection, const PlanTable& table, const PlanTick& tick,
                                   int logID)
{
    try {
        const PlanStatement mark = table.MarkStatement(tick, logID);
        connection.Execute(mark.Sql, mark.Values);
        return true;
    } catch (const std::exception& error) {
        ReportError(OperationName("Update", table, "Data"), UpdateLine, error.what());
        return false;
    }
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
