#pragma once

#include <chrono>
#include <ctime>

namespace zelmora::test {

// A local date and time as the wall clock's time point.
inline std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(mktime(&local));
}

} // namespace zelmora::test
