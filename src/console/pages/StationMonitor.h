#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelmora {

class ConfigDatabase;
class ConsoleCore;

// The station monitor's rules: one item per station of DeviceLists with the
// picture of its on-line and sound state, and listening to a station.
class StationMonitor {
public:
    // The six pictures, in the order of the page's image list.
    enum Picture {
        OnLine = 0,         // on line, quiet or not yet reporting
        LevelLow = 1,       // 201 .. 1800
        LevelMiddle = 2,    // 1801 .. 3000
        LevelHigh = 3,      // 3001 and more
        OffLine = 4,        // not usable, or its registration has run out
        NoSoundReport = 5,  // the station reported "-1"
    };

    // One DeviceLists row as the view reads it.
    struct StationRow {
        std::string CustomerNO;
        std::string UserName;
        std::string UseState;
        std::string ETime;
    };

    struct Item {
        std::string CustomerNO;
        std::string Caption;
        Picture Image = OnLine;
    };

    // Every station of DeviceLists in table order; none when the database
    // cannot be read (nothing is reported).
    static std::vector<StationRow> LoadStationRows(ConfigDatabase& database);
    // The picture rules in their order; `sound` is none while the station has
    // no entry in the sound list. `previous` where they give none: a stored
    // value that is not a whole number as written (blanks included), out of
    // 32 bits, or negative other than "-1" and "-2".
    static Picture PictureFor(const std::string& useState, const std::string& eTime,
                              const std::optional<std::string>& sound, const std::string& nowText, Picture previous);

    // Brings the items in line with the rows, keeping the items whose station
    // stays (so a selected station stays selected), and sets every picture
    // from the copy of the sound list (keyed by CustomerNO). Returns the
    // positions of the items removed, each counted after the removals before
    // it; new items are appended after that.
    std::vector<int> Refresh(const std::vector<StationRow>& rows, const std::map<std::string, std::string>& sounds,
                             const std::string& nowText);
    const std::vector<Item>& Items() const { return m_items; }

    // Listening: selecting item `index` makes its station the monitored one
    // and switches on every connected leg that carries it; deselecting
    // switches them off and forgets the station. Each returns the number of
    // monitor records queued.
    int Select(ConsoleCore& core, int index) const;
    int Deselect(ConsoleCore& core) const;

private:
    static int QueueMonitorEvents(ConsoleCore& core, const std::string& customerNO, int eventType);

    std::vector<Item> m_items;
};

} // namespace zelmora
