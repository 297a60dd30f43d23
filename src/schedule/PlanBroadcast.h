#pragma once

#include "schedule/PlanCodes.h"
#include "schedule/PlanTick.h"

#include <string>

namespace zelmora {

class DatabaseRow;
struct CallSessionCustomerInfo;
struct EARTHQUAKE_WARNING;

// The broadcast fields that a schedule, or the earthquake alarm, writes into
// the call session it has reserved, before it queues START_BROADCAST_EVENT.
struct PlanBroadcast {
    int PlanLogID = -1;
    std::string PlanName; // only to name a schedule that did not play
    int BroadcastKind = 0; // 3 groups, 4 stations
    std::string PlanTargetID;
    std::string PlanDateTime;
    PlanKind Kind = PlanKind::One;
    std::string PlanTypeText;
    int PlaySource = 0;
    int DelayPlayTime = 0;
    int RepeatTime = 0;
    std::string PlanPromptMusic;
    std::string PlanMusic;
    std::string PlanMusic2;
    std::string PlanMusic3;
    std::string PlanEndMusic;
    std::string MicrophoneSource;
    int PlayMicrophoneTime = 0;
    int Volume = -1; // -1: every station plays at its own volume

    // A due row of the poller's read (PlanColumn order), due at `tick`.
    // Throws std::invalid_argument naming the column when a number the
    // broadcast needs is not one, or TargetType is neither 0 nor 1.
    static PlanBroadcast FromRow(const DatabaseRow& row, PlanKind kind, const PlanTick& tick, int language);
    // The alarm sound to the alarm's group, at each station's own volume.
    static PlanBroadcast EarthquakeAlarm(const EARTHQUAKE_WARNING& earthquake, const PlanTick& tick, int language);

    void WriteTo(CallSessionCustomerInfo& info) const;
};

} // namespace zelmora
