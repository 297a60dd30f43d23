#pragma once

#include <set>
#include <string>

namespace zelmora {

class KeptDatabaseConnection;
struct PlanBroadcast;

// The enabled stations (CustomerNO) that a schedule broadcast calls: the
// members of its groups, or the stations it lists, as the session reads them
// when it sets the broadcast up (registered or not). Throws DatabaseError.
std::set<std::string> PlanTargetStations(KeptDatabaseConnection& connection, const PlanBroadcast& broadcast);

} // namespace zelmora
