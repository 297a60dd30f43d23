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
    ReadAlarmFolder(folder, names);
    return names;
}

bool EarthquakeAlarmFiles::ReadAlarmFolder(const std::string& folder, std::vector<std::string>& names)
{
    names.clear();
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return false;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        std::error_code typeError;
        if (IsAlarmFileName(name) && entries->is_regular_file(typeError))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return !error;
}

// A folder of thousands of old warnings costs one read of the settings file
// (and that only for names not in memory yet, or once a file has gone) and
// one write for all changes.
EarthquakeAlarmFiles::Recorded EarthquakeAlarmFiles::RecordNewFiles(const std::string& folder)
{
    const std::lock_guard guard(m_lock);
    Recorded recorded;
    std::vector<std::string> listed;
    // Only a folder read to its end tells which files are gone; a folder that
    // could not be read forgets nothing, or its old files would alarm again.
    const bool whole = ReadAlarmFolder(folder, listed);
    std::vector<std::string> unknown;
    for (const std::string& name : listed) {
        if (m_seen.insert(name).second)
            unknown.push_back(name);
    }
    const std::set<std::string> present(listed.begin(), listed.end());
    const auto isGone = [&](const std::string& name) { return present.count(name) == 0; };
    const bool gone = whole && std::erase_if(m_seen, isGone) > 0;
    if (unknown.empty() && !gone)
        return recorded;

    std::set<std::string> stored;
    if (m_settings.Exists())
        stored = m_settings.ReadEarthquakeFilesSeen();
    for (const std::string& name : unknown) {
        if (stored.count(IniFile::NameKey(name)) == 0)
            recorded.NewNames.push_back(name);
    }
    std::set<std::string> presentKeys;
    for (const std::string& name : listed)
        presentKeys.insert(IniFile::NameKey(name));
    const auto isGoneKey = [&](const std::string& key) { return presentKeys.count(key) == 0; };
    const bool storedGone = whole && std::any_of(stored.begin(), stored.end(), isGoneKey);

    bool written = true;
    if (storedGone || (whole && !recorded.NewNames.empty()))
        written = m_settings.ReplaceEarthquakeFilesSeen(listed);
    else if (!recorded.NewNames.empty())
        written = m_settings.WriteEarthquakeFilesSeen(recorded.NewNames);
    if (!written)
        recorded.UnstoredNames = recorded.NewNames;
    return recorded;
}

} // namespace zelmora
