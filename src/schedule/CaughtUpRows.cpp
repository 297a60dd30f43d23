/*
 * Keeps two lists: rows that wait (m_waiting) and rows started (m_playing). MustWait decides
 * whether a row may start now, Started records a row that did start, and ForgetEnded drops rows
 * whose broadcast has ended. The caller empties the waiting list with TakeWaiting and hands back,
 * through AddWaiting, the rows that must still wait.
 */
#include "schedule/CaughtUpRows.h"

#include "config/ConsoleServices.h"
#include "schedule/PlanTable.h"
#include "session/CallSession.h"

#include <algorithm>
#include <utility>

namespace zelmora {
namespace {

bool Overlap(const CaughtUpRows::Stations& one, const CaughtUpRows::Stations& other)
{
    // True as soon as one station of `one` is in `other`; an empty set overlaps nothing.
    return std::any_of(one.begin(), one.end(), [&](const std::string& station) { return other.contains(station); });
}

} // namespace

bool CaughtUpRows::KeepsApart() const
{
    return !m_waiting.empty() || std::any_of(m_playing.begin(), m_playing.end(), [](const PlayingRow& row) {
               return row.CaughtUp || row.LateMs > 0;
           });
}

// The seat alone does not name the broadcast: a live page may take it the
// moment the row's broadcast ends, before the next tick looks.
void CaughtUpRows::ForgetEnded(ConsoleServices& console)
{
    std::erase_if(m_playing, [&](const PlayingRow& row) {
        const CallSession* session = console.GetCallSession(row.Seat);
        // A row is forgotten when its seat has no session, the session is idle, or the session
        // shows a different broadcast (kind, LogID or date-time).
        return session == nullptr || console.IsSessionIdle(row.Seat) ||
               !session->ShowsPlanBroadcast(row.Kind, row.LogID, row.DateTime);
    });
    // Once no row waits and no caught-up or late row is left, on-time rows still playing are
    // dropped as well, since nothing is kept apart.
    if (!KeepsApart())
        m_playing.clear();
}

bool CaughtUpRows::Shares(const Stations& stations) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(),
                       [&](const WaitingRow& row) { return row.CaughtUp && Overlap(stations, row.Targets); }) ||
           std::any_of(m_playing.begin(), m_playing.end(), [&](const PlayingRow& row) {
               return (row.CaughtUp || row.LateMs > 0) && Overlap(stations, row.Targets);
           });
}

// A row just started has no station legs yet: the rows started are asked
// first, then (for a caught-up row) the calls every session holds, whoever
// started them.
CaughtUpRows::Wait CaughtUpRows::MustWait(ConsoleServices& console, const Stations& stations, bool caughtUp,
                                          int64_t second, int64_t nowMs) const
{
    const bool playedTo = std::any_of(m_playing.begin(), m_playing.end(), [&](const PlayingRow& row) {
        if (!Overlap(stations, row.Targets))
            return false;
        // Say a row is due on time at second 100 and a late row started for that second with
        // LateMs 2500. The new row waits while nowMs < 102500. A caught-up candidate, or a
        // caught-up row started, blocks on any shared station.
        return caughtUp || row.CaughtUp || row.Second > second || nowMs < second * 1000 + row.LateMs;
    });
    // Only a caught-up row also waits on stations held by any call.
    if (playedTo || (caughtUp && Overlap(stations, console.StationsInCalls())))
        return Wait::StationsBusy;
    // The idle-session check runs only once the stations are free, so StationsBusy takes
    // precedence over NoSession.
    return console.AnySessionIdle() ? Wait::None : Wait::NoSession;
}

void CaughtUpRows::Started(int seat, int64_t second, const PlanBroadcast& broadcast, Stations stations,
                           bool caughtUp, int64_t lateMs)
{
    m_playing.push_back({seat, static_cast<int>(broadcast.Kind), broadcast.PlanLogID, broadcast.PlanDateTime, second,
                         std::move(stations), caughtUp, lateMs});
}

bool CaughtUpRows::IsWaiting(const PlanTable& table, int logID, int64_t second) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(), [&](const WaitingRow& row) {
        // The table is matched by address, not by content.
        return row.Table == &table && row.Broadcast.PlanLogID == logID && row.Second == second;
    });
}

void CaughtUpRows::AddWaiting(WaitingRow row)
{
    m_waiting.push_back(std::move(row));
}

std::vector<CaughtUpRows::WaitingRow> CaughtUpRows::TakeWaiting()
{
    // m_waiting is left empty; the rows come back in the order they were added.
    return std::exchange(m_waiting, {});
}

void CaughtUpRows::Clear()
{
    m_waiting.clear();
    m_playing.clear();
}

} // namespace zelmora
