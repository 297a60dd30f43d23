#include "schedule/EarthquakeAlarmFiles.h"

#include "config/SettingsFile.h"

#include <algorithm>
#include <filesystem>

namespace zelmora {
namespace {

bool IsAlarmFileName(const std::string& name)
{
    static const std::string kExtension = ".xml";
    if (name.empty() || name[0] == '.' || name.size() <= kExtension.size())
        return false;
    return std::equal(kExtension.rbegin(), kExtension.rend(), name.rbegin(),
                      [](char wanted, char found) { return wanted == (found | 0x20); });
}

} // namespace

EarthquakeAlarmFiles::EarthquakeAlarmFiles(SettingsFile& settings) : m_settings(settings) {}

std::vector<std::string> EarthquakeAlarmFiles::ListAlarmFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return names;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        std::error_code typeError;
        if (IsAlarmFileName(name) && entries->is_regular_file(typeError))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of thousands of old warnings costs one read of the settings file
// (and that only for names not in memory yet) and one write for all new names.
EarthquakeAlarmFiles::Recorded EarthquakeAlarmFiles::RecordNewFiles(const std::string& folder)
{
    const std::lock_guard guard(m_lock);
    Recorded recorded;
    std::vector<std::string> unknown;
    for (const std::string& name : ListAlarmFiles(folder)) {
        if (m_seen.insert(name).second)
            unknown.push_back(name);
    }
    if (unknown.empty())
        return recorded;
    recorded.NewNames = m_settings.Exists() ? m_settings.ReadEarthquakeFilesNotSeen(unknown) : unknown;
    if (!recorded.NewNames.empty() && !m_settings.WriteEarthquakeFilesSeen(recorded.NewNames))
        recorded.UnstoredNames = recorded.NewNames;
    return recorded;
}

} // namespace zelmora
