#include "schedule/GetPlanThread.h"

#include "config/ConfigDatabase.h"
#include "config/ConsoleServices.h"
#include "config/DatabaseError.h"
#include "platform/DateTimeText.h"
#include "platform/EventLog.h"
#include "runtime/CallSessionEventData.h"
#include "runtime/MiscellaneousInfo.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/Reporter.h"
#include "runtime/SessionEventCodes.h"
#include "runtime/TextHelpers.h"
#include "schedule/PlanBroadcast.h"
#include "schedule/PlanTable.h"
#include "schedule/PlanTargetStations.h"
#include "session/CallSession.h"

#include <algorithm>
#include <stdexcept>

namespace zelmora {
namespace {

std::string OperationName(const char* verb, const PlanTable& table, const char* suffix)
{
    return std::string("GetPlanThread::") + verb + table.Name + suffix;
}

PlanTick TickOf(int64_t second)
{
    return PlanTick::At(std::chrono::system_clock::time_point(std::chrono::seconds(second)));
}

// The whole seconds the steady clock counted from one moment to another, one
// more for the system clock's seconds, which are cut off rather than rounded.
int64_t LivedSeconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::max<int64_t>(0, std::chrono::ceil<std::chrono::seconds>(to - from).count()) + 1;
}

} // namespace

GetPlanThread::GetPlanThread(Wiring wiring)
    : LoopThread(TickMs), m_wiring(std::move(wiring)),
      m_ownAlarmFiles(m_wiring.AlarmFiles != nullptr
                          ? nullptr
                          : std::make_unique<EarthquakeAlarmFiles>(m_wiring.Console->GetSettingsFile())),
      m_alarmFiles(m_wiring.AlarmFiles != nullptr ? *m_wiring.AlarmFiles : *m_ownAlarmFiles),
      m_heldAtStart(m_wiring.HeldAtStart)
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
        m_skipped.clear();
        m_lastSteady.reset();
        m_caughtUp.Clear();
        return;
    }
    const auto now = m_wiring.Clock();
    const auto steadyNow = m_wiring.SteadyClock();
    const int64_t second = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
    TakeHeldAtStart(second);
    ForgetSkippedFrom(second);
    SkipClockStep(second, steadyNow);
    // The rows of seconds held up at the last tick are caught up, and so are
    // those of the tick's own second when a tick held up came to it already,
    // whatever moment of that second the file came free.
    const bool caughtUp = m_heldFrom.has_value();
    const bool ownSecondHeld = caughtUp && *m_heldFrom <= second && second <= m_lastSecond.value_or(second - 1);
    const int64_t first = FirstSecondToWalk(second);
    m_lastSecond = second;
    m_tickMs = std::chrono::floor<std::chrono::milliseconds>(now.time_since_epoch()).count();
    m_lastSteady = steadyNow;
    m_heldFrom.reset();
    m_heldThisTick = false;

    // Rows that waited come before every row found later.
    m_caughtUp.ForgetEnded(*m_wiring.Console);
    if (!StartWaitingRows())
        m_heldFrom = first;
    int walked = 0;
    for (int64_t earlier = first; earlier < second && !m_heldFrom.has_value(); earlier = NextSecondToWalk(earlier)) {
        const bool playable = earlier >= second - kLatePlaySeconds;
        if (walked++ >= kHeldSecondsPerTick || !WalkEarlierSecond(earlier, playable, caughtUp)) {
            m_heldFrom = earlier;
            break; // the seconds after it, and what they skip, are for a later tick
        }
    }
    // The tick's own second comes after every earlier one; only the run-now
    // rows, which belong to no second, start while earlier ones are held.
    for (const PlanTable& table : PlanTables()) {
        if (table.IsTimeBound() && m_heldFrom.has_value())
            continue;
        if (!WalkTable(table, second, true, ownSecondHeld && table.IsTimeBound()) && table.IsTimeBound())
            m_heldFrom = second;
    }
    if (!m_heldFrom.has_value())
        m_skipped.clear();
    m_heldLastTick = m_heldThisTick;
    GetEarthquakeData(PlanTick::At(now));
}

