/*
 * Turns stored station and group rows into ID-to-name maps, and uses such a map to show a
 * schedule's target list by name, one entry per ID in the list's order.
 */
#include "console/pages/TargetNames.h"

#include "config/ConfigDatabase.h"
#include "schedule/TargetList.h"

#include <vector>

namespace zelmora {
namespace {

// Column 0 becomes the key and column 1 the name; when an ID repeats, the later row's name wins.
NamesByID ReadNames(ConfigDatabase& database, const std::string& sql)
{
    NamesByID names;
    for (const DatabaseRow& row : database.Query(sql))
        names[row.Text(0)] = row.Text(1);
    return names;
}

} // namespace

NamesByID ReadStationNames(ConfigDatabase& database)
{
    return ReadNames(database, "select CustomerNO,UserName FROM DeviceLists ORDER BY CustomerNO");
}

NamesByID ReadGroupNames(ConfigDatabase& database)
{
    return ReadNames(database, "select GroupID,Name FROM GroupInfo ORDER BY GroupID");
}

std::string TargetNamesText(const std::string& ids, const NamesByID& names)
{
    std::vector<std::string> shown;
    for (const std::string& id : SplitTargetList(ids)) {
        const auto found = names.find(id);
        shown.push_back(found == names.end() || found->second.empty() ? id : found->second);
    }
    return JoinTargetList(shown);
}

} // namespace zelmora
