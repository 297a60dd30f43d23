/*
 * Resolves a schedule broadcast's TargetID list to the enabled stations it calls, in one query
 * with one bound mark per list element. Group broadcasts go through group membership, station
 * broadcasts match directly, and the set drops duplicates.
 */
#include "schedule/PlanTargetStations.h"

#include "config/KeptDatabaseConnection.h"
#include "schedule/PlanBroadcast.h"
#include "schedule/TargetList.h"
#include "session/BroadcastKind.h"

namespace zelmora {

std::set<std::string> PlanTargetStations(KeptDatabaseConnection& connection, const PlanBroadcast& broadcast)
{
    const std::vector<std::string> targets = SplitTargetList(broadcast.PlanTargetID);
    // An empty TargetID has no element, so no query runs.
    if (targets.empty())
        return {};
    std::string list;
    for (size_t index = 0; index < targets.size(); ++index)
        list += index == 0 ? "?" : ",?";
    const std::string sql =
        broadcast.BroadcastKind == PLAN_GROUPS_BROADCAST
            ? "SELECT DISTINCT DeviceGroup.CustomerNO FROM DeviceGroup JOIN DeviceLists ON "
              "DeviceGroup.CustomerNO=DeviceLists.CustomerNO WHERE DeviceLists.UseState='true' AND "
              "DeviceGroup.GroupID IN (" + list + ")"
            : "SELECT CustomerNO FROM DeviceLists WHERE UseState='true' AND CustomerNO IN (" + list + ")";
    std::set<std::string> stations;
    for (const DatabaseRow& row : connection.Query(sql, std::vector<SqlValue>(targets.begin(), targets.end())))
        stations.insert(row.Text(0));
    return stations;
}

} // namespace zelmora
