/*
 * Keeps the group list, the chosen group and its two station lists in memory. They are read from
 * GroupInfo, DeviceGroup and DeviceLists. After each move the chosen group's DeviceGroup rows are
 * rewritten from the in-memory member list. Show comes first, then ChooseGroup; Move does nothing
 * until a group is chosen. A failed write re-reads both lists so memory matches the table again.
 */
#include "console/pages/DeviceGroupModel.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "config/DatabaseTransaction.h"

#include <algorithm>

namespace zelmora {
namespace {

std::string NameOrNumber(const DatabaseRow& row)
{
    // Column 0 is the number and column 1 the name; an empty name falls back to the number.
    return row.Text(1).empty() ? row.Text(0) : row.Text(1);
}

// Fills `entries` from rows of (number, name); a failed read leaves what came before it.
PageMessages ReadStations(ConfigDatabase& database, const std::string& sql, const std::string& groupID,
                          std::vector<StationEntry>& entries)
{
    entries.clear();
    try {
        for (const DatabaseRow& row : database.Query(sql, {groupID}))
            entries.push_back({row.Text(0), NameOrNumber(row)});
    } catch (const DatabaseError& error) {
        return {{PageMessage::Kind::Result, error.what()}};
    }
    return {};
}

} // namespace

void DeviceGroupModel::Show()
{
    try {
        const DatabaseRows rows = m_database.Query("select GroupID,Name FROM GroupInfo ORDER BY GroupID");
        // An empty result, like a failed read, keeps the earlier group list.
        if (!rows.empty()) {
            m_groups.clear();
            for (const DatabaseRow& row : rows)
                m_groups.push_back({row.Text(0), NameOrNumber(row)});
        }
    } catch (const DatabaseError&) {
        // The page keeps the groups it had; showing it reports nothing.
    }
    // The choice and both lists are reset even when the group list was kept.
    m_chosenGroup = -1;
    m_members.clear();
    m_others.clear();
}

PageMessages DeviceGroupModel::ChooseGroup(int index)
{
    // An index outside the groups returns no messages and leaves the choice and both lists as they
    // were.
    if (index < 0 || index >= static_cast<int>(m_groups.size()))
        return {};
    m_chosenGroup = index;
    const std::string& groupID = m_groups[static_cast<size_t>(index)].GroupID;
    PageMessages messages = ReadStations(
        m_database,
        "select DeviceGroup.CustomerNO,DeviceLists.UserName FROM DeviceGroup LEFT JOIN DeviceLists "
        "ON DeviceGroup.CustomerNO=DeviceLists.CustomerNO WHERE DeviceGroup.GroupID=?",
        groupID, m_members);
    // Others are stations not in the group. Messages from both reads are joined, members first.
    PageMessages others = ReadStations(m_database,
                                       "SELECT CustomerNO,UserName FROM DeviceLists WHERE CustomerNO NOT IN "
                                       "(SELECT CustomerNO FROM DeviceGroup WHERE DeviceGroup.GroupID=?)",
                                       groupID, m_others);
    messages.insert(messages.end(), others.begin(), others.end());
    return messages;
}

PageMessages DeviceGroupModel::Move(List from, std::vector<int> positions)
{
    if (m_chosenGroup < 0)
        return {};
    std::vector<StationEntry>& source = from == List::Members ? m_members : m_others;
    std::vector<StationEntry>& target = from == List::Members ? m_others : m_members;
    // Positions are sorted, made unique and cut to the source's range. With 4 entries, {3,1,3,9}
    // becomes {1,3}.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    std::erase_if(positions, [&](int position) { return position < 0 || position >= static_cast<int>(source.size()); });
    if (positions.empty())
        return {};

    // Appended in ascending position order, which is the source list's order.
    for (int position : positions)
        target.push_back(source[static_cast<size_t>(position)]);
    // Erased from the back so that an erase does not shift the positions still to come. Erasing 1
    // first would move entry 3 to 2.
    for (auto position = positions.rbegin(); position != positions.rend(); ++position)
        source.erase(source.begin() + *position);
    try {
        RewriteMembers();
    } catch (const DatabaseError& error) {
        PageMessages messages{{PageMessage::Kind::Result, error.what()}};
        // The re-read replaces both in-memory lists, which already show the move, with what the
        // table holds. Any read errors are added after the write error.
        PageMessages reread = ChooseGroup(m_chosenGroup);
        messages.insert(messages.end(), reread.begin(), reread.end());
        return messages;
    }
    return {};
}

void DeviceGroupModel::RewriteMembers()
{
    // Move calls this only with m_chosenGroup at 0 or above, so the index is valid.
    const std::string& groupID = m_groups[static_cast<size_t>(m_chosenGroup)].GroupID;
    DatabaseConnection connection = m_database.Open();
    DatabaseTransaction transaction(connection);
    // All old rows are deleted and the current members inserted within one transaction. Commit is
    // reached only after every insert succeeds.
    connection.Execute("DELETE FROM DeviceGroup WHERE GroupID=?", {groupID});
    for (const StationEntry& member : m_members)
        connection.Execute("INSERT INTO DeviceGroup( GroupID,CustomerNO ) values(?,?)", {groupID, member.CustomerNO});
    transaction.Commit();
}

} // namespace zelmora
