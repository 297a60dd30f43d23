/*
 * Turns an instant into the date, time and day-of-month texts the schedule tables compare, plus a
 * weekday taken from the local calendar.
 */
#include "schedule/PlanTick.h"

#include "platform/DateTimeText.h"

#include <ctime>

namespace zelmora {

PlanTick PlanTick::At(std::chrono::system_clock::time_point when)
{
    PlanTick tick;
    tick.DateText = FormatDateTime("yyyy/mm/dd", when);
    tick.TimeText = FormatDateTime("hh:nn:ss", when);
    tick.MonthDayText = FormatDateTime("dd", when);
    const time_t seconds = std::chrono::system_clock::to_time_t(when);
    tm local{};
    localtime_r(&seconds, &local);
    // tm_wday 1 to 6 keep their values and Sunday becomes 7.
    tick.WeekDay = local.tm_wday == 0 ? 7 : local.tm_wday; // tm counts from Sunday = 0
    return tick;
}

} // namespace zelmora
