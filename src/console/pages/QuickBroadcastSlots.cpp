/*
 * Applies the slot rules on top of ConsoleCore. Names and slot contents are written through its
 * settings file, and the in-memory copy changes only after the file write succeeds. Slots are
 * numbered from 1 for the file, while the core's in-memory slots are indexed from 0, hence slot -
 * 1 in every GetShortData and SetShortData call. Press decides from the in-memory copy alone.
 * LoadTargets queries the configuration database with the stored IDs, so only those that the query
 * still finds are selected.
 */
#include "console/pages/QuickBroadcastSlots.h"

#include "config/DatabaseError.h"
#include "console/ConsoleCore.h"
#include "console/pages/PageText.h"

#include <exception>
#include <vector>

namespace zelmora {

namespace {

constexpr PageText kBroadcastInProgress = {"A broadcasting is progressing. You can't run another.",
                                           "已經廣播中,不能再次啟動"};
constexpr PageText kNothingToStore = {"No broadcasting data.Please choose a object.",
                                      "無廣播資料可以記憶,請先選擇廣播對象"};
constexpr PageText kStoreQuestion = {"Data will be Saved,Are you sure?", "廣播資料將被記憶，您確定嗎?"};
constexpr PageText kEmptyQuestion = {"Existing data will be cleared,Are you sure?", "廣播資料將被清除，您確定嗎?"};

} // namespace

std::string QuickBroadcastSlots::Name(int slot, int language) const
{
    // Reads the stored name and passes the language's default name for the settings file to fall
    // back on.
    return m_core.GetSettingsFile().ReadQuickBroadcastName(slot, SettingsFile::DefaultQuickBroadcastName(slot, language));
}

bool QuickBroadcastSlots::Rename(int slot, const std::string& name)
{
    return m_core.GetSettingsFile().WriteQuickBroadcastName(slot, name);
}

std::string QuickBroadcastSlots::RestoreDefaultName(int slot, int language)
{
    const std::string name = SettingsFile::DefaultQuickBroadcastName(slot, language);
    // The name is returned only when the write succeeded; "" tells the caller it failed.
    return m_core.GetSettingsFile().WriteQuickBroadcastName(slot, name) ? name : std::string();
}

std::string QuickBroadcastSlots::StoreRefusal(const std::string& ids, int language)
{
    // Only an empty ID list is refused; the IDs themselves are not checked here.
    return ids.empty() ? kNothingToStore.In(language) : std::string();
}

std::string QuickBroadcastSlots::StoreQuestion(int language)
{
    return kStoreQuestion.In(language);
}

std::string QuickBroadcastSlots::EmptyQuestion(int language)
{
    return kEmptyQuestion.In(language);
}

bool QuickBroadcastSlots::Store(int slot, int targetType, const std::string& ids)
{
    // The file is written first. On failure this returns before memory is touched, so the file and
    // the in-memory slot never disagree. For example, slot 1 is written to the file as 1 and set
    // in memory at index 0.
    const SHORT_DATA data{targetType, ids};
    if (!m_core.GetSettingsFile().WriteShortData(slot, data))
        return false;
    m_core.SetShortData(slot - 1, data);
    return true;
}

bool QuickBroadcastSlots::Empty(int slot)
{
    if (!m_core.GetSettingsFile().ClearShortData(slot))
        return false;
    // TargetType -1 matches neither kGroupSlot nor kStationSlot, so Press will not start this
    // slot.
    m_core.SetShortData(slot - 1, SHORT_DATA{-1, ""});
    return true;
}

// The active slot is stopped on the page that carries its broadcast, which
// the caller knows: the slot may have been stored again since it started.
QuickBroadcastSlots::PressAction QuickBroadcastSlots::Press(int slot, bool broadcasting, int activeSlot,
                                                            int language) const
{
    PressAction action;
    // While a broadcast runs, the slot's contents are not consulted at all. Since activeSlot is -1
    // when there is none, it can never match a slot numbered 1 to 12.
    if (broadcasting) {
        if (slot == activeSlot) {
            action.kind = PressAction::Kind::StopActive;
        } else {
            action.kind = PressAction::Kind::Refuse;
            action.message = kBroadcastInProgress.In(language);
        }
        return action;
    }
    const SHORT_DATA data = m_core.GetShortData(slot - 1);
    // Any other type, or an unused slot, leaves kind as Nothing and targetType as -1.
    if (data.IsUsed() && (data.TargetType == kGroupSlot || data.TargetType == kStationSlot)) {
        action.kind = PressAction::Kind::Start;
        action.targetType = data.TargetType;
    }
    return action;
}

// Only an open that fails is said; a read that fails, or finds nothing
// left, leaves the page's choice as it was without a word.
QuickBroadcastSlots::LoadedTargets QuickBroadcastSlots::LoadTargets(int slot, const std::string& now) const
{
    LoadedTargets loaded;
    const SHORT_DATA data = m_core.GetShortData(slot - 1);
    if (!data.IsUsed())
        return loaded;
    const std::vector<std::string> ids = TargetSelection::Split(data.Target);
    // Stations are narrowed to those on line at `now`; groups are only looked up by their IDs.
    const StationQuery query = data.TargetType == kStationSlot ? TargetSelection::ListedOnlineStations(ids, now)
                                                               : TargetSelection::ListedGroups(ids);
    try {
        // A failure to open is caught by the outer handler and becomes `error`; a failure while
        // reading is caught by the inner one and leaves `error` empty.
        DatabaseConnection connection = m_core.GetConfigDatabase().Open();
        try {
            std::vector<TargetItem> items;
            for (const DatabaseRow& row : connection.Query(query.sql, query.values)) {
                const std::string id = row.Text(0);
                const std::string name = row.Text(1);
                // A target with an empty name is shown by its ID.
                items.push_back({id, name.empty() ? id : name});
            }
            // With no rows found, `lists` stays empty, so the page keeps its current choice.
            if (!items.empty())
                loaded.lists = TargetSelection::SelectAll(items);
        } catch (const std::exception&) {
            // A failed read is treated as nothing left.
        }
    } catch (const DatabaseError& error) {
        loaded.error = error.what();
    }
    return loaded;
}

} // namespace zelmora
