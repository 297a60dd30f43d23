#pragma once

#include "session/CallSessionCustomerInfo.h"

#include <string>

namespace zelmora {

// Who started a broadcast (CallSessionCustomerInfo::BroadcastKind). Kinds 1
// and 2 choose the window messages a session posts; every kind chooses the
// columns of the broadcast-log row.
enum BROADCAST_KIND : int {
    DIRECT_GROUPS_BROADCAST = 1,
    DIRECT_STATIONS_BROADCAST = 2,
    PLAN_GROUPS_BROADCAST = 3,
    PLAN_STATIONS_BROADCAST = 4,
    EXTENSION_GROUPS_BROADCAST = 5,
    EXTENSION_STATIONS_BROADCAST = 6,
    P2P_GROUPS_BROADCAST = 7,
    P2P_STATIONS_BROADCAST = 8,
    ATA_GROUPS_BROADCAST = 9,
    ATA_STATIONS_BROADCAST = 10,
};

// The broadcast-log type text and the fields that fill the row's target,
// date and failure columns. The date of kinds 7 to 10 is a date-time value
// that the log writer formats.
struct BroadcastLogColumns {
    bool known = false; // false for a kind outside 1 .. 10: no row
    std::string TypeText;
    std::string Target;
    std::string DateText;      // kinds 1 to 6
    double DateTime = 0.0;     // kinds 7 to 10
    std::string FailedStations;
};

// `language`: 0 English, 1 Traditional Chinese.
BroadcastLogColumns GetBroadcastLogColumns(const CallSessionCustomerInfo& info, int language);

} // namespace zelmora
