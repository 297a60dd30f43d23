#pragma once

#include "config/SqlValue.h"

#include <optional>
#include <string>
#include <vector>

namespace zelmora {

class ConfigDatabase;

// One icon of a group or station view: its ID (GroupID or CustomerNO, empty
// for a group item without a row) and its caption.
struct TargetItem {
    std::string id;
    std::string caption;

    bool operator==(const TargetItem&) const = default;
};

// A page's choice: comma lists of IDs and of captions, entry k of one
// belonging to entry k of the other.
struct TargetLists {
    std::string ids;
    std::string names;

    bool operator==(const TargetLists&) const = default;
};

// A query with its bound values.
struct StationQuery {
    std::string sql;
    std::vector<SqlValue> values;
};

// The click selection and the station views' queries: the rules behind the
// microphone pages' icon views.
class TargetSelection {
public:
    // A click on `item` (none: beside the icons). With "Single" down or an
    // empty choice the item becomes the only choice; otherwise it is added,
    // or removed when it was chosen.
    static TargetLists Click(const TargetLists& lists, const std::optional<TargetItem>& item, bool single);
    // "Select All": every item in view order.
    static TargetLists SelectAll(const std::vector<TargetItem>& items);
    // Whether `id` is an entry of the ID list: the view marks follow this.
    static bool IsChosen(const std::string& ids, const std::string& id);
    static std::vector<std::string> Split(const std::string& list);

    // All on-line stations, in the table's order.
    static StationQuery OnlineStations(const std::string& now);
    // The on-line stations that belong to at least one of the groups; none
    // without a group.
    static std::optional<StationQuery> GroupStations(const std::string& groupIds, const std::string& now);
    // Of the listed stations those on line, and of the listed groups those
    // that exist, one bound value per ID, in the table's row order as the
    // views show them.
    static StationQuery ListedOnlineStations(const std::vector<std::string>& ids, const std::string& now);
    static StationQuery ListedGroups(const std::vector<std::string>& ids);
    // The rows of a station query as view items, captioned by UserName or
    // CustomerNO; an unreadable database gives no station.
    static std::vector<TargetItem> ReadStations(ConfigDatabase& database, const std::optional<StationQuery>& query);
};

} // namespace zelmora
