/*
 * Turns time points and day counts into text in the program's formats. FormatParts substitutes the
 * tokens in a broken-down time for both FormatDateTime, which uses the local time of a time point,
 * and FormatDayCount, which breaks down a stored day count without a time zone. DaysSince1899
 * derives the day count from a time point, and DayCountValue and DayCountText build on it.
 */
#include "platform/DateTimeText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace zelmora {
namespace {

std::string Number(int value, int width)
{
    char text[16];
    // Zero-padded to at least `width` digits; a longer number keeps all its digits, e.g. 2024 at
    // width 2 stays "2024".
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

// Length of the run of `letter` (case-insensitive) starting at `position`.
size_t RunLength(const std::string& format, size_t position, char letter)
{
    size_t end = position;
    // OR-ing with 0x20 folds upper-case ASCII letters to lower case, so "YYYY" counts as a run of
    // y.
    while (end < format.size() && (format[end] | 0x20) == letter)
        ++end;
    return end - position;
}

std::string FormatParts(const std::string& format, const tm& local, int millis)
{
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        const char letter = static_cast<char>(format[i] | 0x20);
        if (format[i] == '"') {
            const size_t close = format.find('"', i + 1);
            // An unclosed quote copies the rest of the format.
            const size_t end = close == std::string::npos ? format.size() : close;
            out.append(format, i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        size_t run = 1;
        switch (letter) {
        case 'y':
            run = RunLength(format, i, 'y');
            // Four or more y give the full year and any shorter run gives two digits, e.g. 2024 as
            // "24"; the whole run is consumed.
            out += run >= 4 ? Number(local.tm_year + 1900, 4) : Number((local.tm_year + 1900) % 100, 2);
            break;
        case 'm':
            // Runs longer than two are split: "mmm" gives a two-digit month followed by a
            // one-digit one.
            run = std::min<size_t>(RunLength(format, i, 'm'), 2);
            out += Number(local.tm_mon + 1, static_cast<int>(run));
            break;
        case 'd':
            run = std::min<size_t>(RunLength(format, i, 'd'), 2);
            out += Number(local.tm_mday, static_cast<int>(run));
            break;
        case 'h':
            run = std::min<size_t>(RunLength(format, i, 'h'), 2);
            out += Number(local.tm_hour, static_cast<int>(run));
            break;
        case 'n':
            run = std::min<size_t>(RunLength(format, i, 'n'), 2);
            out += Number(local.tm_min, static_cast<int>(run));
            break;
        case 's':
            run = std::min<size_t>(RunLength(format, i, 's'), 2);
            out += Number(local.tm_sec, static_cast<int>(run));
            break;
        case 'z':
            // Three or more z print three digits and consume three. One or two z consume one
            // letter each and print the milliseconds unpadded.
            run = RunLength(format, i, 'z') >= 3 ? 3 : 1;
            out += Number(millis, run == 3 ? 3 : 1);
            break;
        default:
            out += format[i];
            break;
        }
        i += run;
    }
    return out;
}

} // namespace

std::string FormatDateTime(const std::string& format, std::chrono::system_clock::time_point when)
{
    const auto seconds = std::chrono::system_clock::to_time_t(when);
    const auto millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000);
    tm local{};
    localtime_r(&seconds, &local);
    return FormatParts(format, local, millis);
}

std::string FormatDayCount(const std::string& format, double days)
{
    constexpr double kDaysFrom1899To1970 = 25569.0;
    // Rounded to whole milliseconds since 1970, e.g. 25569.5 gives 43,200,000.
    const double milliseconds = std::round((days - kDaysFrom1899To1970) * 86400000.0);
    // Floored so that the millisecond remainder stays within 0 to 999 for values before 1970 as
    // well.
    const auto seconds = static_cast<time_t>(std::floor(milliseconds / 1000.0));
    // The value already is local time: broken down without a time zone.
    tm local{};
    // gmtime_r returns null for a time it cannot break down, which gives "".
    if (gmtime_r(&seconds, &local) == nullptr)
        return {};
    return FormatParts(format, local, static_cast<int>(milliseconds - static_cast<double>(seconds) * 1000.0));
}

LocalDayCount DaysSince1899(std::chrono::system_clock::time_point when)
{
    constexpr int64_t kDaysFrom1899To1970 = 25569;
    const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(when);
    const time_t seconds = std::chrono::system_clock::to_time_t(wholeSeconds);
    tm local{};
    localtime_r(&seconds, &local);
    // The local date taken as if it were UTC gives whole days since 1970-01-01.
    tm dateOnly{};
    dateOnly.tm_year = local.tm_year;
    dateOnly.tm_mon = local.tm_mon;
    dateOnly.tm_mday = local.tm_mday;
    LocalDayCount count;
    // timegm of the local date is a whole number of days, e.g. 2 January 1970 gives 86400, which
    // is day 1; adding 25569 makes 25570.
    count.days = static_cast<int64_t>(timegm(&dateOnly)) / 86400 + kDaysFrom1899To1970;
    count.sinceMidnight = std::chrono::seconds((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) +
                          std::chrono::duration_cast<std::chrono::microseconds>(when - wholeSeconds);
    return count;
}

double DayCountValue(std::chrono::system_clock::time_point when)
{
    const LocalDayCount count = DaysSince1899(when);
    // Adds the time since midnight as a fraction of a day, e.g. 06:00 adds 0.25.
    return static_cast<double>(count.days) +
           std::chrono::duration<double, std::ratio<86400>>(count.sinceMidnight).count();
}

std::string DayCountText(std::chrono::system_clock::time_point when)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", DayCountValue(when));
    return text;
}

std::string ReportTimeText(std::chrono::system_clock::time_point when)
{
    return FormatDateTime("yyyy/m/d hh:nn:ss", when);
}

} // namespace zelmora