// The wait's two ends are read from the system clock, which may have been
// set meanwhile; the steady clock tells how long the wait really lasted. A
// wait whose end came before its start, or that by the system clock was
// shorter than it really lasted (beyond the second each end is cut to), saw
// the clock set back: it is walked for as long as it lasted before its end,
// for the seconds before the step came again.
void GetPlanThread::TakeHeldAtStart(int64_t firstTick)
{
    if (!m_heldAtStart.has_value())
        return;
    const SecondSpan wait = *m_heldAtStart;
    const std::optional<std::chrono::seconds> lasted = m_wiring.HeldAtStartLasted;
    const int64_t lived = lasted.value_or(std::chrono::seconds(kLatePlaySeconds)).count() + 1;
    const bool setBack = wait.To < wait.From || (lasted.has_value() && wait.To - wait.From < lasted->count() - 1);
    m_heldFrom = setBack ? wait.To - lived : wait.From;
    m_lastSecond = wait.To;
    if (const std::optional<SkippedSeconds> skipped = ClockSkipped(wait.From, wait.To, lived))
        Skip(*skipped);
    if (wait.To + 1 < firstTick)
        Skip({SecondSpan{wait.To + 1, firstTick - 1}, false, 0});
    m_heldAtStart.reset();
}

// While held-up seconds wait to be walked, every second a clock set forward
// skipped would be added to them: hours of them would keep the rows due on
// time waiting while they are walked, and a stop while they are named.
void GetPlanThread::SkipClockStep(int64_t second, std::chrono::steady_clock::time_point steadyNow)
{
    if (!m_heldFrom.has_value() || !m_lastSecond.has_value() || !m_lastSteady.has_value())
        return;
    if (const std::optional<SkippedSeconds> skipped =
            ClockSkipped(*m_lastSecond, second, LivedSeconds(*m_lastSteady, steadyNow)))
        Skip(*skipped);
}

// A span already named stays named; its seconds that come again are due again.
void GetPlanThread::ForgetSkippedFrom(int64_t second)
{
    std::erase_if(m_skipped, [second](const SkippedSeconds& skipped) { return skipped.Span.From >= second; });
    for (SkippedSeconds& skipped : m_skipped) {
        if (skipped.Span.To < second)
            continue;
        skipped.Span.To = second - 1;
        skipped.SetForward = std::min(skipped.SetForward, second - skipped.Span.From);
    }
}

// Between two seconds of the system clock that only `lived` seconds really
// separate (one more than the steady clock's whole seconds, for the rounding),
// the clock was set forward somewhere: the first and the last `lived` seconds
// are kept, wherever the step was, and so are the last kLatePlaySeconds, whose
// rows may still play.
std::optional<GetPlanThread::SkippedSeconds> GetPlanThread::ClockSkipped(int64_t from, int64_t to, int64_t lived)
{
    const SecondSpan skipped{from + lived + 1, to - std::max<int64_t>(lived, kLatePlaySeconds) - 1};
    if (skipped.To < skipped.From)
        return std::nullopt;
    return SkippedSeconds{skipped, true, (to - from) - (lived - 1)};
}

// The list stays short whatever the clock does: past its length a span is
// joined to the last one, and the seconds between them are named with it.
void GetPlanThread::Skip(SkippedSeconds skipped)
{
    if (m_skipped.size() < kMostSkippedSpans) {
        m_skipped.push_back(skipped);
        return;
    }
    SkippedSeconds& last = m_skipped.back();
    last.Span = SecondSpan{std::min(last.Span.From, skipped.Span.From), std::max(last.Span.To, skipped.Span.To)};
    last.Say = last.Say || skipped.Say;
    last.SetForward += skipped.SetForward;
}

GetPlanThread::NotPlayed GetPlanThread::TooLateWhy(int64_t second) const
{
    int64_t late = m_lastSecond.value_or(second) - second;
    for (const SkippedSeconds& skipped : m_skipped)
        if (skipped.Span.From > second)
            late -= skipped.SetForward;
    return late <= kLatePlaySeconds ? NotPlayed::ClockSetForward : NotPlayed::FileHeldTooLong;
}

GetPlanThread::SkippedSeconds* GetPlanThread::SkippedAt(int64_t second)
{
    const auto found = std::find_if(m_skipped.begin(), m_skipped.end(), [second](const SkippedSeconds& skipped) {
        return skipped.Span.From <= second && second <= skipped.Span.To;
    });
    return found == m_skipped.end() ? nullptr : &*found;
}

// Each span passed is named once, in its place among the rows named.
int64_t GetPlanThread::NextSecondToWalk(int64_t second)
{
    int64_t next = second + 1;
    while (SkippedSeconds* skipped = SkippedAt(next)) {
        if (std::exchange(skipped->Say, false))
            NameClockSkipped(skipped->Span);
        next = skipped->Span.To + 1;
    }
    return next;
}

