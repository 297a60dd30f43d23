#include "PollerHarness.h"

#include "config/SettingsRecords.h"
#include "schedule/GetPlanThread.h"
#include "schedule/PlanDateTimeText.h"
#include "schedule/PlanTick.h"

#include <gtest/gtest.h>

namespace zelmora::test {
namespace {

TEST(PlanTickTest, TextsWeekdayAndDayOfMonthOfOneLocalSecond)
{
    struct Case {
        std::chrono::system_clock::time_point when;
        const char* date;
        const char* time;
        int weekDay;
        const char* monthDay;
    };
    const Case cases[] = {
        {LocalTime(2026, 12, 14, 8, 0, 0), "2026/12/14", "08:00:00", 1, "14"},
        {LocalTime(2026, 12, 13, 23, 59, 59), "2026/12/13", "23:59:59", 7, "13"},
        {LocalTime(2027, 1, 2, 0, 0, 0), "2027/01/02", "00:00:00", 6, "02"},
        {LocalTime(2024, 2, 29, 13, 5, 9), "2024/02/29", "13:05:09", 4, "29"},
    };
    for (const Case& c : cases) {
        const PlanTick tick = PlanTick::At(c.when + std::chrono::milliseconds(999));
        EXPECT_EQ(tick.DateText, c.date);
        EXPECT_EQ(tick.TimeText, c.time);
        EXPECT_EQ(tick.WeekDay, c.weekDay) << c.date;
        EXPECT_EQ(tick.MonthDayText, c.monthDay);
        EXPECT_EQ(tick.DateTimeText(), std::string(c.date) + " " + c.time);
    }
}

PlanTick Tick(int weekDay, const char* time)
{
    PlanTick tick;
    tick.DateText = "2026/12/14";
    tick.TimeText = time;
    tick.WeekDay = weekDay;
    return tick;
}

EARTHQUAKE_WARNING Window(const char* onTime, const char* offTime, std::array<bool, 7> days)
{
    EARTHQUAKE_WARNING earthquake;
    earthquake.OnTime = onTime;
    earthquake.OffTime = offTime;
    earthquake.Day = days;
    return earthquake;
}

TEST(EarthquakeWindowTest, DayFlagsAndDailyWindowIncludingTheOneThatWrapsMidnight)
{
    constexpr std::array<bool, 7> kMondayOnly = {false, true, false, false, false, false, false};
    constexpr std::array<bool, 7> kSundayOnly = {true, false, false, false, false, false, false};
    constexpr std::array<bool, 7> kEveryDay = {true, true, true, true, true, true, true};
    struct Case {
        EARTHQUAKE_WARNING earthquake;
        int weekDay;
        const char* time;
        bool active;
    };
    const Case cases[] = {
        // 22:00:00 to 06:00:00 on Mondays: both parts of the Monday, both ends included.
        {Window("22:00:00", "06:00:00", kMondayOnly), 1, "00:00:00", true},
        {Window("22:00:00", "06:00:00", kMondayOnly), 1, "06:00:00", true},
        {Window("22:00:00", "06:00:00", kMondayOnly), 1, "06:00:01", false},
        {Window("22:00:00", "06:00:00", kMondayOnly), 1, "21:59:59", false},
        {Window("22:00:00", "06:00:00", kMondayOnly), 1, "22:00:00", true},
        {Window("22:00:00", "06:00:00", kMondayOnly), 1, "23:59:59", true},
        // After midnight it is Tuesday, whose flag is clear.
        {Window("22:00:00", "06:00:00", kMondayOnly), 2, "03:00:00", false},
        // The default window is the whole day; Sunday (7) takes the first flag.
        {Window("00:00:00", "23:59:59", kSundayOnly), 7, "00:00:00", true},
        {Window("00:00:00", "23:59:59", kSundayOnly), 7, "23:59:59", true},
        {Window("00:00:00", "23:59:59", kSundayOnly), 6, "12:00:00", false},
        // Equal ends: that one second.
        {Window("12:00:00", "12:00:00", kEveryDay), 3, "12:00:00", true},
        {Window("12:00:00", "12:00:00", kEveryDay), 3, "12:00:01", false},
        {Window("08:00:00", "17:00:00", kEveryDay), 4, "07:59:59", false},
        {Window("08:00:00", "17:00:00", kEveryDay), 4, "17:00:00", true},
        // A weekday that is not one.
        {Window("00:00:00", "23:59:59", kEveryDay), -1, "12:00:00", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetPlanThread::IsEarthquakeWarningTime(c.earthquake, Tick(c.weekDay, c.time)), c.active)
            << c.earthquake.OnTime << "-" << c.earthquake.OffTime << " weekday " << c.weekDay << " " << c.time;
    }
}

// What a schedule's masked date or time field hands to Save: its blanks are
// left out, so a half-typed time reads "2::" and a half-typed date "2026//".
TEST(PlanDateTimeTextTest, OnlyAWholeDateOrTimeInRangeIsOne)
{
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c : {Case{"00:00:00", true}, Case{"23:59:59", true}, Case{"24:00:00", false},
                          Case{"25:00:00", false}, Case{"12:60:00", false}, Case{"12:00:60", false},
                          Case{"2::", false}, Case{"12:00:", false}, Case{"", false}, Case{"1a:00:00", false},
                          Case{"12-00-00", false}, Case{"12:00", false}})
        EXPECT_EQ(IsPlanTime(c.text), c.valid) << c.text;
    for (const Case& c : {Case{"2027/01/31", true}, Case{"2024/02/29", true}, Case{"2027/04/30", true},
                          Case{"2027/04/31", false}, Case{"2026/02/29", false}, Case{"2027/13/01", false},
                          Case{"2027/00/10", false}, Case{"2027/12/32", false}, Case{"2027/12/00", false},
                          Case{"2026//", false}, Case{"2026/12/", false}, Case{"0000/01/01", false},
                          Case{"20x6/01/01", false}, Case{"2026-01-01", false}})
        EXPECT_EQ(IsPlanDate(c.text), c.valid) << c.text;
}

} // namespace
} // namespace zelmora::test
