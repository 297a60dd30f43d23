#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace zelmora {

class SettingsFile;

// The names of the files that the earthquake-warning receiver drops into the
// watched folder, and which of them have been seen. A name is seen once it is
// recorded in [EARTHQUAKE_LIST] of "history.ini" or in this object's memory,
// for as long as its file stays in the folder:
// a name that the settings file could not store (a full disk, a read-only
// file) still counts as seen here, so it starts one alarm and no more.
// The console keeps one object for the poller and the settings page alike,
// so that the names the page records are seen by the poller as well.
class EarthquakeAlarmFiles {
public:
    explicit EarthquakeAlarmFiles(SettingsFile& settings);

    // The names (without the folder) of the folder's own files that end in
    // ".xml" in any letter case; no sub-folders, no hidden files. Empty when
    // the folder does not exist or cannot be read.
    static std::vector<std::string> ListAlarmFiles(const std::string& folder);

    // As ListAlarmFiles; true only when the folder exists and was read to its end,
    // so that a name missing from `names` is a file gone from the folder.
    static bool ReadAlarmFolder(const std::string& folder, std::vector<std::string>& names);

    struct Recorded {
        std::vector<std::string> NewNames;      // listed, and seen for the first time
        std::vector<std::string> UnstoredNames; // among them, those the settings file did not take
    };
    // Records every listed name not seen before as seen. When the folder was
    // read whole, names whose files are gone are forgotten, in memory and in
    // the settings file, so [EARTHQUAKE_LIST] holds only the folder's names.
    // Safe from any thread.
    Recorded RecordNewFiles(const std::string& folder);

private:
    SettingsFile& m_settings;
    std::mutex m_lock; // the poller's and the window's calls take turns

    std::set<std::string> m_seen;
};

} // namespace zelmora