void GetPlanThread::NameClockSkipped(const SecondSpan& span)
{
    const std::string from = TickOf(span.From).DateTimeText();
    const std::string to = TickOf(span.To).DateTimeText();
    m_wiring.Console->WriteSystemLog(
        m_wiring.Console->GetLanguage() == 1
            ? from + " 至 " + to + " 的排程未播放:資料庫被其他程式鎖住時系統時鐘被調快"
            : "Schedules due from " + from + " to " + to +
                  " not played: the system clock was set forward while another program held the database");
}

void GetPlanThread::NameHeldRowsNotPlayed()
{
    if (m_heldAtStart.has_value())
        TakeHeldAtStart(m_heldAtStart->To + 1);
    for (const CaughtUpRows::WaitingRow& row : m_caughtUp.Waiting())
        NameRowNotPlayed(row.Broadcast, NotPlayed::Stopped);
    NameHeldSecondsNotPlayed();
    m_skipped.clear();
    m_caughtUp.Clear();
}

// A waiting row of a second held again is still due there: it was named with the waiting rows.
void GetPlanThread::NameHeldSecondsNotPlayed()
{
    if (!m_heldFrom.has_value() || !m_lastSecond.has_value())
        return;
    for (int64_t second = *m_heldFrom; second <= *m_lastSecond; second = NextSecondToWalk(second)) {
        if (!NameHeldSecondNotPlayed(second)) {
            // Not even readable: said where the rows a stop cannot write go.
            const std::string message = "Schedules held up since " + TickOf(second).DateTimeText() + " not played";
            ReportError("GetPlanThread::NameHeldRowsNotPlayed", StopLine, message);
            WriteEventLog(EventLogType::Error, CATEGORY_REPORT,
                          FunctionLineText(ReportTimeText(m_wiring.Clock()), "GetPlanThread::NameHeldRowsNotPlayed",
                                           StopLine, message));
            break;
        }
    }
    m_heldFrom.reset();
}

