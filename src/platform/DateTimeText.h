#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zelmora {

// Formats a local date and time with the tokens the program's texts use:
// yyyy, yy, m, mm (month), d, dd, h, hh (24-hour), n, nn (minutes), s, ss,
// z, zzz (milliseconds). Text in double quotes is copied as it stands; any
// other character is copied too.
std::string FormatDateTime(const std::string& format, std::chrono::system_clock::time_point when);

// The date-and-time text handed to the reporters: "yyyy/m/d hh:nn:ss".
std::string ReportTimeText(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

// A local date as its day number, counting 1 January of the year 1 as day 1
// (30 December 1899 is day 693594), and the milliseconds since local midnight.
struct LocalDayAndTime {
    int64_t dayNumber = 0;
    int64_t millisecondsToday = 0;
};
LocalDayAndTime ToLocalDayAndTime(std::chrono::system_clock::time_point when);

} // namespace zelmora
