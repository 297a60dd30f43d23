#include "schedule/PlanTick.h"

#include "platform/DateTimeText.h"

namespace zelmora {

PlanTick PlanTick::At(std::chrono::system_clock::time_point when)
{
    PlanTick tick;
    tick.DateText = FormatDateTime("yyyy/mm/dd", when);
    tick.TimeText = FormatDateTime("hh:nn:ss", when);
    tick.MonthDayText = FormatDateTime("dd", when);
    // Day 1 (1 January of the year 1) was a Monday.
    tick.WeekDay = static_cast<int>((ToLocalDayAndTime(when).dayNumber - 1) % 7) + 1;
    return tick;
}

} // namespace zelmora
