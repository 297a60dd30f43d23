/*
 * Keeps the page's copy of the console's SNTP record in m_fields. Modify enters editing through
 * the mode machine; Save clamps Sync, writes through the core, then returns to browse and reloads.
 * Cancel discards the edit by reloading the record.
 */
#include "console/pages/NtpSettingsModel.h"

#include "console/ConsoleCore.h"
#include "console/pages/SettingsFileTexts.h"

#include <algorithm>

namespace zelmora {
namespace {

constexpr const char* kNtpRecordKey = "SNTP";

} // namespace

void NtpSettingsModel::Show()
{
    if (!m_modes.Editing())
        m_fields = m_core.GetSntpSettings();
}

void NtpSettingsModel::Modify()
{
    m_modes.BeginModify(kNtpRecordKey);
}

void NtpSettingsModel::Cancel()
{
    m_modes.BackToBrowse();
    m_fields = m_core.GetSntpSettings();
}

PageMessages NtpSettingsModel::Save(int language)
{
    if (!m_modes.Editing())
        return {};
    // For example, 0 is stored as 1 and 500 as 240.
    m_fields.Sync = std::clamp(m_fields.Sync, kMinimumSync, kMaximumSync);
    if (!m_core.SaveSntpSettings(m_fields))
        return {{PageMessage::Kind::Result, kSettingsNotWritten.In(language)}};
    m_modes.BackToBrowse();
    // Reloaded so the fields show what was actually stored.
    m_fields = m_core.GetSntpSettings();
    return {};
}

std::optional<std::string> NtpSettingsModel::NewLastSyncTime(const std::string& shown) const
{
    const std::string lastSyncTime = m_core.GetSntpSettings().LastSyncTime;
    // nullopt when nothing changed, so the page rewrites the text only on a new synchronisation.
    if (lastSyncTime == shown)
        return std::nullopt;
    return lastSyncTime;
}

} // namespace zelmora
