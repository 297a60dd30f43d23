/*
 * Holds the earthquake alarm page: a group list read from GroupInfo, an editable copy of the
 * console's earthquake record, and a browse/modify machine keyed by one fixed record key. Show and
 * Cancel refresh the fields from ConsoleCore::GetEarthquake, and Modify enters modify mode. Save
 * checks the fields and writes them through SaveEarthquakeSettings. Only once that write succeeds
 * does Save return to browse and reread the record. GroupPosition and GroupAt translate between
 * positions in the list and stored GroupIDs.
 */
#include "console/pages/EqWarningModel.h"

#include "config/DatabaseError.h"
#include "console/ConsoleCore.h"
#include "console/pages/SaveChecks.h"
#include "console/pages/SettingsFileTexts.h"

#include <filesystem>

namespace zelmora {
namespace {

// The edit key of the one record the page edits.
constexpr const char* kEqWarningRecordKey = "EARTHQUAKE";

constexpr PageText kNeedsGroupAndSound{"An enabled alarm needs a broadcast group and an alarm file.",
                                       "啟用預警時須選擇廣播群組及警報音。"};

} // namespace

const std::array<EqWarningDayBox, 7>& EqWarningModel::DayBoxes()
{
    // The array runs in on-page order, Monday to Sunday, while DayIndex counts from Sunday as 0.
    // Sunday is therefore last in the array but carries index 0, so a day must be addressed by
    // DayIndex and not by its array position.
    static const std::array<EqWarningDayBox, 7> boxes{{
        {"spSkinCheckBox37", 1, {"Monday", "星期一"}},
        {"spSkinCheckBox38", 2, {"Tuesday", "星期二"}},
        {"spSkinCheckBox39", 3, {"Wednesday", "星期三"}},
        {"spSkinCheckBox40", 4, {"Thursday", "星期四"}},
        {"spSkinCheckBox41", 5, {"Friday", "星期五"}},
        {"spSkinCheckBox35", 6, {"Saturday", "星期六"}},
        {"spSkinCheckBox36", 0, {"Sunday", "星期日"}},
    }};
    return boxes;
}

std::string EqWarningModel::GroupText(const std::string& groupID, const std::string& name)
{
    // "03" with "Lobby" gives "03(Lobby)"; "03" with an empty name gives "03".
    return name.empty() ? groupID : groupID + "(" + name + ")";
}

std::string EqWarningModel::PresenceText(bool present, int language)
{
    constexpr PageText kPresence{"Presence", "連線"};
    constexpr PageText kAbsence{"Absence", "未連線"};
    return (present ? kPresence : kAbsence).In(language);
}

void EqWarningModel::Show()
{
    // During an edit nothing is reread, so typed fields are not replaced by the stored record.
    if (m_modes.Editing())
        return;
    LoadGroups();
    m_fields = m_core.GetEarthquake();
}

// The stored GroupID is a list position, so the list has one fixed order.
void EqWarningModel::LoadGroups()
{
    m_groups.clear();
    try {
        // Each row's first column is both the entry's GroupID and the start of its label, and
        // ORDER BY GroupID keeps each group at a fixed position.
        for (const DatabaseRow& row :
             m_core.GetConfigDatabase().Query("select GroupID,Name FROM GroupInfo ORDER BY GroupID"))
            m_groups.push_back({row.Text(0), GroupText(row.Text(0), row.Text(1))});
    } catch (const DatabaseError&) {
        // Not shown: the list stays empty and a saved setting then has no group.
        m_groups.clear();
    }
}

void EqWarningModel::Modify()
{
    // The fixed key is non-empty, so this always enters modify mode. The fields are not reread, so
    // editing starts from what Show, Cancel or the last Save left.
    m_modes.BeginModify(kEqWarningRecordKey);
}

void EqWarningModel::Cancel()
{
    m_modes.BackToBrowse();
    m_fields = m_core.GetEarthquake();
}

PageMessages EqWarningModel::Save(int language)
{
    if (!m_modes.Editing())
        return {};
    // The checks run in order: group and file present, then the sound file itself, then the write.
    // The first failure returns a Check message and modify mode stays on.
    if (m_fields.Active && (m_fields.GroupID.empty() || m_fields.AlarmFile.empty()))
        return {{PageMessage::Kind::Check, kNeedsGroupAndSound.In(language)}};
    // An alarm turned off never plays its file, which may then be gone.
    const std::string alarmFile = m_fields.Active ? FailedSoundFileCheck({m_fields.AlarmFile}, language) : "";
    if (!alarmFile.empty())
        return {{PageMessage::Kind::Check, alarmFile}};
    // A failed write returns before BackToBrowse, so the editor stays open with the typed fields.
    if (!m_core.SaveEarthquakeSettings(m_fields))
        return {{PageMessage::Kind::Result, kSettingsNotWritten.In(language)}};
    m_modes.BackToBrowse();
    // Rereading after success shows the record as the console now holds it.
    m_fields = m_core.GetEarthquake();
    return {};
}

int EqWarningModel::GroupPosition() const
{
    // An empty GroupID never matches, so it gives -1 even if a list entry had an empty ID.
    for (size_t position = 0; position < m_groups.size(); ++position)
        if (!m_fields.GroupID.empty() && m_groups[position].GroupID == m_fields.GroupID)
            return static_cast<int>(position);
    return -1;
}

std::string EqWarningModel::GroupAt(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_groups.size()))
        return {};
    return m_groups[static_cast<size_t>(position)].GroupID;
}

bool EqWarningModel::FolderPresent() const
{
    const std::string folder = m_core.GetEarthquake().Path;
    std::error_code error;
    // The error_code overload keeps a missing or unreadable folder from throwing; any error reads
    // as absent.
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}

std::string EqWarningModel::PickerStartFolder() const
{
    // When this is not a directory, an empty string is returned.
    const std::string folder = m_core.GetProgramFolder() + kDefaultEarthquakeFolder;
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? folder : std::string();
}

} // namespace zelmora
