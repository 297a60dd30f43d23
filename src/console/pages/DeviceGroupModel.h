#pragma once

#include "console/pages/PageMessage.h"

#include <string>
#include <vector>

namespace zelmora {

class ConfigDatabase;

// One entry of the group combo: the GroupID and what the combo shows (the
// name, or the GroupID when the name is empty).
struct GroupChoice {
    std::string GroupID;
    std::string Caption;
};

// One entry of a station list: the account number and what the list shows
// (the station's name, or the number when the name is empty or the station
// no longer exists).
struct StationEntry {
    std::string CustomerNO;
    std::string Caption;
};

// The rules of the group members page: the members of the chosen group and
// the stations outside it, and moving stations between the two. A move
// rewrites the group's DeviceGroup rows in one transaction.
class DeviceGroupModel {
public:
    enum class List { Members, Others };

    explicit DeviceGroupModel(ConfigDatabase& database) : m_database(database) {}

    // Page shown: reads the groups (a failed read keeps the earlier ones),
    // forgets the chosen group and empties both lists.
    void Show();
    const std::vector<GroupChoice>& Groups() const { return m_groups; }

    // Index into Groups(), -1 for none.
    int ChosenGroup() const { return m_chosenGroup; }
    // Reads both lists of a group from the table.
    PageMessages ChooseGroup(int index);

    const std::vector<StationEntry>& Members() const { return m_members; }
    const std::vector<StationEntry>& Others() const { return m_others; }

    // Moves the entries at the given positions of `from` (in list order) to
    // the end of the other list and stores the group's new members. When the
    // write fails the group keeps its old members and both lists are read
    // again, so they show what the table holds.
    PageMessages Move(List from, std::vector<int> positions);

private:
    void RewriteMembers();

    ConfigDatabase& m_database;
    std::vector<GroupChoice> m_groups;
    int m_chosenGroup = -1;
    std::vector<StationEntry> m_members;
    std::vector<StationEntry> m_others;
};

} // namespace zelmora
