#pragma once

#include <chrono>
#include <string>

namespace zelmora {

// One second as the schedule tables compare it: every date and time there
// is text, so these texts are built with the same patterns as the stored
// ones, and equality and order of the texts are those of the moments.
struct PlanTick {
    std::string DateText;     // "yyyy/mm/dd"
    std::string TimeText;     // "hh:nn:ss", 24-hour
    int WeekDay = -1;         // 1 Monday .. 7 Sunday
    std::string MonthDayText; // day of the month, two digits

    // The local date and time of `when`, to the second.
    static PlanTick At(std::chrono::system_clock::time_point when);

    // "yyyy/mm/dd hh:nn:ss": the run stamp and the broadcast's date and time.
    std::string DateTimeText() const { return DateText + " " + TimeText; }
};

} // namespace zelmora
