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

// The same for a local date-time value given as days since 30 December 1899
// with the day's fraction (the form the logs store); "" for a value out of range.
std::string FormatDayCount(const std::string& format, double days);

// A local date and time as whole days since 30 December 1899 (that day is
// day 0, 1 January 1970 is day 25569) and the time since local midnight: the
// day count of dialog tags and digest nonces.
struct LocalDayCount {
    int64_t days = 0;
    std::chrono::microseconds sinceMidnight{0};
};
LocalDayCount DaysSince1899(std::chrono::system_clock::time_point when);
// The same as one number, days with the fraction of the day, and that number
// as text in the shortest form that keeps 15 significant digits: the local
// tags of dialogs and the date-time values that the logs store.
double DayCountValue(std::chrono::system_clock::time_point when);
std::string DayCountText(std::chrono::system_clock::time_point when);
// Added to that count, the day number that counts 1 January of the year 1 as
// day 1 (30 December 1899 is day 693594): the form of digest nonces and the
// PBX client's Call-IDs.
inline constexpr int64_t kSerialDayOf1899 = 693594;

// The date-and-time text handed to the reporters: "yyyy/m/d hh:nn:ss".
std::string ReportTimeText(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());


} // namespace zelmora
