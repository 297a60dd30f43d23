/*
 * Keeps a comma list of IDs and a comma list of captions in step as the operator clicks icons, and
 * builds the queries the station and group views run. Split breaks a list into entries, and Join
 * or Append rebuild it; only ReadStations touches the database. Each query binds its values in
 * placeholder order: the time first where there is one, then one value per listed ID.
 */
#include "console/pages/TargetSelection.h"

#include "config/ConfigDatabase.h"

#include <algorithm>
#include <exception>
#include <sstream>

namespace zelmora {

namespace {

std::string Join(const std::vector<std::string>& entries)
{
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i)
        text += (i == 0 ? "" : ",") + entries[i];
    return text;
}

// An empty list takes the entry alone, so no leading comma appears: Append("", "7") is "7" and
// Append("7", "9") is "7,9".
std::string Append(const std::string& list, const std::string& entry)
{
    return list.empty() ? entry : list + "," + entry;
}

// One question mark per value, comma-separated: 3 gives "?,?,?".
std::string Placeholders(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ",?";
    return text;
}

constexpr const char* kOnlineStations =
    "select CustomerNO,UserName FROM DeviceLists WHERE UseState='true' and ETime>?";

} // namespace

std::vector<std::string> TargetSelection::Split(const std::string& list)
{
    std::vector<std::string> entries;
    if (list.empty())
        return entries;
    std::istringstream stream(list);
    for (std::string entry; std::getline(stream, entry, ',');)
        entries.push_back(entry);
    // getline yields nothing after a trailing comma, so the empty entry is added here: "a," gives
    // {"a", ""}, so a non-empty list has one entry more than it has commas.
    if (list.back() == ',')
        entries.emplace_back();
    return entries;
}

bool TargetSelection::IsChosen(const std::string& ids, const std::string& id)
{
    const std::vector<std::string> entries = Split(ids);
    // Only whole entries match, so "1" is not chosen in "12,3".
    return std::find(entries.begin(), entries.end(), id) != entries.end();
}

// A second click removes the caption at the ID's own position, so two
// stations of the same name keep their names paired with their IDs.
TargetLists TargetSelection::Click(const TargetLists& lists, const std::optional<TargetItem>& item, bool single)
{
    if (!item)
        return {};
    if (lists.ids.empty() || single)
        return {item->id, item->caption};
    // An item without an ID adds only its caption, because the ID list has no entry to add.
    if (item->id.empty())
        return {lists.ids, Append(lists.names, item->caption)};
    std::vector<std::string> ids = Split(lists.ids);
    const auto found = std::find(ids.begin(), ids.end(), item->id);
    if (found == ids.end())
        return {Append(lists.ids, item->id), Append(lists.names, item->caption)};
    // Trace: ids "4,5,6" and names "a,b,c"; a click on 5 finds index 1 and leaves "4,6" and "a,c".
    // If the names list has no entry at that index, only the ID is removed.
    const auto index = found - ids.begin();
    ids.erase(found);
    std::vector<std::string> names = Split(lists.names);
    if (index < static_cast<std::ptrdiff_t>(names.size()))
        names.erase(names.begin() + index);
    return {Join(ids), Join(names)};
}

TargetLists TargetSelection::SelectAll(const std::vector<TargetItem>& items)
{
    TargetLists lists;
    for (const TargetItem& item : items) {
        // Every caption is appended, but only the non-empty IDs, in the same way Click treats an
        // item without an ID.
        if (!item.id.empty())
            lists.ids = Append(lists.ids, item.id);
        lists.names = Append(lists.names, item.caption);
    }
    return lists;
}

StationQuery TargetSelection::OnlineStations(const std::string& now)
{
    return {kOnlineStations, {now}};
}

std::optional<StationQuery> TargetSelection::GroupStations(const std::string& groupIds, const std::string& now)
{
    const std::vector<std::string> groups = Split(groupIds);
    // An empty group list yields no query, so ReadStations returns no station instead of running a
    // query with an empty IN list.
    if (groups.empty())
        return std::nullopt;
    StationQuery query{std::string(kOnlineStations) +
                           " AND CustomerNO IN (SELECT DISTINCT CustomerNO FROM DeviceGroup WHERE UseState='true' AND "
                           "GroupID IN (" + Placeholders(groups.size()) + "))",
                       {now}};
    query.values.insert(query.values.end(), groups.begin(), groups.end());
    return query;
}

// ORDER BY rowid: an index on the ID would otherwise give the IDs' text order.
StationQuery TargetSelection::ListedOnlineStations(const std::vector<std::string>& ids, const std::string& now)
{
    StationQuery query{std::string(kOnlineStations) + " AND CustomerNO IN (" + Placeholders(ids.size()) +
                           ") ORDER BY rowid",
                       {now}};
    query.values.insert(query.values.end(), ids.begin(), ids.end());
    return query;
}

StationQuery TargetSelection::ListedGroups(const std::vector<std::string>& ids)
{
    // No time value here: the bound values are the IDs alone, one per placeholder.
    return {"select GroupID,Name FROM GroupInfo WHERE GroupID IN (" + Placeholders(ids.size()) + ") ORDER BY rowid",
            std::vector<SqlValue>(ids.begin(), ids.end())};
}

std::vector<TargetItem> TargetSelection::ReadStations(ConfigDatabase& database, const std::optional<StationQuery>& query)
{
    std::vector<TargetItem> stations;
    if (!query)
        return stations;
    try {
        for (const DatabaseRow& row : database.Query(query->sql, query->values)) {
            const std::string id = row.Text(0);
            const std::string name = row.Text(1);
            stations.push_back({id, name.empty() ? id : name});
        }
    } catch (const std::exception&) {
        // A failure partway through drops the rows already read, so a view never shows a partial
        // list.
        stations.clear();
    }
    return stations;
}

} // namespace zelmora
