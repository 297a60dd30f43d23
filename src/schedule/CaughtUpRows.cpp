#include "schedule/CaughtUpRows.h"

#include "config/ConsoleServices.h"
#include "schedule/PlanTable.h"

#include <algorithm>
#include <utility>

namespace zelmora {
namespace {

bool Overlap(const CaughtUpRows::Stations& one, const CaughtUpRows::Stations& other)
{
    return std::any_of(one.begin(), one.end(), [&](const std::string& station) { return other.contains(station); });
}

} // namespace

void CaughtUpRows::ForgetEnded(ConsoleServices& console)
{
    std::erase_if(m_playing, [&](const PlayingRow& row) { return console.IsSessionIdle(row.Seat); });
}

bool CaughtUpRows::Shares(const Stations& stations) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(),
                       [&](const WaitingRow& row) { return Overlap(stations, row.Targets); }) ||
           std::any_of(m_playing.begin(), m_playing.end(),
                       [&](const PlayingRow& row) { return Overlap(stations, row.Targets); });
}

// A row just started has no station legs yet: the rows started are asked
// first, then the calls every session holds, whoever started them.
CaughtUpRows::Wait CaughtUpRows::MustWait(ConsoleServices& console, const Stations& stations) const
{
    if (Shares(stations) || Overlap(stations, console.StationsInCalls()))
        return Wait::StationsBusy;
    return console.AnySessionIdle() ? Wait::None : Wait::NoSession;
}

void CaughtUpRows::Started(int seat, Stations stations)
{
    m_playing.push_back({seat, std::move(stations)});
}

bool CaughtUpRows::IsWaiting(const PlanTable& table, int logID, int64_t second) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(), [&](const WaitingRow& row) {
        return row.Table == &table && row.Broadcast.PlanLogID == logID && row.Second == second;
    });
}

void CaughtUpRows::AddWaiting(WaitingRow row)
{
    m_waiting.push_back(std::move(row));
}

std::vector<CaughtUpRows::WaitingRow> CaughtUpRows::TakeWaiting()
{
    return std::exchange(m_waiting, {});
}

void CaughtUpRows::Clear()
{
    m_waiting.clear();
    m_playing.clear();
}

} // namespace zelmora
