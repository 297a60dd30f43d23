#pragma once

#include <string>

namespace zelmora {

// Which kind of schedule a broadcast comes from (CallSessionCustomerInfo::PlanKind).
enum class PlanKind : int {
    One = 0,    // PlanOne, a specific date
    Day = 1,    // PlanDay, weekly
    Monthy = 2, // PlanMonthy, monthly
    Today = 3,  // PlanToday
    Now = 4,    // PlanNow, run now
    Earthquake = 5,
};

// A schedule's TargetType: its TargetID lists GroupIDs or station CustomerNOs.
// The session's broadcast kind is TargetType + 3.
enum class TargetType : int { Group = 0, Station = 1 };

// A schedule's PlaySource: its sound files, or the PC's capture device.
enum class PlaySource : int { File = 0, Microphone = 1 };

// The earthquake alarm has no table row; its broadcast carries this number in place of a LogID.
inline constexpr int kEarthquakePlanLogID = 999999;

// The broadcast-log type text of a kind; `language` 0 English, 1 Traditional Chinese.
std::string PlanDisplayText(PlanKind kind, int language);

} // namespace zelmora
