/*
 * Keeps the monitor page's station items in step with the DeviceLists table and switches listening
 * on and off. Refresh reconciles m_items with the rows and sets each caption and picture through
 * PictureFor, with the item's stored picture as the fallback. Select and Deselect set or clear the
 * core's monitored station and queue monitor records to the sessions through QueueMonitorEvents.
 */
#include "console/pages/StationMonitor.h"

#include "config/ConfigDatabase.h"
#include "console/ConsoleCore.h"
#include "console/pages/SeatSnapshot.h"
#include "runtime/CallSessionEventData.h"
#include "runtime/SessionEventCodes.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <set>

namespace zelmora {
namespace {

// A whole number as the station wrote it: an optional minus and digits, no
// blanks, within 32 bits. Anything else is no number.
std::optional<int32_t> WholeNumber(const std::string& text)
{
    int32_t value = 0;
    // from_chars takes no leading plus or blanks and stops at the first non-digit, so "12a" leaves
    // end short and "3000000000" reports out of range; both give no number.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string DisplayName(const std::string& customerNO, const std::string& userName)
{
    // A station without a user name is captioned with its customer number.
    return userName.empty() ? customerNO : userName;
}

} // namespace

std::vector<StationMonitor::StationRow> StationMonitor::LoadStationRows(ConfigDatabase& database)
{
    std::vector<StationRow> rows;
    try {
        for (const DatabaseRow& row : database.Query("select CustomerNO,UserName,UseState,ETime FROM DeviceLists"))
            rows.push_back({row.Text(0), row.Text(1), row.Text(2), row.Text(3)});
    } catch (const std::exception&) {
        // A read that fails midway drops the rows already taken, so the caller gets none rather
        // than part of the table.
        rows.clear();
    }
    return rows;
}

StationMonitor::Picture StationMonitor::PictureFor(const std::string& useState, const std::string& eTime,
                                                   const std::optional<std::string>& sound,
                                                   const std::string& nowText, Picture previous)
{
    // ETime is compared with the current time as text, so an earlier time sorts lower only when
    // both are written in one fixed-width form.
    if (useState == "false" || eTime.empty() || eTime < nowText)
        return OffLine;
    if (!sound || *sound == "-2")
        return OnLine;
    if (*sound == "-1")
        return NoSoundReport;
    const std::optional<int32_t> level = WholeNumber(*sound);
    // A stored value such as " 500" or "-7" leaves the picture as it was.
    if (!level || *level < 0)
        return previous;
    // Worked bounds: 200 is OnLine, 201 and 1800 are LevelLow, 3000 is LevelMiddle and 3001 is
    // LevelHigh.
    if (*level <= 200)
        return OnLine;
    if (*level <= 1800)
        return LevelLow;
    if (*level <= 3000)
        return LevelMiddle;
    return LevelHigh;
}

std::vector<int> StationMonitor::Refresh(const std::vector<StationRow>& rows,
                                         const std::map<std::string, std::string>& sounds,
                                         const std::string& nowText)
{
    std::map<std::string, const StationRow*> byCustomerNO;
    for (const StationRow& row : rows)
        byCustomerNO.emplace(row.CustomerNO, &row);

    std::vector<int> removed;
    std::set<std::string> shown;
    // Removal is in place, so each reported index is the position after earlier removals: items A,
    // B, C with only B left in the rows report 0 for A and then 1 for C.
    for (size_t index = 0; index < m_items.size();) {
        const auto entry = byCustomerNO.find(m_items[index].CustomerNO);
        if (entry == byCustomerNO.end()) {
            removed.push_back(static_cast<int>(index));
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        shown.insert(entry->first);
        ++index;
    }
    for (const StationRow& row : rows) {
        // The shown set also keeps a customer number that appears twice in the rows from getting a
        // second item.
        if (shown.insert(row.CustomerNO).second)
            m_items.push_back({row.CustomerNO, "", OnLine});
    }
    // Item i stands for row i from here on, which the listen handler relies on.
    for (size_t index = 0; index < m_items.size() && index < rows.size(); ++index) {
        // Each item takes row i's number, caption and picture, whatever station it held; the loop
        // stops at the shorter list, which matters when duplicate rows leave fewer items than
        // rows.
        const StationRow& row = rows[index];
        Item& item = m_items[index];
        item.CustomerNO = row.CustomerNO;
        item.Caption = DisplayName(row.CustomerNO, row.UserName);
        const auto sound = sounds.find(row.CustomerNO);
        item.Image = PictureFor(row.UseState, row.ETime,
                                sound == sounds.end() ? std::nullopt : std::optional<std::string>(sound->second),
                                nowText, item.Image);
    }
    return removed;
}

int StationMonitor::Select(ConsoleCore& core, int index) const
{
    // An index outside the items queues nothing and leaves the monitored station unchanged.
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return 0;
    const std::string customerNO = m_items[static_cast<size_t>(index)].CustomerNO;
    core.SetMonitoredStation(customerNO);
    return QueueMonitorEvents(core, customerNO, MONITOR_VOICE_ON_EVENT);
}

int StationMonitor::Deselect(ConsoleCore& core) const
{
    const std::string customerNO = core.GetMonitoredStation();
    const int queued = QueueMonitorEvents(core, customerNO, MONITOR_VOICE_OFF_EVENT);
    core.SetMonitoredStation("");
    return queued;
}

// One record per connected leg that carries the station, read from each
// session's snapshot; the session itself switches the leg.
int StationMonitor::QueueMonitorEvents(ConsoleCore& core, const std::string& customerNO, int eventType)
{
    int queued = 0;
    MiscellaneousInfo& misc = core.GetMiscInfo();
    // The session count is capped at the core's slot count, and empty slots are skipped.
    const int sessions = std::min(misc.GetSessionCount(), ConsoleCore::kCallSessionSlots);
    for (int seat = 0; seat < sessions; ++seat) {
        CallSession* session = core.GetCallSession(seat);
        if (session == nullptr)
            continue;
        const SeatSnapshot snapshot = SeatSnapshot::Take(*session, misc.GetCalledLegCount());
        for (size_t leg = 0; leg < snapshot.CalledStates.size(); ++leg) {
            // Only legs that are connected and carry this customer number get a record, one per
            // such leg, its ownership passed to the session.
            if (snapshot.CalledStates[leg] != CONNECTED || snapshot.CalledCustomerNOs[leg] != customerNO)
                continue;
            auto record = std::make_unique<CallSessionEventData>();
            record->SetEventType(eventType);
            record->SetCustomerNO(customerNO);
            session->DispatchNewMem(std::move(record));
            ++queued;
        }
    }
    return queued;
}

} // namespace zelmora