bool GetPlanThread::NameHeldSecondNotPlayed(int64_t second)
{
    const PlanTick tick = TickOf(second);
    try {
        for (const PlanTable& table : PlanTables()) {
            if (!table.IsTimeBound())
                continue;
            const PlanStatement due = table.DueRowsStatement(tick);
            const DatabaseRows rows =
                m_wiring.Console->GetConfigDatabase().GetKeptConnection().Query(due.Sql, due.Values);
            for (const DatabaseRow& row : rows) {
                if (m_caughtUp.IsWaiting(table, row.Integer(PlanTable::LogIDColumn, -1), second))
                    continue;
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

// Each waiting row is asked in its order, so that one sharing a station with
// a row ahead of it comes after that row; a row given up names why it waited.
// A row due on time that starts here was made late by the catch-up, and holds
// back the next row due on time on its stations for as long as that.
bool GetPlanThread::StartWaitingRows()
{
    const int64_t now = *m_lastSecond;
    std::vector<CaughtUpRows::WaitingRow> rows = m_caughtUp.TakeWaiting();
    for (size_t index = 0; index < rows.size(); ++index) {
        CaughtUpRows::WaitingRow& row = rows[index];
        const bool playable = row.Second >= now - kLatePlaySeconds;
        if (playable) {
            const CaughtUpRows::Wait why =
                m_caughtUp.MustWait(*m_wiring.Console, row.Targets, row.CaughtUp, row.Second, m_tickMs);
            if (why != CaughtUpRows::Wait::None) {
                row.Why = why;
                m_caughtUp.AddWaiting(std::move(row));
                continue;
            }
        }
        const NotPlayed tooLate =
            row.Why == CaughtUpRows::Wait::NoSession ? NotPlayed::NoSession : NotPlayed::StationsBusy;
        const KeptApart keptApart{&row.Targets, row.CaughtUp, row.CaughtUp ? 0 : m_tickMs - row.Second * 1000};
        if (TakeRow(*row.Table, row.Second, row.Broadcast.PlanLogID, playable, tooLate, &keptApart) ==
            RowTake::FileHeld) {
            for (; index < rows.size(); ++index)
                m_caughtUp.AddWaiting(std::move(rows[index]));
            return false;
        }
    }
    return true;
}

bool GetPlanThread::WalkEarlierSecond(int64_t second, bool playable, bool caughtUp)
{
    for (const PlanTable& table : PlanTables()) {
        if (table.IsTimeBound() && !WalkTable(table, second, playable, caughtUp))
            return false;
    }
    return true;
}

bool GetPlanThread::WalkTable(const PlanTable& table, int64_t second, bool playable, bool caughtUp)
{
    const PlanTick tick = TickOf(second);
    const std::optional<int> count = GetPlanDataCount(table, tick);
    if (!count.has_value())
        return false;
    if (*count == 0)
        return true;
    const std::optional<DatabaseRows> rows = GetPlanDataRows(table, tick);
    if (!rows.has_value())
        return false;
    // A row that failed ends the walk: the next would meet the same failure.
    for (const DatabaseRow& row : *rows) {
        const RowTake take = WalkRow(table, second, row, playable, caughtUp);
        if (take == RowTake::FileHeld)
            return false;
        if (take == RowTake::Failed)
            break;
    }
    return true;
}

// A read of the file: nullopt when another program held it, `failed` after
// any other failure; both are reported.
template <typename Result, typename Read>
std::optional<Result> GetPlanThread::ReadUnlessHeld(const std::string& operation, int line, Result failed,
                                                    const Read& read)
{
    try {
        return read(m_wiring.Console->GetConfigDatabase().GetKeptConnection());
    } catch (const DatabaseError& error) {
        if (error.IsBusy()) {
            ReportHeld(operation, line, error.what());
            return std::nullopt;
        }
        ReportError(operation, line, error.what());
    } catch (const std::exception& error) {
        ReportError(operation, line, error.what());
    }
    return failed;
}

std::optional<int> GetPlanThread::GetPlanDataCount(const PlanTable& table, const PlanTick& tick)
{
    return ReadUnlessHeld(OperationName("Get", table, "DataCount"), CountLine, 0,
                          [&](KeptDatabaseConnection& connection) {
                              const PlanStatement count = table.CountStatement(tick);
                              const DatabaseRows rows = connection.Query(count.Sql, count.Values);
                              return rows.empty() ? 0 : rows.front().Integer(0, 0);
                          });
}

std::optional<DatabaseRows> GetPlanThread::GetPlanDataRows(const PlanTable& table, const PlanTick& tick)
{
    return ReadUnlessHeld(OperationName("Get", table, "Data"), ReadLine, DatabaseRows{},
                          [&](KeptDatabaseConnection& connection) {
                              const PlanStatement due = table.DueRowsStatement(tick);
                              return connection.Query(due.Sql, due.Values);
                          });
}

// Rows are kept apart by their stations only while some row waits or a
// caught-up or late row plays, or the row is caught up itself: otherwise the
// poller looks up no stations and a row starts on its second whatever else
// plays. A run-now row belongs to no second and never waits, but a row that
// waits yields to it as to any row started meanwhile.
GetPlanThread::RowTake GetPlanThread::WalkRow(const PlanTable& table, int64_t second, const DatabaseRow& row,
                                              bool playable, bool caughtUp)
{
    const int logID = row.Integer(PlanTable::LogIDColumn, -1);
    const auto takeOnItsOwn = [&] {
        return TakeRow(table, second, logID, playable, playable ? NotPlayed::FileHeldTooLong : TooLateWhy(second),
                       nullptr);
    };
    if (!playable || (!caughtUp && !m_caughtUp.KeepsApart()))
        return takeOnItsOwn();
    // A second walked again after the file was held anew finds its waiting rows still due.
    if (m_caughtUp.IsWaiting(table, logID, second))
        return RowTake::Wait;
    std::optional<PlanBroadcast> broadcast;
    try {
        broadcast = PlanBroadcast::FromRow(row, table.Kind, TickOf(second), m_wiring.Console->GetLanguage());
    } catch (const std::invalid_argument&) {
        return takeOnItsOwn(); // which reports it
    }
    const std::optional<CaughtUpRows::Stations> stations = TargetStations(table, *broadcast);
    if (!stations.has_value())
        return RowTake::FileHeld;
    // A row due on time that shares no station with a caught-up or late row
    // starts on its second; it is kept only so that the rows waiting keep apart from it.
    if (table.IsTimeBound() && (caughtUp || m_caughtUp.Shares(*stations))) {
        const CaughtUpRows::Wait why =
            m_caughtUp.MustWait(*m_wiring.Console, *stations, caughtUp, second, m_tickMs);
        if (why != CaughtUpRows::Wait::None) {
            // A row due while the file is held is held up by the lock, though it writes nothing yet.
            if (!caughtUp && IsFileHeld(table))
                return RowTake::FileHeld;
            m_caughtUp.AddWaiting({&table, second, std::move(*broadcast), *stations, caughtUp, why});
            return RowTake::Wait;
        }
    }
    const KeptApart keptApart{&*stations, caughtUp, 0};
    return TakeRow(table, second, logID, playable, NotPlayed::FileHeldTooLong, &keptApart);
}

// The poller learns of another program's lock when it cannot mark a row: a
// row that waits marks nothing, so it asks for the lock that a mark would
// need, and lets it go at once.
bool GetPlanThread::IsFileHeld(const PlanTable& table)
{
    const auto probe = [this](KeptDatabaseConnection& connection) {
        const std::lock_guard guard(m_wiring.Console->GetConfigDatabase().DatabaseLock());
        connection.Execute("BEGIN IMMEDIATE");
        connection.Execute("ROLLBACK");
        return true;
    };
    return !ReadUnlessHeld(OperationName("Update", table, "Data"), UpdateLine, true, probe).has_value();
}

// Stations that cannot be read keep the row apart from nothing.
std::optional<CaughtUpRows::Stations> GetPlanThread::TargetStations(const PlanTable& table,
                                                                   const PlanBroadcast& broadcast)
{
    return ReadUnlessHeld(
        OperationName("Get", table, "Data"), ReadLine, CaughtUpRows::Stations{},
        [&](KeptDatabaseConnection& connection) { return PlanTargetStations(connection, broadcast); });
}

GetPlanThread::RowTake GetPlanThread::TakeRow(const PlanTable& table, int64_t second, int logID, bool playable,
                                              NotPlayed why, const KeptApart* keptApart)
{
    const std::string operation = OperationName("Get", table, "Data");
    std::optional<PlanBroadcast> broadcast;
    const RowTake take = TakeDueRow(table, TickOf(second), logID, operation, broadcast);
    if (take != RowTake::Taken || !broadcast.has_value())
        return take;
    if (!playable) {
        NameRowNotPlayed(*broadcast, why);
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
        } else if (keptApart != nullptr) {
            m_caughtUp.Started(seat, second, *broadcast, *keptApart->Targets, keptApart->CaughtUp, keptApart->LateMs);
        }
    } catch (const std::exception& error) {
        ReportError(operation, ReadLine, error.what());
    }
    return take;
}

GetPlanThread::RowTake GetPlanThread::TakeDueRow(const PlanTable& table, const PlanTick& tick, int logID,
                                                 const std::string& operation, std::optional<PlanBroadcast>& broadcast)
{
    try {
        ConfigDatabase& database = m_wiring.Console->GetConfigDatabase();
        const std::lock_guard guard(database.DatabaseLock());
        KeptDatabaseConnection& connection = database.GetKeptConnection();
        const PlanStatement read = table.ReadStatement(tick, logID);
        const DatabaseRows rows = connection.Query(read.Sql, read.Values);
        if (rows.empty())
            return RowTake::NotDue;
        const DatabaseRow& row = rows.front();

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
            return held ? RowTake::FileHeld : RowTake::Failed;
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
        return RowTake::Failed;
    } catch (const std::exception& error) {
        ReportError(operation, ReadLine, error.what());
        broadcast.reset();
        return RowTake::Failed;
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

void GetPlanThread::NameRowNotPlayed(const PlanBroadcast& broadcast, NotPlayed why)
{
    const bool chinese = m_wiring.Console->GetLanguage() == 1;
    std::string text;
    switch (why) {
    case NotPlayed::FileHeldTooLong:
        text = chinese ? "排程未播放,資料庫被其他程式鎖住超過其時間: "
                       : "Schedule not played, another program held the database past its time: ";
        break;
    case NotPlayed::ClockSetForward:
        text = chinese ? "排程未播放,資料庫被其他程式鎖住時系統時鐘被調快: "
                       : "Schedule not played, the system clock was set forward while another program held the database: ";
        break;
    case NotPlayed::NoSession:
        text = chinese ? "排程未播放,沒有空閒的通話: " : "Schedule not played, no session was free: ";
        break;
    case NotPlayed::StationsBusy:
        text = chinese ? "排程未播放,其廣播點仍在通話中: " : "Schedule not played, its stations were still in a call: ";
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
