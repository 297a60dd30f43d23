#include "schedule/PlanDateTimeText.h"

namespace zelmora {
namespace {

// The number in text[first .. first + count), or -1 when any of it is not a digit.
int DigitsAt(const std::string& text, size_t first, size_t count)
{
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
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Whether the two characters at `first`, digits or `blank`, can still become a
// number from `minimum` to `maximum`.
bool CanBecomeField(const std::string& text, size_t first, char blank, int minimum, int maximum)
{
    const char tens = text[first];
    const char units = text[first + 1];
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if ((!isDigit(tens) && tens != blank) || (!isDigit(units) && units != blank))
        return false;
    if (tens == blank)
        return true;
    if (units == blank)
        return (tens - '0') * 10 <= maximum;
    const int value = (tens - '0') * 10 + (units - '0');
    return value >= minimum && value <= maximum;
}

} // namespace

bool CanBecomePlanDate(const std::string& text, char blank)
{
    if (text.size() != 10 || text[4] != '/' || text[7] != '/')
        return false;
    for (size_t index = 0; index < 4; ++index) {
        if ((text[index] < '0' || text[index] > '9') && text[index] != blank)
            return false;
    }
    if (!CanBecomeField(text, 5, blank, 1, 12) || !CanBecomeField(text, 8, blank, 1, 31))
        return false;
    // Once every digit stands, the day must be one of its month.
    return text.find(blank) != std::string::npos || IsPlanDate(text);
}

bool CanBecomePlanTime(const std::string& text, char blank)
{
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return false;
    return CanBecomeField(text, 0, blank, 0, 23) && CanBecomeField(text, 3, blank, 0, 59) &&
           CanBecomeField(text, 6, blank, 0, 59);
}

std::string TypedSoFar(const std::string& text, size_t typedEnd, char blank)
{
    std::string typed = text;
    for (size_t index = typedEnd; index < typed.size(); ++index) {
        if (typed[index] >= '0' && typed[index] <= '9')
            typed[index] = blank;
    }
    return typed;
}

bool IsPlanDate(const std::string& text)
{
    if (text.size() != 10 || text[4] != '/' || text[7] != '/')
        return false;
    const int year = DigitsAt(text, 0, 4);
    const int month = DigitsAt(text, 5, 2);
    const int day = DigitsAt(text, 8, 2);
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
