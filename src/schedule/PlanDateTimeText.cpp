/*
 * Checks the stored date and time texts digit by digit. The fixed-width layout and separators are
 * tested first, then each field is parsed and range-checked, and the day is bounded by the length
 * of its month under the Gregorian leap rule.
 */
#include "schedule/PlanDateTimeText.h"

namespace zelmora {
namespace {

// The number in text[first .. first + count), or -1 when any of it is not a digit.
int DigitsAt(const std::string& text, size_t first, size_t count)
{
    // Both callers check the text's size first, so every index read here lies inside the text, and
    // at most four digits keep the value well within int.
    int value = 0;
    for (size_t index = first; index < first + count; ++index) {
        const char digit = text[index];
        if (digit < '0' || digit > '9')
            return -1;
        value = value * 10 + (digit - '0');
    }
    return value;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2024 and 2000 are leap years and 1900 is not, so "1900/02/29" is refused
    // while "2000/02/29" passes.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

bool IsPlanDate(const std::string& text)
{
    if (text.size() != 10 || text[4] != '/' || text[7] != '/')
        return false;
    const int year = DigitsAt(text, 0, 4);
    const int month = DigitsAt(text, 5, 2);
    const int day = DigitsAt(text, 8, 2);
    // A sign or blank fails the digit test and gives -1, and year 0000 is refused by year >= 1.
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsPlanTime(const std::string& text)
{
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return false;
    const int hour = DigitsAt(text, 0, 2);
    const int minute = DigitsAt(text, 3, 2);
    const int second = DigitsAt(text, 6, 2);
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

} // namespace zelmora
